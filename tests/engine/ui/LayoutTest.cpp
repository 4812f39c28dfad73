/*
 * Checks what a Layout panel sends to the renderer. The tests build a panel in code, put it into
 * the stage's scene, call drawScene() and inspect the returned commands: quads for backgrounds and
 * pictures, a scissor pair for clipping. A change to the panel shows up at the next drawScene()
 * call, which is why several tests draw twice.
 */
#include "engine/ui/Layout.h"

#include <gtest/gtest.h>

#include "engine/ui/ImageView.h"
#include "engine/ui/UiTestStage.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::ScissorBegin;
using engine::ScissorEnd;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;

class LayoutTest : public uitest::Stage {};

TEST_F(LayoutTest, AnchorsAtItsCornerAndDrawsASolidBackgroundOnlyWhenAsked) {
  Layout* mask = Layout::create();
  // The default for a panel made in code; one loaded from a layout file is anchored at its centre
  // instead.
  EXPECT_EQ(mask->getAnchorPoint(), Vec2(0, 0));
  mask->setContentSize(Size(800, 600));
  scene()->addChild(mask);
  EXPECT_TRUE(commandsOf<QuadCommand>(drawScene()).empty());

  mask->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
  mask->setBackGroundColor(engine::Color3B{0, 0, 0});
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  // No texture marks a plain colour fill. Corners 0 and 3 are diagonal opposites, so the two
  // checks below fix the whole rectangle.
  EXPECT_EQ(quads[0].texture, nullptr);
  EXPECT_EQ(quads[0].corners[0], Vec2(0, 0));
  EXPECT_EQ(quads[0].corners[3], Vec2(800, 600));
  EXPECT_EQ(quads[0].color, (engine::Color4B{0, 0, 0, 255}));
}

// The alpha is node opacity * background opacity / 255: 150 * 128 / 255 is about 75.3 and comes
// out as 75. At 0 no quad is sent at all.
TEST_F(LayoutTest, BackgroundAlphaIsItsOpacityTimesTheNodesOpacity) {
  struct Case {
    uint8_t nodeOpacity, backgroundOpacity;
    size_t quads;
    uint8_t alpha;
  };
  // A dimming mask fades its node opacity from 0 to 150.
  const Case cases[] = {{0, 255, 0, 0}, {150, 255, 1, 150}, {255, 128, 1, 128}, {150, 128, 1, 75}};
  for (const Case& c : cases) {
    // Converted to int because a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << int(c.nodeOpacity) << " x " << int(c.backgroundOpacity));
    Layout* mask = Layout::create();
    mask->setContentSize(Size(10, 10));
    mask->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    mask->setBackGroundColorOpacity(c.backgroundOpacity);
    mask->setOpacity(c.nodeOpacity);
    scene()->addChild(mask);
    const auto quads = commandsOf<QuadCommand>(drawScene());
    ASSERT_EQ(quads.size(), c.quads);
    if (c.quads) {
      EXPECT_EQ(quads[0].color.a, c.alpha);
    }
    // Otherwise the next case would count this mask's quad too.
    mask->removeFromParent();
  }
}

TEST_F(LayoutTest, ClippingWrapsItsDrawingInAScissorOfItsWorldRectangle) {
  makeTexture("photo.png", 20, 20);
  Layout* panel = Layout::create();
  panel->setContentSize(Size(100, 50));
  panel->setPosition(Vec2(10, 20));
  panel->setScale(2);
  panel->setClippingEnabled(true);
  scene()->addChild(panel);
  panel->addChild(engine::ui::ImageView::create("photo.png"));
  const engine::DrawList list = drawScene();
  ASSERT_EQ(list.commands.size(), 3u);
  const auto* begin = std::get_if<ScissorBegin>(&list.commands[0]);
  ASSERT_NE(begin, nullptr);
  // The scissor is in world units: the corner stays at (10, 20), and 100 by 50 at scale 2 becomes
  // 200 by 100.
  EXPECT_EQ(begin->rect, Rect(10, 20, 200, 100));
  EXPECT_NE(std::get_if<QuadCommand>(&list.commands[1]), nullptr);
  EXPECT_NE(std::get_if<ScissorEnd>(&list.commands[2]), nullptr);

  panel->setVisible(false);
  // A hidden panel must not leave an empty scissor pair behind.
  EXPECT_TRUE(drawScene().commands.empty());
}

TEST_F(LayoutTest, BackgroundImageStretchesOverThePanel) {
  makeTexture("back.png", 16, 16);
  Layout* panel = Layout::create();
  panel->setContentSize(Size(64, 32));
  EXPECT_TRUE(panel->setBackGroundImage("back.png"));
  scene()->addChild(panel);
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texRect, Rect(0, 0, 16, 16));
  EXPECT_EQ(quads[0].corners[3], Vec2(64, 32));
  log().clear();
  // A failed load also drops the picture set before, so the panel then draws nothing rather than
  // the old one.
  EXPECT_FALSE(panel->setBackGroundImage("gone.png"));
  EXPECT_EQ(log().lines().size(), 1u);
  EXPECT_TRUE(commandsOf<QuadCommand>(drawScene()).empty());
}

}  // namespace
