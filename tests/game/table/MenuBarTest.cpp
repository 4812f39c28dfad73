#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/StartOpitionDialog.h"

namespace {

using engine::Vec2;

class MenuBarTest : public dialogtest::DialogTest {
 protected:
  // Looked up afresh on each call, so no test holds a pointer to the bar across a step that might
  // rebuild it.
  engine::Node* menu() { return table_->menuRoot->getChildByName("menu"); }
  // A missing button is reported by name and gives false, so the ASSERT_TRUE at the call site
  // stops the test before a null node is tapped.
  bool tapMenu(const char* button) {
    engine::Node* b = menu()->getChildByName(button);
    EXPECT_NE(b, nullptr) << button;
    return b != nullptr && app().tap(b);
  }
  // Until the deal has landed.
  void dealt() {
    // The ASSERT below leaves only this helper. A caller carries on after a failed deal, so its
    // later failures may be mere consequences.
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  }
  // Counts the columns only. A card left in a help or down cell would make the total fall short of
  // 52.
  size_t cardsDealt() const {
    size_t n = 0;
    for (const auto& cell : table_->moveCells) n += cell.size();
    return n;
  }
};

TEST_F(MenuBarTest, BackKeyClosesOneDialogPerPressInTheFixedOrderThenAsksToQuit) {
  // Drawn exit first, options on top: the order is fixed, not by drawing.
  scene()->addChild(ExitDialog::create(table_->screenOrientation));
  // Added second, so it is the later child of the scene. The first press must still close this one
  // and leave the exit dialog untouched.
  scene()->addChild(StartOpitionDialog::create(table_->screenOrientation, table_->operateMode));
  app().advance(0.4f);

  app().backKey();
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);  // removed at once
  ExitDialog* exit = dialog<ExitDialog>("ExitDialog");
  ASSERT_NE(exit, nullptr);
  EXPECT_FALSE(exit->isClosing());

  app().backKey();
  EXPECT_TRUE(exit->isClosing());  // animated: still there for a while
  EXPECT_EQ(dialog("ExitDialog"), exit);
  app().advance(0.55f);
  EXPECT_EQ(dialog("ExitDialog"), nullptr);

  app().backKey();
  ASSERT_NE(dialog("ExitDialog"), nullptr);
  // With nothing left to close, the third press opens a new exit dialog instead of ending the
  // program.
  EXPECT_EQ(dialog("ExitDialog")->getOrientation(), table_->screenOrientation);
  EXPECT_FALSE(app().manager().isEnded());
}

