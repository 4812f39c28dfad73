/*
 * Checks how a button draws and reacts to touch by placing it on a test stage, sending touches and
 * reading the draw commands of the scene. The three frames have different source rectangles, so
 * texRect alone tells which picture was drawn. A placed 40×20 button is centred on (100, 100) and
 * covers x 80 to 120 and y 90 to 110, which the expected coordinates build on.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include "engine/ui/UiTestStage.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::Size;
using engine::TextCommand;
using engine::TouchPhase;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::Widget;

class ButtonTest : public uitest::Stage {
 protected:
  void SetUp() override {
    Stage::SetUp();
    makeFrame("normal.png", Rect(0, 0, 40, 20));
    makeFrame("pressed.png", Rect(0, 20, 40, 20));
    makeFrame("disabled.png", Rect(0, 40, 40, 20));
  }
  Button* placed(Button* b) {
    b->setPosition(Vec2(100, 100));
    scene()->addChild(b);
    return b;
  }
  // Draws the scene and expects a single quad. EXPECT does not stop the test, so an empty result
  // yields a default command instead of indexing an empty vector.
  QuadCommand onlyQuad() {
    const auto quads = commandsOf<QuadCommand>(drawScene());
    EXPECT_EQ(quads.size(), 1u);
    return quads.empty() ? QuadCommand{} : quads[0];
  }
};

TEST_F(ButtonTest, ShowsTheLookOfItsState) {
  struct Case {
    const char* what;
    bool withPressed, withDisabled;
    bool press, enabled, bright;
    Rect texRect;
    engine::Color4B color;
  };
  const engine::Color4B white{255, 255, 255, 255};
  const engine::Color4B grey{128, 128, 128, 255};
  // A missing pressed picture falls back to the normal one unchanged, while a missing disabled
  // picture falls back to the normal one tinted grey. Not bright looks the same as disabled even
  // though the button is still enabled.
  const Case cases[] = {
      {"idle", true, true, false, true, true, {0, 0, 40, 20}, white},
      {"pressed", true, true, true, true, true, {0, 20, 40, 20}, white},
      {"pressed without a pressed picture", false, true, true, true, true, {0, 0, 40, 20}, white},
      {"disabled", true, true, false, false, true, {0, 40, 40, 20}, white},
      {"not bright", true, true, false, true, false, {0, 40, 40, 20}, white},
      {"disabled without a disabled picture is greyed", true, false, false, false, true, {0, 0, 40, 20}, grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button* b = placed(Button::create("normal.png", c.withPressed ? "pressed.png" : "",
                                      c.withDisabled ? "disabled.png" : "", Widget::TextureResType::PLIST));
    b->setEnabled(c.enabled);
    b->setBright(c.bright);
    if (c.press) touch(TouchPhase::Began, Vec2(100, 100));
    const QuadCommand q = onlyQuad();
    EXPECT_EQ(q.texRect, c.texRect);
    EXPECT_EQ(q.color, c.color);
    // Ends the touch so that the next case does not start with a press in progress.
    if (c.press) touch(TouchPhase::Cancelled, Vec2(100, 100));
    // Each case adds its own button, and onlyQuad would count two if the previous one stayed.
    b->removeFromParent();
  }
}

TEST_F(ButtonTest, DisabledButtonLetsTheTouchThrough) {
  Widget* below = Widget::create();
  below->setTouchEnabled(true);
  below->setContentSize(Size(400, 400));
  below->setPosition(Vec2(100, 100));
  scene()->addChild(below);
  Button* b = placed(Button::create("normal.png", "", "", Widget::TextureResType::PLIST));
  uitest::EventLog log;
  log.watch(below);
  log.watch(b);
  b->setName("button");
  below->setName("below");
  // Both widgets lie under the same point. Disabled, the button is passed over and the widget
  // below gets the tap; enabled again, the button takes it alone.
  b->setEnabled(false);
  tap(Vec2(100, 100));
  b->setEnabled(true);
  tap(Vec2(100, 100));
  EXPECT_EQ(log.events, (std::vector<std::string>{"below:BEGAN", "below:ENDED", "button:BEGAN", "button:ENDED"}));
}

TEST_F(ButtonTest, PressedActionGrowsTheDrawingButNotTheHitArea) {
  Button* b = placed(Button::create("normal.png", "", "", Widget::TextureResType::PLIST));
  b->setPressedActionEnabled(true);
  const QuadCommand idle = onlyQuad();
  EXPECT_EQ(idle.corners[0], Vec2(80, 90));
  touch(TouchPhase::Began, Vec2(100, 100));
  const QuadCommand pressed = onlyQuad();
  // The drawing scales about the centre. With a zoom scale of 0.1, z is 1.1, so the left edge
  // moves from 80 to 78 and the far y edge from 110 to 111.
  const float z = 1.0f + b->getZoomScale();
  EXPECT_FLOAT_EQ(pressed.corners[0].x, 100 - 20 * z);
  EXPECT_FLOAT_EQ(pressed.corners[3].y, 100 + 10 * z);
  // Half a unit inside the enlarged drawing but beyond the resting edge at 120; at z = 1.1 this is
  // x = 121.5. The zoom scale must exceed 0.025 for the point to lie outside the resting area.
  EXPECT_FALSE(b->hitTest(Vec2(100 + 20 * z - 0.5f, 100)));
  touch(TouchPhase::Ended, Vec2(100, 100));
  EXPECT_EQ(onlyQuad().corners[0], Vec2(80, 90));
}

TEST_F(ButtonTest, TitleIsATextCommandCentredOnTheButton) {
  Button* b = placed(Button::create("normal.png", "", "", Widget::TextureResType::PLIST));
  b->setTitleText("OK");
  b->setTitleFontSize(18);
  b->setTitleColor(engine::Color3B{10, 20, 30});
  const auto texts = commandsOf<TextCommand>(drawScene());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "OK");
  EXPECT_FLOAT_EQ(texts[0].fontSize, 18);
  EXPECT_EQ(texts[0].color, (engine::Color4B{10, 20, 30, 255}));
  EXPECT_EQ(texts[0].area, Size(40, 20));
  EXPECT_EQ(texts[0].hAlign, engine::TextHAlign::Center);
  EXPECT_EQ(texts[0].vAlign, engine::TextVAlign::Center);
  // The text area starts at the button's own corner and has its full size, so centring within the
  // area centres the title on the button.
  EXPECT_EQ(texts[0].transform.apply(Vec2(0, 0)), Vec2(80, 90));
  EXPECT_EQ(b->getTitleText(), "OK");
}

TEST_F(ButtonTest, CloneKeepsPicturesTitleAndStateButNotTheClickHandler) {
  Button* b = placed(Button::create("normal.png", "pressed.png", "", Widget::TextureResType::PLIST));
  b->setTitleText("Go");
  b->setBright(false);
  int clicks = 0;
  b->addClickEventListener([&](engine::Ref*) { ++clicks; });
  auto* copy = dynamic_cast<Button*>(b->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getNormalFile(), "normal.png");
  EXPECT_EQ(copy->getTitleText(), "Go");
  EXPECT_FALSE(copy->isBright());
  // Without this, a copy that ignored touches would also leave clicks at 0 and the last check
  // would prove nothing.
  EXPECT_TRUE(copy->isTouchEnabled());
  // Takes the original away so that the tap can only reach the copy.
  b->removeFromParent();
  copy->setPosition(Vec2(100, 100));
  scene()->addChild(copy);
  tap(Vec2(100, 100));
  EXPECT_EQ(clicks, 0);
}

}  // namespace
