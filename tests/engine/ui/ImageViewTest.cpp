/*
 * Renders ImageView widgets through the shared Stage fixture and checks the quads they emit. A
 * test registers a whole texture or a sheet frame under a key, creates an image from that key,
 * puts it in the scene and reads the QuadCommands out of drawScene. Texture rectangles count
 * pixels from the picture's top-left, while corners are in scene units with y upwards. Corners run
 * bottom-left, bottom-right, top-left, top-right of the texture region, so a flip or a turned
 * frame shows up as corners trading places.
 */
#include "engine/ui/ImageView.h"

#include <gtest/gtest.h>

#include "engine/ui/UiTestStage.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::ImageView;
using engine::ui::Widget;

class ImageViewTest : public uitest::Stage {
 protected:
  // An image at the origin: its quad corners are in content space.
  ImageView* placed(ImageView* image) {
    // With a centre anchor a 64-wide image at x 0 would span -32 to 32; anchoring at the
    // bottom-left makes corner values equal plain content coordinates.
    image->setAnchorPoint(Vec2(0, 0));
    scene()->addChild(image);
    return image;
  }
};

TEST_F(ImageViewTest, TakesThePictureSizeAndDrawsItOnce) {
  makeTexture("photo.png", 64, 32);
  ImageView* image = placed(ImageView::create("photo.png"));
  EXPECT_TRUE(image->hasPicture());
  EXPECT_EQ(image->getContentSize(), Size(64, 32));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texRect, Rect(0, 0, 64, 32));
  EXPECT_EQ(quads[0].corners[0], Vec2(0, 0));
  EXPECT_EQ(quads[0].corners[3], Vec2(64, 32));
  EXPECT_EQ(quads[0].texture, engine::TextureCache::getInstance().getTextureForKey("photo.png"));
}

TEST_F(ImageViewTest, FixedSizeStretchesNewPicturesWhileAdaptingTakesTheirSize) {
  makeTexture("small.png", 10, 10);
  makeTexture("big.png", 50, 40);
  ImageView* adapting = placed(ImageView::create("small.png"));
  adapting->loadTexture("big.png");
  EXPECT_EQ(adapting->getContentSize(), Size(50, 40));

  ImageView* fixed = placed(ImageView::create("small.png"));
  fixed->ignoreContentAdaptWithSize(false);
  // With adapting switched off, this size has to survive the loadTexture below, which would
  // otherwise set it to 50×40.
  fixed->setContentSize(Size(30, 20));
  fixed->loadTexture("big.png");
  EXPECT_EQ(fixed->getContentSize(), Size(30, 20));
  // Both images are in the scene, so the first is hidden to leave a single quad to inspect.
  adapting->setVisible(false);
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texRect, Rect(0, 0, 50, 40));  // the whole picture...
  EXPECT_EQ(quads[0].corners[3], Vec2(30, 20));     // ...over the widget's size
}

TEST_F(ImageViewTest, MissingPictureLogsOnceKeepsTheSizeAndDrawsNothing) {
  makeFrame("there.png", Rect(0, 0, 40, 40));
  ImageView* image = placed(ImageView::create("there.png", Widget::TextureResType::PLIST));
  image->setName("back");
  // Drops whatever the setup logged, so the single line counted below belongs to the failed load.
  // The name was set beforehand because the message is expected to carry it.
  log().clear();
  EXPECT_FALSE(image->loadTexture("not_there.png", Widget::TextureResType::PLIST));
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_NE(log().lines()[0].text.find("not_there.png"), std::string::npos);
  EXPECT_NE(log().lines()[0].text.find("back"), std::string::npos);
  EXPECT_EQ(image->getContentSize(), Size(40, 40));
  // The failed load also takes away the earlier picture: the widget keeps its 40×40 size but no
  // longer draws there.png.
  EXPECT_TRUE(commandsOf<QuadCommand>(drawScene()).empty());
}

TEST_F(ImageViewTest, SpriteFrameDrawsItsRegionOfTheSheet) {
  makeFrame("frame.png", Rect(100, 50, 30, 20));
  ImageView* image = placed(ImageView::create("frame.png", Widget::TextureResType::PLIST));
  EXPECT_EQ(image->getContentSize(), Size(30, 20));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texRect, Rect(100, 50, 30, 20));
}

