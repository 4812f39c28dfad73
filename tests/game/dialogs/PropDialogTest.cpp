/*
 * Drives the pop-up that asks whether to spend a prop, from the tap that opens it to each way it
 * closes. The table tests go through the real menu bar button, let the growth finish where they
 * need a settled panel, and then compare texts, click sounds, prop count and board with values
 * taken beforehand. A second fixture does without a table: it writes its own layout files and
 * creates the dialog directly, to show which file each hand loads. Tests that open the dialog
 * repeatedly remove one that is still open before the next round.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/PropDialog.h"
#include "game/table/TableTestSupport.h"

namespace {

using engine::Vec2;

// The pop-up grows for 0.2 s.
constexpr float kGrown = 0.25f;

// The helpers look nodes up by name on each call and keep no pointers, so they still find the
// right nodes after the dialog has been removed or rebuilt.
class PropDialogTest : public dialogtest::DialogTest {
 protected:
  engine::Node* propButton() { return table_->menuRoot->getChildByName("menu")->getChildByName("prop"); }
  // Uses EXPECT because gtest's fatal assertions need a void function, so callers have to check
  // the result for null themselves. On return 0.25 s have passed, more than the growth takes, and
  // taps meet a panel of full size.
  PropDialog* openByButton() {
    EXPECT_TRUE(app().tap(propButton()));
    PropDialog* d = dialog<PropDialog>("PropDialog");
    EXPECT_NE(d, nullptr);
    app().advance(kGrown);
    return d;
  }
  std::string textOf(const char* name) {
    auto* text = engine::ui::seekByName<engine::ui::Text>(scene()->getChildByName("PropDialog"), name);
    return text != nullptr ? text->getString() : "<none>";
  }
  std::string captionOf(const char* button) {
    auto* b = under("PropDialog", button);
    auto* caption = engine::ui::childByName<engine::ui::Text>(b, "label");
    return caption != nullptr ? caption->getString() : "<none>";
  }
  // Null both when the node is missing and when it is not a Button, hence the ASSERT_NE before its
  // state is read.
  engine::ui::Button* useButton() { return dynamic_cast<engine::ui::Button*>(under("PropDialog", "btn_use")); }
  // Counts the scene's direct children, because a lookup by name returns a single node and would
  // hide a duplicate.
  size_t propDialogs() {
    size_t n = 0;
    for (engine::Node* child : scene()->getChildren()) {
      if (child->getName() == "PropDialog") ++n;
    }
    return n;
  }
};

TEST_F(PropDialogTest, GrowsOutOfThePropButtonInEitherHand) {
  Vec2 anchors[2];
  const Operate_Mode hands[] = {OPERATE_LEFT, OPERATE_RIGHT};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(hands[i] == OPERATE_LEFT ? "left" : "right");
    table_->operateModeChanged(hands[i]);
    anchors[i] = table_->getBtnPropPos();
    engine::Node* button = propButton();
    // The button's position is relative to its parent, while the anchor is in world space, so it
    // is converted before comparing.
    EXPECT_EQ(anchors[i], button->getParent()->convertToWorldSpace(button->getPosition()));
    app().sounds().clearRecord();
    // Tapped here without openByButton(), which would advance the clock past the growth and leave
    // nothing to see for the small scale checked below.
    ASSERT_TRUE(app().tap(propButton()));
    PropDialog* d = dialog<PropDialog>("PropDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(d->getOperateMode(), hands[i]);
    EXPECT_EQ(d->getOrientation(), table_->screenOrientation);
    engine::ui::Widget* root = d->getLayoutRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getPosition(), anchors[i] + Vec2(0, DialogFrame::POP_UP_RISE));
    EXPECT_LT(root->getScale(), 0.5f) << "still growing";
    app().advance(kGrown);
    EXPECT_FLOAT_EQ(root->getScale(), 1.0f);
    EXPECT_EQ(d->getMask()->getOpacity(), DialogFrame::POP_UP_MASK_OPACITY);
    EXPECT_EQ(textOf("text"), languageText(textid::PROP_ASK));
    EXPECT_EQ(captionOf("btn_cancel"), languageText(textid::PROP_CANCEL));
    EXPECT_EQ(captionOf("btn_use"), languageText(textid::PROP_USE));
    ASSERT_NE(useButton(), nullptr);
    EXPECT_TRUE(useButton()->isBright());
    EXPECT_TRUE(useButton()->isTouchEnabled());
    // Makes room for the next hand: while a dialog is open, the prop button does not create
    // another.
    d->removeFromParent();
  }
}

TEST_F(PropDialogTest, CancelTheMaskAndTheBackKeyCloseItAtOnceThePanelDoesNot) {
  const uint64_t props = UserData::getInstance()->propNum;
  const std::string before = board();
  enum class Way { Cancel, Mask, BackKey, Panel };
  const struct {
    const char* name;
    Way way;
    bool closes;
    // Click sounds expected from this way alone: the button and the mask each click once, the back
    // key closes in silence.
    size_t clicks;
  } cases[] = {
      {"btn_cancel", Way::Cancel, true, 1},
      {"a tap on the mask", Way::Mask, true, 1},
      {"the back key", Way::BackKey, true, 0},
      {"a tap on the panel", Way::Panel, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PropDialog* d = openByButton();
    ASSERT_NE(d, nullptr);
    app().sounds().clearRecord();
    switch (c.way) {
      case Way::Cancel:
        ASSERT_TRUE(tapIn("PropDialog", "btn_cancel"));
        break;
      case Way::Mask:
        app().tap(Vec2(10, win().height - 10));  // far from the panel, which sits over the bar
        break;
      case Way::BackKey:
        app().backKey();
        break;
      case Way::Panel:
        ASSERT_TRUE(tapIn("PropDialog", "text"));
        break;
    }
    // Checked with no time advanced since the input, so a dialog that closed after an animation
    // would fail.
    EXPECT_EQ(dialog("PropDialog") == nullptr, c.closes);
    EXPECT_EQ(clicks(), c.clicks);
    EXPECT_EQ(UserData::getInstance()->propNum, props);
    EXPECT_EQ(board(), before);
    // Only the panel case still has a dialog to remove; after the other three, d must not be
    // touched.
    if (!c.closes) d->removeFromParent();
  }
}

TEST_F(PropDialogTest, UseIsDimmedAndDeafWithoutPropsOrOutsidePlay) {
  const struct {
    const char* name;
    uint64_t props;
    bool finished;
    int text;
  } cases[] = {
      {"no prop left", 0, false, textid::PROP_NONE_LEFT},
      {"a finished game", 3, true, textid::PROP_ASK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserData::getInstance()->setPropNum(c.props);
    // Nothing sets the game going again, so the finished case has to stay last: a row added after
    // it would run on a finished game too.
    if (c.finished) table_->over();
    ASSERT_NE(openByButton(), nullptr);
    // The text depends on the prop count, not on the game state: 0 props gives PROP_NONE_LEFT,
    // while 3 props in a finished game still gives PROP_ASK.
    EXPECT_EQ(textOf("text"), languageText(c.text));
    ASSERT_NE(useButton(), nullptr);
    EXPECT_FALSE(useButton()->isBright());
    EXPECT_FALSE(useButton()->isTouchEnabled());
    const std::string before = board();
    app().sounds().clearRecord();
    // True only says that the tap was delivered. The button does not take it, so no click, no prop
    // spent and an unchanged board must follow.
    ASSERT_TRUE(tapIn("PropDialog", "btn_use"));
    EXPECT_NE(dialog("PropDialog"), nullptr) << "the tap fell on the panel, not on the mask";
    EXPECT_EQ(clicks(), 0u);
    EXPECT_EQ(UserData::getInstance()->propNum, c.props);
    EXPECT_EQ(board(), before);
    dialog("PropDialog")->removeFromParent();
  }
}

TEST_F(PropDialogTest, PropButtonPressedAgainLeavesTheOneDialogOpen) {
  // The handler is called directly, which lets a second press arrive while the dialog is already
  // open.
  table_->propTouch(nullptr, engine::ui::TouchEventType::ENDED);
  PropDialog* first = dialog<PropDialog>("PropDialog");
  ASSERT_NE(first, nullptr);
  table_->propTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_EQ(propDialogs(), 1u);
  EXPECT_EQ(dialog<PropDialog>("PropDialog"), first);
  // The second press clicks as well, although it opens nothing.
  EXPECT_EQ(clicks(), 2u);
  // Only the release opens it.
  first->removeFromParent();
  table_->propTouch(nullptr, engine::ui::TouchEventType::BEGAN);
  EXPECT_EQ(propDialogs(), 0u);
}

TEST_F(PropDialogTest, TurningRebuildsItAtThePropButtonsNewPlaceWithItsHand) {
  // The table starts right-handed, so a rebuild that lost the mode would show up as OPERATE_RIGHT.
  table_->operateModeChanged(OPERATE_LEFT);
  ASSERT_NE(openByButton(), nullptr);
  app().resize(720, 1280);
  EXPECT_EQ(propDialogs(), 1u);
  // Fetched again after the turn, since the dialog opened before it has been replaced.
  PropDialog* d = dialog<PropDialog>("PropDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_EQ(d->getOperateMode(), OPERATE_LEFT);
  EXPECT_EQ(d->getLayoutRoot()->getPosition(), table_->getBtnPropPos() + Vec2(0, DialogFrame::POP_UP_RISE));
  app().advance(kGrown);
  EXPECT_FLOAT_EQ(d->getLayoutRoot()->getScale(), 1.0f);
}

// On an asset folder of our own, where the two hands' layout files can be
// told apart, and without a table.
class PropDialogLayoutTest : public tabletest::TableTest {
 protected:
  // Runs before SetUp(), so the files are in place by then. Append mode keeps the rows already in
  // the csv, and the temporary stream closes at the end of the statement, which flushes them.
  PropDialogLayoutTest() {
    std::ofstream(dir_ / "csv/language.csv", std::ios::app) << "30,ask,CAsk,Use one?,TAsk\n"
                                                            << "31,cancel,CCancel,Cancel,TCancel\n"
                                                            << "32,use,CUse,Use,TUse\n"
                                                            << "114,none,CNone,None left,TNone\n";
    for (const char* hand : {"left", "right"}) {
      auto button = [](const char* name) {
        return std::string(R"({"type":"Button","name":")") + name +
               R"(","position":[100,40],"normal":{"file":"btn.png","kind":"plist"},"children":[)"
               R"({"type":"Text","name":"label","text":"x","fontSize":15,"position":[40,17]}]})";
      };
      // The root node is named after its hand, which is how the test tells the files apart: "left"
      // goes into Prop_H.csb and "right" into Prop_H_R.csb, both as JSON text.
      tabletest::writeText(dir_ / (std::string(hand) == "left" ? "GameScene/Prop_H.csb" : "GameScene/Prop_H_R.csb"),
                           std::string(R"({"version":1,"root":{"type":"Node","name":")") + hand +
                               R"(","children":[{"type":"ImageView","name":"back","touchEnabled":true,)"
                               R"("image":{"file":"cell.png","kind":"plist"},"children":[)"
                               R"({"type":"Text","name":"text","text":"t","fontSize":15,"position":[50,100]},)" +
                               button("btn_cancel") + "," + button("btn_use") + "]}]}}");
    }
  }
};

TEST_F(PropDialogLayoutTest, EachHandHasItsOwnLayoutInBothOrientations) {
  // Four combinations in all; the expected root name follows the mode alone, so both orientations
  // must load the same file for a hand.
  for (ScreenOrientation o : {SCREEN_LANDSCAPE, SCREEN_PORTRAIT}) {
    for (Operate_Mode mode : {OPERATE_LEFT, OPERATE_RIGHT}) {
      SCOPED_TRACE(testing::Message() << "orientation " << o << ", mode " << mode);
      PropDialog* d = PropDialog::create(o, mode);
      ASSERT_NE(d, nullptr);
      scene()->addChild(d);
      ASSERT_NE(d->getLayoutRoot(), nullptr);
      EXPECT_EQ(d->getLayoutRoot()->getName(), mode == OPERATE_LEFT ? "left" : "right");
      EXPECT_EQ(d->getName(), "PropDialog");
      // No table to play on: nothing to use the prop for.
      auto* use = engine::ui::seekByName<engine::ui::Button>(d, "btn_use");
      ASSERT_NE(use, nullptr);
      EXPECT_FALSE(use->isTouchEnabled());
      EXPECT_FALSE(use->isBright());
      d->removeFromParent();
    }
  }
}

}  // namespace
