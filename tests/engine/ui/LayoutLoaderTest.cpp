/*
 * Writes small JSON layout files to disk, loads them with LayoutLoader::createNodeWithFile and
 * checks the widget tree or the log lines that come back. Pictures named in a layout are
 * registered first with makeFrame or makeTexture, or saved as a PNG beside it, because the loader
 * looks them up while it builds. A fault in the layout itself yields null and one error, whereas a
 * missing picture yields a warning and a usable tree. The fixture swaps the process-wide search
 * paths for a temporary directory and puts them back afterwards.
 */
#include "engine/ui/LayoutLoader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resources/FileUtils.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/Image.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "engine/ui/UiTestStage.h"
#include "support/TempDir.h"

namespace {

using engine::FileUtils;
using engine::LogLevel;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::childByName;
using engine::ui::LayoutLoader;
using engine::ui::Widget;

// Layout files go into a fresh directory that is the only search path.
class LayoutLoaderTest : public uitest::Stage {
 protected:
  void SetUp() override {
    Stage::SetUp();
    const std::string made = harness::makeTempDir("fc-layouts");
    // A fatal failure here makes googletest skip the test body, so no test runs against a
    // directory that was not made.
    ASSERT_FALSE(made.empty());
    dir_ = made;
    // The old paths must be read before the next line replaces them; TearDown hands them back.
    savedPaths_ = FileUtils::getInstance().getSearchPaths();
    FileUtils::getInstance().setSearchPaths({dir_.string()});
  }
  void TearDown() override {
    FileUtils::getInstance().setSearchPaths(savedPaths_);
    // The error_code overload reports a failed removal through ec instead of throwing, so clean-up
    // trouble cannot keep Stage::TearDown from running.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    Stage::TearDown();
  }
  void write(const std::string& name, const std::string& text) {
    // Names may carry a folder, as in "GameScene/Test.csb", and ofstream does not create folders.
    // For a bare name the parent is dir_ itself, and an existing directory is accepted.
    std::filesystem::create_directories((dir_ / name).parent_path());
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before the loader opens it.
    std::ofstream(dir_ / name) << text;
  }
  Widget* load(const std::string& name, const std::string& text) {
    write(name, text);
    // The name is relative to the search path, not a full path. Null comes back when the layout is
    // rejected, so callers assert on the result before using it.
    return LayoutLoader::createNodeWithFile(name);
  }

