/*
 * Checks how a check box toggles, reports and draws. Each test gets its box from one helper, which
 * centres a 30×30 box on (100, 100) and appends every reported change to the caller's list. Taps
 * and press() both toggle and report, whereas setSelected changes the state silently, and the
 * tests rely on that difference.
 */
#include "engine/ui/CheckBox.h"

#include <gtest/gtest.h>

#include "engine/ui/UiTestStage.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::Size;
using engine::TouchPhase;
using engine::Vec2;
using engine::ui::CheckBox;
using engine::ui::CheckBoxEventType;
using engine::ui::Widget;

class CheckBoxTest : public uitest::Stage {
 protected:
  // The listener keeps a reference to events, so the list must outlive any event the box can still
  // send.
  CheckBox* box(std::vector<std::string>& events) {
    makeFrame("box.png", Rect(0, 0, 30, 30));
    makeFrame("tick.png", Rect(30, 0, 20, 20));
    CheckBox* b = CheckBox::create("box.png", "tick.png", Widget::TextureResType::PLIST);
    b->setPosition(Vec2(100, 100));
    b->addEventListener([&events](engine::Ref*, CheckBoxEventType t) {
      events.push_back(t == CheckBoxEventType::SELECTED ? "SELECTED" : "UNSELECTED");
    });
    scene()->addChild(b);
    return b;
  }
};

TEST_F(CheckBoxTest, ReleaseInsideTogglesAndReportsTheNewState) {
  std::vector<std::string> events;
  CheckBox* b = box(events);
  EXPECT_TRUE(b->isTouchEnabled());
  EXPECT_EQ(b->getContentSize(), Size(30, 30));
  tap(Vec2(100, 100));
  EXPECT_TRUE(b->isSelected());
  tap(Vec2(105, 95));
  EXPECT_FALSE(b->isSelected());
  EXPECT_EQ(events, (std::vector<std::string>{"SELECTED", "UNSELECTED"}));
}

TEST_F(CheckBoxTest, KeyboardPressTogglesLikeATapEvenUnderAnotherWidget) {
  std::vector<std::string> events;
  CheckBox* b = box(events);
  std::vector<std::string> touches;
  b->addTouchEventListener([&touches](engine::Ref*, engine::ui::TouchEventType t) {
    // Any other touch event is recorded as "other", so an unexpected move or cancel would break
    // the exact list compared below.
    touches.push_back(t == engine::ui::TouchEventType::BEGAN   ? "BEGAN"
                      : t == engine::ui::TouchEventType::ENDED ? "ENDED"
                                                               : "other");
  });
  // A mask over the box takes taps; a press from the keyboard needs none.
  Widget* cover = Widget::create();
  cover->setContentSize(Size(400, 400));
  cover->setPosition(Vec2(100, 100));
  cover->setTouchEnabled(true);
  // Added after the box, so it lies on top and would take a tap at this point.
  scene()->addChild(cover);
  b->press();
  EXPECT_TRUE(b->isSelected());
  b->press();
  EXPECT_FALSE(b->isSelected());
  EXPECT_EQ(events, (std::vector<std::string>{"SELECTED", "UNSELECTED"}));
  EXPECT_EQ(touches, (std::vector<std::string>{"BEGAN", "ENDED", "BEGAN", "ENDED"}));
  EXPECT_FALSE(b->isHighlighted());
}

TEST_F(CheckBoxTest, ReleaseOutsideOrFromCodeDoesNotReport) {
  std::vector<std::string> events;
  CheckBox* b = box(events);
  touch(TouchPhase::Began, Vec2(100, 100));
  // The box ends at x = 115, so a release at 200 is well outside and must leave the state alone.
  touch(TouchPhase::Ended, Vec2(200, 100));
  EXPECT_FALSE(b->isSelected());
  b->setSelected(true);
  EXPECT_TRUE(b->isSelected());
  EXPECT_TRUE(events.empty());
}

TEST_F(CheckBoxTest, HandlerReselectingTheBoxKeepsItChosen) {
  // A radio group: tapping the chosen box selects it again.
  std::vector<std::string> events;
  CheckBox* b = box(events);
  b->setSelected(true);
  // Replaces the listener set by box(); if both were called, the single tap would be recorded
  // twice.
  b->addEventListener([&](engine::Ref* sender, CheckBoxEventType t) {
    events.push_back(t == CheckBoxEventType::SELECTED ? "SELECTED" : "UNSELECTED");
    // The box has already flipped when the handler runs, so selecting it here is the last word. As
    // setSelected does not report, the handler is not entered again and one event remains.
    if (t == CheckBoxEventType::UNSELECTED) dynamic_cast<CheckBox*>(sender)->setSelected(true);
  });
  tap(Vec2(100, 100));
  EXPECT_TRUE(b->isSelected());
  EXPECT_EQ(events, (std::vector<std::string>{"UNSELECTED"}));
}

TEST_F(CheckBoxTest, CrossIsDrawnOverTheBoxOnlyWhileSelected) {
  std::vector<std::string> events;
  CheckBox* b = box(events);
  // Unselected, the box picture is the only quad.
  EXPECT_EQ(commandsOf<QuadCommand>(drawScene()).size(), 1u);
  b->setSelected(true);
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 2u);
  // The tick comes second in the command list, after the box, and so is drawn over it.
  EXPECT_EQ(quads[1].texRect, Rect(30, 0, 20, 20));
  EXPECT_EQ(quads[1].corners[0], Vec2(90, 90));  // 20×20 centred on the 30×30 box at (100, 100)
}

}  // namespace