TEST_F(ImageViewTest, RotatedFrameMapsTheStoredRegionBackUpright) {
  // 30×20 upright, stored turned clockwise as a 20×30 region.
  makeFrame("turned.png", Rect(100, 50, 30, 20), true);
  ImageView* image = placed(ImageView::create("turned.png", Widget::TextureResType::PLIST));
  EXPECT_EQ(image->getContentSize(), Size(30, 20));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  // makeFrame is given the upright size 30×20; the region read from the sheet starts at the same
  // point with width and height exchanged.
  EXPECT_EQ(quads[0].texRect, Rect(100, 50, 20, 30));
  // The region's top-left texel is the picture's bottom-left corner.
  EXPECT_EQ(quads[0].corners[2], Vec2(0, 0));
  EXPECT_EQ(quads[0].corners[0], Vec2(30, 0));
  EXPECT_EQ(quads[0].corners[3], Vec2(0, 20));
}

TEST_F(ImageViewTest, NineSliceKeepsTheCornersAndStretchesTheMiddle) {
  // 30×30 picture, stretchable centre 10..20 each way.
  makeTexture("box.png", 30, 30);
  ImageView* image = placed(ImageView::create("box.png"));
  image->setScale9Enabled(true);
  image->setCapInsets(Rect(10, 10, 10, 10));
  image->setContentSize(Size(100, 60));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 9u);
  float area = 0;
  for (const QuadCommand& q : quads) {
    area += (q.corners[3].x - q.corners[0].x) * (q.corners[3].y - q.corners[0].y);
  }
  // The nine pieces must add up to the full 6000 square units, so a missing piece or a wrongly
  // stretched one changes the sum.
  EXPECT_FLOAT_EQ(area, 100 * 60);
  // Columns first, rows from the top: the first quad is the top-left
  // corner, unstretched; the centre one takes the rest.
  EXPECT_EQ(quads[0].texRect, Rect(0, 0, 10, 10));
  EXPECT_EQ(quads[0].corners[0], Vec2(0, 50));
  EXPECT_EQ(quads[0].corners[3], Vec2(10, 60));
  EXPECT_EQ(quads[4].texRect, Rect(10, 10, 10, 10));
  EXPECT_EQ(quads[4].corners[0], Vec2(10, 10));
  // The caps keep their 10 units, so the centre spans 10 to 100 - 10 = 90 across and 10 to 60 - 10
  // = 50 up.
  EXPECT_EQ(quads[4].corners[3], Vec2(90, 50));
  EXPECT_EQ(quads[8].texRect, Rect(20, 20, 10, 10));
  EXPECT_EQ(quads[8].corners[0], Vec2(90, 0));
}

TEST_F(ImageViewTest, NineSliceSmallerThanItsCapsShrinksTheCaps) {
  makeTexture("box.png", 30, 30);
  ImageView* image = placed(ImageView::create("box.png"));
  image->setScale9Enabled(true);
  image->setCapInsets(Rect(10, 10, 10, 10));
  // The side caps want 10 + 10 = 20 units but the width is 10, so they must share it. The height
  // of 30 still fits 10 + 10 + 10.
  image->setContentSize(Size(10, 30));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  for (const QuadCommand& q : quads) {
    EXPECT_GE(q.corners[0].x, 0);
    EXPECT_LE(q.corners[3].x, 10);
  }
  // Two columns by three rows. The count also guards the loop above, which would pass on an empty
  // list.
  EXPECT_EQ(quads.size(), 6u);  // no middle column
}

TEST_F(ImageViewTest, FlippedPictureSwapsItsCorners) {
  makeTexture("photo.png", 20, 10);
  ImageView* image = placed(ImageView::create("photo.png"));
  image->setFlippedX(true);
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  // The texture region's left edge now lands on the right: bottom-left goes to x 20 and
  // bottom-right to x 0.
  EXPECT_EQ(quads[0].corners[0], Vec2(20, 0));
  EXPECT_EQ(quads[0].corners[1], Vec2(0, 0));
}

TEST_F(ImageViewTest, QuadCarriesTheDisplayedColourAndOpacity) {
  makeTexture("photo.png", 20, 10);
  engine::ui::Widget* parent = Widget::create();
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(128);
  scene()->addChild(parent);
  ImageView* image = ImageView::create("photo.png");
  image->setColor(engine::Color3B{255, 0, 100});
  parent->addChild(image);
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  // The image sets no opacity of its own; the 128 reaches it from the parent, which passes it down
  // because cascading is on.
  EXPECT_EQ(quads[0].color, (engine::Color4B{255, 0, 100, 128}));
}

}  // namespace