  std::filesystem::path dir_;
  // FileUtils is a singleton: without this copy, later tests in the same process would search a
  // deleted directory.
  std::vector<std::string> savedPaths_;
};

TEST_F(LayoutLoaderTest, BuildsEveryWidgetTypeWithItsNamesPlacesAndSizes) {
  makeFrame("panel.png", Rect(0, 0, 200, 100));
  makeFrame("btn.png", Rect(0, 100, 80, 30));
  makeFrame("btn_down.png", Rect(80, 100, 80, 30));
  makeFrame("box.png", Rect(0, 130, 20, 20));
  makeFrame("tick.png", Rect(20, 130, 16, 16));
  makeFrame("star.png", Rect(40, 130, 10, 10));
  makeTexture("digits.png", 100, 14);
  // A real file beside the layout: asset pictures are drawn at 2 pixels per unit.
  ASSERT_TRUE(engine::Image::savePng((dir_ / "photo.png").string(), 64, 48, std::vector<uint8_t>(64 * 48 * 4, 200)));
  Widget* root = load("GameScene/Test.csb", R"({
    "version": 1,
    "root": { "type": "Node", "name": "root", "size": [720, 1280], "children": [
      { "type": "ImageView", "name": "back", "position": [360, 640],
        "image": { "file": "panel.png", "kind": "plist" }, "children": [
        { "type": "Button", "name": "btn_close", "tag": 12, "position": [150, 70], "zOrder": 2,
          "normal": { "file": "btn.png", "kind": "plist" }, "pressed": { "file": "btn_down.png", "kind": "plist" },
          "title": { "text": "Close", "fontSize": 18, "color": [10, 20, 30] }, "zoomOnTouch": false,
          "children": [ { "type": "Text", "name": "Label", "text": "OK", "fontSize": 16 } ] },
        { "type": "Text", "name": "text", "text": "Hello", "fontSize": 24, "hAlign": "center",
          "color": [255, 0, 0], "opacity": 200 },
        { "type": "TextAtlas", "name": "L_atlas", "text": "42", "charMap": "digits.png",
          "itemWidth": 10, "itemHeight": 14, "startChar": "0" },
        { "type": "CheckBox", "name": "check_auto", "selected": true,
          "background": { "file": "box.png", "kind": "plist" }, "cross": { "file": "tick.png", "kind": "plist" } },
        { "type": "ImageView", "name": "photo", "image": { "file": "photo.png" }, "anchor": [0, 1],
          "scale": 0.5, "rotation": 30, "visible": false, "flipX": true },
        { "type": "ImageView", "name": "frame", "size": [100, 60], "scale9": { "capInsets": [5, 5, 10, 10] },
          "image": { "file": "panel.png", "kind": "plist" } },
        { "type": "Sprite", "name": "star", "image": { "file": "star.png", "kind": "plist" }, "position": [5, 5] }
      ] },
      { "type": "Layout", "name": "mask", "size": [720, 1280], "backgroundColor": [0, 0, 0],
        "backgroundOpacity": 90, "touchEnabled": true, "cascadeOpacity": true },
      { "type": "ListView", "name": "list", "size": [300, 200], "position": [10, 20], "anchor": [0, 0],
        "direction": "horizontal",
        "itemMargin": 4, "bounce": true, "children": [
          { "type": "Layout", "name": "row1", "size": [100, 200] },
          { "type": "Layout", "name": "row2", "size": [120, 200] } ] }
    ] }
  })");
  ASSERT_NE(root, nullptr);
  // With no errors or warnings, every picture named in the layout was found; the size checks
  // further down depend on that, as several widgets take their size from their picture.
  EXPECT_EQ(log().count(LogLevel::Error), 0u);
  EXPECT_EQ(log().count(LogLevel::Warning), 0u);
  EXPECT_EQ(root->getName(), "root");
  // The root is a Node without an "anchor" key and sits at its bottom-left, unlike the image and
  // the panel below, which default to their centre.
  EXPECT_EQ(root->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(root->getContentSize(), Size(720, 1280));

  auto* back = childByName<engine::ui::ImageView>(root, "back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(back->getPosition(), Vec2(360, 640));
  // The layout gives this image no size, so it takes the 200×100 of the panel.png frame.
  EXPECT_EQ(back->getContentSize(), Size(200, 100));
  // Seven are listed in the file: button, text, atlas, check box, two images and a sprite. The
  // button's own label is not among them, since it hangs one level deeper.
  EXPECT_EQ(back->getChildrenCount(), 7u);

  auto* close = childByName<engine::ui::Button>(back, "btn_close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->getTag(), 12);
  EXPECT_EQ(close->getLocalZOrder(), 2);
  EXPECT_EQ(close->getContentSize(), Size(80, 30));
  // The layout has no "touchEnabled" for the button; it accepts touches by default, while the text
  // further down does not.
  EXPECT_TRUE(close->isTouchEnabled());
  // "zoomOnTouch" in the file maps to the pressed action.
  EXPECT_FALSE(close->isPressedActionEnabled());
  EXPECT_EQ(close->getTitleText(), "Close");
  EXPECT_FLOAT_EQ(close->getTitleFontSize(), 18);
  EXPECT_EQ(close->getTitleColor(), (engine::Color3B{10, 20, 30}));
  ASSERT_NE(childByName<engine::ui::Text>(close, "Label"), nullptr);
  // The last child in draw order because of its z-order.
  EXPECT_EQ(back->getChildren().back(), close);

  auto* text = childByName<engine::ui::Text>(back, "text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), "Hello");
  EXPECT_EQ(text->getTextHorizontalAlignment(), engine::TextHAlign::Center);
  // The expected size is measured with the same font at run time, so the test does not depend on
  // the metrics of one particular font.
  const engine::TextMetrics m = engine::FontCache::getInstance().getFont().measure("Hello", 24);
  EXPECT_EQ(text->getContentSize(), Size(m.width, m.height));
  EXPECT_EQ(text->getColor(), (engine::Color3B{255, 0, 0}));
  EXPECT_EQ(text->getOpacity(), 200);
  EXPECT_FALSE(text->isTouchEnabled());

  auto* atlas = childByName<engine::ui::TextAtlas>(back, "L_atlas");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->getString(), "42");
  // Two characters in cells 10 wide and 14 high give 2 × 10 = 20 by 14.
  EXPECT_EQ(atlas->getContentSize(), Size(20, 14));

  auto* check = childByName<engine::ui::CheckBox>(back, "check_auto");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isSelected());
  // The box sets the size: 20×20 from the background, not 16×16 from the tick.
  EXPECT_EQ(check->getContentSize(), Size(20, 20));

  auto* photo = childByName<engine::ui::ImageView>(back, "photo");
  ASSERT_NE(photo, nullptr);
  // 64×48 pixels at 2 pixels per unit make 32×24 units. The scale of 0.5 is kept apart and does
  // not shrink the content size.
  EXPECT_EQ(photo->getContentSize(), Size(32, 24));
  EXPECT_EQ(photo->getAnchorPoint(), Vec2(0, 1));
  EXPECT_FLOAT_EQ(photo->getScaleY(), 0.5f);
  EXPECT_FLOAT_EQ(photo->getRotation(), 30);
  EXPECT_FALSE(photo->isVisible());
  EXPECT_TRUE(photo->isFlippedX());

  auto* frame = childByName<engine::ui::ImageView>(back, "frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isScale9Enabled());
  EXPECT_EQ(frame->getCapInsets(), Rect(5, 5, 10, 10));
  EXPECT_EQ(frame->getContentSize(), Size(100, 60));
  // An explicit "size" in the file must also switch adapting off, or the image would fall back to
  // the 200×100 of its picture.
  EXPECT_FALSE(frame->isIgnoreContentAdaptWithSize());

  // A Sprite is a plain node rather than a widget, so it is fetched through getChildByName and
  // cast instead of through childByName.
  auto* star = dynamic_cast<engine::Sprite*>(back->getChildByName("star"));
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->getContentSize(), Size(10, 10));

  auto* mask = childByName<engine::ui::Layout>(root, "mask");
  ASSERT_NE(mask, nullptr);
  // In a file every widget, panels included, anchors at its centre by default.
  EXPECT_EQ(mask->getAnchorPoint(), Vec2(0.5f, 0.5f));
  // The colour alone is enough to select a solid fill; the file names no fill type. The 90 is the
  // opacity of that fill, read back separately from the widget's own.
  EXPECT_EQ(mask->getBackGroundColorType(), engine::ui::Layout::BackGroundColorType::SOLID);
  EXPECT_EQ(mask->getBackGroundColorOpacity(), 90);
  EXPECT_TRUE(mask->isTouchEnabled());
  EXPECT_TRUE(mask->isCascadeOpacityEnabled());
  EXPECT_FALSE(mask->isClippingEnabled());

  auto* list = childByName<engine::ui::ListView>(root, "list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getDirection(), engine::ui::ListView::Direction::HORIZONTAL);
  EXPECT_EQ(list->getPosition(), Vec2(10, 20));
  EXPECT_EQ(list->getAnchorPoint(), Vec2(0, 0));
  EXPECT_FLOAT_EQ(list->getItemsMargin(), 4);
  EXPECT_TRUE(list->isBounceEnabled());
  // Clipping and touch are on for a list although the file sets neither; the plain panel above
  // stays unclipped.
  EXPECT_TRUE(list->isClippingEnabled());
  EXPECT_TRUE(list->isTouchEnabled());
  ASSERT_EQ(list->getItemCount(), 2u);
  EXPECT_EQ(list->getItem(0)->getName(), "row1");
  EXPECT_EQ(list->getItem(1)->getName(), "row2");
  // Item places are read right after this call, so the rows must be laid out first.
  list->refreshLayout();
  // The rows need 100 + 4 + 120 = 224 units, less than the view's 300, so the inner container
  // keeps the view's width.
  EXPECT_EQ(list->getInnerContainerSize(), Size(300, 200));
  // The second row's left edge: after the first row and the margin.
  EXPECT_FLOAT_EQ(list->getItem(1)->getBoundingBox().getMinX(), 104);
}

TEST_F(LayoutLoaderTest, BrokenFilesGiveNullAndOneLineNamingTheFileAndTheFault) {
  // One row per way a file can be wrong. The fault text is matched as a substring, so the wording
  // around it may change but the offending key or path has to stay in the message.
  struct Case {
    const char* what;
    const char* json;   // null: no file at all
    const char* fault;  // a piece of the log line
  };
  const Case cases[] = {
      {"missing file", nullptr, "not found"},
      {"not JSON", "{ \"root\": { \"type\": \"Node\" ", "not valid JSON"},
      {"not an object", "[1, 2]", "must be an object"},
      {"no root", "{ \"version\": 1 }", "missing 'root'"},
      {"unknown version", "{ \"version\": 2, \"root\": { \"type\": \"Node\" } }", "version"},
      {"widget without a type", "{ \"root\": { \"name\": \"x\" } }", "missing 'type'"},
      {"unknown type deep down",
       "{ \"root\": { \"type\": \"Node\", \"children\": [ { \"type\": \"Node\", \"name\": \"back\", "
       "\"children\": [ { \"type\": \"Slider\", \"name\": \"s\" } ] } ] } }",
       "root/back/s: unknown widget type 'Slider'"},
      {"position of the wrong type", "{ \"root\": { \"type\": \"Node\", \"position\": \"10,20\" } }", "'position'"},
      {"position with one number", "{ \"root\": { \"type\": \"Node\", \"position\": [10] } }", "'position'"},
      {"colour out of range", "{ \"root\": { \"type\": \"Layout\", \"color\": [0, 300, 0] } }", "'color'"},
      {"opacity of the wrong type", "{ \"root\": { \"type\": \"Layout\", \"opacity\": \"half\" } }", "'opacity'"},
      {"fractional tag", "{ \"root\": { \"type\": \"Node\", \"tag\": 1.5 } }", "'tag'"},
      {"children not a list", "{ \"root\": { \"type\": \"Node\", \"children\": {} } }", "'children'"},
      {"picture kind unknown",
       "{ \"root\": { \"type\": \"ImageView\", \"image\": { \"file\": \"a.png\", \"kind\": \"web\" } } }", "kind"},
      {"text atlas without its map", "{ \"root\": { \"type\": \"TextAtlas\", \"itemWidth\": 10, \"itemHeight\": 10 } }",
       "'charMap'"},
      {"list direction unknown", "{ \"root\": { \"type\": \"ListView\", \"direction\": \"diagonal\" } }",
       "'direction'"},
      {"negative size", "{ \"root\": { \"type\": \"Layout\", \"size\": [-1, 5] } }", "'size'"},
      {"sprite as the root", "{ \"root\": { \"type\": \"Sprite\" } }", "root must be a widget"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Adds the row's description to any failure inside the loop, which would otherwise show the
    // same source line for every row.
    SCOPED_TRACE(c.what);
    // A separate file name per row keeps one row's file from standing in for another's, above all
    // for the first row, which needs a file that does not exist.
    const std::string name = "broken/case" + std::to_string(n++) + ".csb";
    if (c.json) write(name, c.json);
    log().clear();
    EXPECT_EQ(LayoutLoader::createNodeWithFile(name), nullptr);
    ASSERT_EQ(log().lines().size(), 1u);
    EXPECT_EQ(log().lines()[0].level, LogLevel::Error);
    EXPECT_NE(log().lines()[0].text.find(name), std::string::npos) << log().lines()[0].text;
    EXPECT_NE(log().lines()[0].text.find(c.fault), std::string::npos) << log().lines()[0].text;
  }
  // Nothing half-built was left behind for the pool to hand out.
  engine::AutoreleasePool::instance().drain();
}

TEST_F(LayoutLoaderTest, MissingPictureIsAWarningAndTheWidgetShowsNothing) {
  Widget* root = load("tips.csb", R"({ "root": { "type": "Node", "children": [
      { "type": "ImageView", "name": "back", "size": [50, 20],
        "image": { "file": "card_yellow_box.png", "kind": "plist" } },
      { "type": "Text", "name": "text", "text": "tip" } ] } })");
  ASSERT_NE(root, nullptr);
  // One line has to name both the layout and the picture, so a maintainer can find the reference
  // from the log alone.
  ASSERT_EQ(log().lines().size(), 1u);
  EXPECT_EQ(log().lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log().lines()[0].text.find("tips.csb"), std::string::npos);
  EXPECT_NE(log().lines()[0].text.find("card_yellow_box.png"), std::string::npos);
  auto* back = childByName<engine::ui::ImageView>(root, "back");
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->hasPicture());
  // The size from the file holds even though no picture was there to supply one.
  EXPECT_EQ(back->getContentSize(), Size(50, 20));
  // The sheet arrives later; loading the picture then works.
  makeFrame("card_yellow_box.png", Rect(0, 0, 10, 10));
  EXPECT_TRUE(back->loadTexture("card_yellow_box.png", Widget::TextureResType::PLIST));
}