TEST_F(MenuBarTest, StartPressedTwiceOpensThenRemovesTheOptions) {
  ASSERT_TRUE(tapMenu("start"));
  StartOpitionDialog* d = dialog<StartOpitionDialog>("StartOpitionDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getOperateMode(), table_->operateMode);
  EXPECT_EQ(engine::ui::seekByName<engine::ui::Text>(d, "Label")->getString(), languageText(131));
  app().advance(0.3f);
  // The mask lies over the button, so the second press lands on it.
  ASSERT_TRUE(tapMenu("start"));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(clicks(), 2u);

  // The handler itself toggles as well.
  table_->startTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_NE(dialog("StartOpitionDialog"), nullptr);
  table_->startTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
}

TEST_F(MenuBarTest, NewDealThenReplayDealsTheSameDeckAgain) {
  const std::string first = board();
  ASSERT_TRUE(tapMenu("start"));
  app().advance(0.3f);
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_start"));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(table_->gameState, GameScene::STATE_DEALING);
  dealt();
  const std::string second = board();
  // The layouts are compared whole, so one card in a different place is enough to tell the two
  // deals apart.
  EXPECT_NE(second, first);  // a fresh shuffle

  // One move, so the replay really starts over.
  table_->clickHelpPoke(table_->getFrountPoke(1), 1, false);
  app().advance(0.5f);
  // Without this check a move that failed would leave the board equal to `second`, and the replay
  // comparison below would pass without proving anything.
  ASSERT_NE(board(), second);

  ASSERT_TRUE(tapMenu("start"));
  app().advance(0.3f);
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_replay"));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  dealt();
  EXPECT_EQ(board(), second);
  // A replay must reset the counters and the undo list too, since the old entries describe moves
  // made on the previous board.
  EXPECT_EQ(table_->gameSteps, 0u);
  EXPECT_TRUE(table_->operationList.empty());
}

TEST_F(MenuBarTest, NewDealAfterAFinishedGame) {
  table_->over();
  ASSERT_EQ(table_->gameState, GameScene::STATE_FINISHED);
  ASSERT_TRUE(tapMenu("start"));
  app().advance(0.3f);
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_start"));
  dealt();
  // All 52 cards have to be back in the columns, wherever the finished game had left them.
  EXPECT_EQ(cardsDealt(), 52u);
}

TEST_F(MenuBarTest, BackgroundTapHidesAndShowsTheBar) {
  const float w = win().width;
  const float mh = menu()->getContentSize().height;
  const Vec2 bare = backgroundPoint();

  app().tap(bare);
  EXPECT_FALSE(table_->menuShown);
  EXPECT_EQ(app().sounds().effectCount("sound/Tip_close.mp3"), 1u);
  app().advance(0.35f);
  // Hidden, the bar's y is minus half its height minus MENU_HIDE_DEPTH: a bar 100 high would rest
  // at -50 - MENU_HIDE_DEPTH.
  EXPECT_EQ(menu()->getPosition(), Vec2(w / 2, -GameScene::MENU_HIDE_DEPTH - mh / 2));

  app().tap(bare);
  EXPECT_TRUE(table_->menuShown);
  EXPECT_EQ(app().sounds().effectCount("sound/Tip_open.mp3"), 1u);
  app().advance(0.35f);
  EXPECT_EQ(menu()->getPosition(), Vec2(w / 2, GameScene::MENU_SHOWN_Y));

  // With a banner up the bar comes back above it; a tap mid-way turns it round.
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", true);
  // With the banner setting on, this height replaces MENU_SHOWN_Y as the resting place, hence y =
  // 64 at the end.
  table_->bannerHeight = 64;
  app().tap(bare);
  app().advance(0.1f);
  const float midway = menu()->getPosition().y;
  EXPECT_LT(midway, GameScene::MENU_SHOWN_Y);
  app().tap(bare);
  EXPECT_GT(menu()->getPosition().y, midway - 40);  // from where it was, not from the bottom
  app().advance(0.35f);
  EXPECT_EQ(menu()->getPosition(), Vec2(w / 2, 64));
}

TEST_F(MenuBarTest, AGreyedButtonSwallowsItsTap) {
  // Nothing played yet: undo and redo are both greyed.
  const Vec2 shown = menu()->getPosition();
  for (const char* name : {"back", "redo"}) {
    SCOPED_TRACE(name);
    auto* button = dynamic_cast<engine::ui::Button*>(menu()->getChildByName(name));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isTouchEnabled());
    app().tap(button->getParent()->convertToWorldSpace(button->getPosition()));
    app().advance(0.35f);
    EXPECT_TRUE(table_->menuShown);
    EXPECT_EQ(menu()->getPosition(), shown);
    EXPECT_EQ(app().sounds().effectCount("sound/Tip_close.mp3"), 0u);
    EXPECT_EQ(clicks(), 0u);
  }
  // The bare table beside the bar still hides it.
  app().tap(backgroundPoint());
  EXPECT_FALSE(table_->menuShown);
}

TEST_F(MenuBarTest, NoAutomaticHintRunsUnderAnOpenDialog) {
  UserData::getInstance()->setTipsSwitch(true);
  table_->startAddTime();  // the clock of a game under way drives the idle hints
  ASSERT_TRUE(tapMenu("seting"));
  ASSERT_NE(dialog("Setting"), nullptr);
  bool hinted = false;
  for (int f = 0; f < 60 * 14; ++f) {
    app().step(harness::TestApp::kFrame);
    hinted = hinted || table_->tipsShowing;
  }
  EXPECT_FALSE(hinted) << "a hint ran under the settings page";
  app().backKey();
  ASSERT_EQ(dialog("Setting"), nullptr);
  // The clock, and the idle time with it, stood still under the page: the
  // idle player's hint comes 8 s of play after it closes.
  for (int f = 0; f < 60 * 7 && !hinted; ++f) {
    app().step(harness::TestApp::kFrame);
    hinted = table_->tipsShowing;
  }
  EXPECT_FALSE(hinted);
  for (int f = 0; f < 60 * 3 && !hinted; ++f) {
    app().step(harness::TestApp::kFrame);
    hinted = table_->tipsShowing;
  }
  EXPECT_TRUE(hinted) << "the idle player gets hints again once the page is closed";
}

TEST_F(MenuBarTest, SettingsButtonClicksAndOpensTheSettingsPage) {
  ASSERT_TRUE(tapMenu("seting"));
  EXPECT_EQ(clicks(), 1u);
  auto* page = dynamic_cast<DialogFrame*>(scene()->getChildByName("Setting"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getOrientation(), table_->screenOrientation);
  // Opening the page must not leave a tip on the table.
  EXPECT_TRUE(table_->tipsNodes.empty());
}

TEST_F(MenuBarTest, QuitEndsTheProgram) {
  app().backKey();
  app().advance(0.4f);
  // In this dialog the button named btn_cancel is the one that ends the program.
  ASSERT_TRUE(tapIn("ExitDialog", "btn_cancel"));
  EXPECT_TRUE(app().manager().isEnded());
}

}  // namespace