TEST_F(LayoutLoaderTest, LoadedTreeReactsToTouchesAndClonesWhole) {
  makeFrame("btn.png", Rect(0, 0, 80, 30));
  Widget* root = load("Exit.csb", R"({ "root": { "type": "Node", "children": [
      { "type": "ImageView", "name": "back", "position": [400, 300], "children": [
        { "type": "Button", "name": "btn_use", "position": [0, 0],
          "normal": { "file": "btn.png", "kind": "plist" } } ] } ] } })");
  ASSERT_NE(root, nullptr);
  scene()->addChild(root);
  // The button is a grandchild of the root, so the search has to go deeper than the direct
  // children.
  auto* use = engine::ui::seekByName<engine::ui::Button>(root, "btn_use");
  ASSERT_NE(use, nullptr);
  int clicks = 0;
  use->addClickEventListener([&](engine::Ref*) { ++clicks; });
  // (40, 15) is the middle of the 80×30 button in its own space; converting it to world space
  // takes the parent's position and anchor into account.
  tap(use->convertToWorldSpace(Vec2(40, 15)));
  EXPECT_EQ(clicks, 1);
  Widget* copy = root->clone();
  // Finding the button in the copy shows that clone went down two levels and kept the names.
  ASSERT_NE(engine::ui::seekByName<engine::ui::Button>(copy, "btn_use"), nullptr);
}

}  // namespace
