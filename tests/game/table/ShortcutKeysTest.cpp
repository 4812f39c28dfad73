#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/StartOpitionDialog.h"

namespace {

using engine::KeyCode;
using engine::KEYMOD_CTRL;
using engine::KEYMOD_SHIFT;

// The shortcuts and the dialogs' keys on the real table, each through a key
// event as the window delivers it.
class ShortcutKeysTest : public dialogtest::DialogTest {
 protected:
  void key(KeyCode k, unsigned mods = engine::KEYMOD_NONE) { app().key(k, mods); }
  // Taps top cards until one moves; false when none does.
  bool makeAMove() {
    for (int c = 1; c <= GameScene::MOVE_CELL_COUNT; ++c) {
      Poker* card = table_->getFrountPoke(static_cast<unsigned long>(c));
      if (card == nullptr) continue;
      const uint64_t steps = table_->gameSteps;
      app().tap(card->cardImage);
      settle();
      if (table_->gameSteps != steps) return true;
    }
    return false;
  }
  // Until no card flies and the automatic collection has nothing left.
  void settle() {
    for (int f = 0; f < 60 * 30 && (table_->busy || table_->getCanDownPoke() != nullptr); ++f) {
      app().step(harness::TestApp::kFrame);
    }
    app().advance(0.3f);
  }
  std::string focusedName(const char* dialogName) {
    DialogFrame* d = dialog(dialogName);
    engine::ui::Widget* w = d != nullptr ? d->getFocused() : nullptr;
    return w != nullptr ? w->getName() : "";
  }
};

TEST_F(ShortcutKeysTest, CtrlNTogglesTheNewGameOptionsAsItsButtonDoes) {
  key(KeyCode::N);  // without Ctrl, nothing
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  key(KeyCode::N, KEYMOD_CTRL);
  ASSERT_NE(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(clicks(), 1u);
  app().advance(0.3f);
  key(KeyCode::N, KEYMOD_CTRL);
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(clicks(), 2u);

  // Ctrl let go before the N still counts: shortcuts act on the press.
  app().manager().postInput(engine::KeyInput{KeyCode::N, true, KEYMOD_CTRL});
  app().frames(1);
  app().manager().postInput(engine::KeyInput{KeyCode::N, false, engine::KEYMOD_NONE});
  app().frames(1);
  EXPECT_NE(dialog("StartOpitionDialog"), nullptr);
}

TEST_F(ShortcutKeysTest, CtrlZUndoesUnlessBusyOrADialogIsOpen) {
  ASSERT_TRUE(makeAMove());
  // The move may have set off collections: each is a record of its own.
  const size_t records = table_->operationList.size();
  const std::string moved = board();

  table_->busy = true;
  key(KeyCode::Z, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_EQ(table_->operationList.size(), records) << "undo waits while a card flies";
  table_->busy = false;

  app().backKey();  // the exit dialog over the table
  ASSERT_NE(dialog("ExitDialog"), nullptr);
  key(KeyCode::Z, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_EQ(table_->operationList.size(), records) << "the undo button is under the dialog's mask";
  app().backKey();
  app().advance(0.6f);
  ASSERT_EQ(dialog("ExitDialog"), nullptr);

  key(KeyCode::Z, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_EQ(table_->operationList.size(), records - 1);
  for (size_t n = 1; n < records; ++n) {
    key(KeyCode::Z, KEYMOD_CTRL);
    app().advance(1.0f);
  }
  EXPECT_TRUE(table_->operationList.empty());
  EXPECT_NE(board(), moved);
}

TEST_F(ShortcutKeysTest, CtrlYAndCtrlShiftZRedoUnlessBusyOrADialogIsOpen) {
  ASSERT_TRUE(makeAMove());
  const size_t records = table_->operationList.size();
  const std::string moved = board();
  key(KeyCode::Z, KEYMOD_CTRL);
  app().advance(1.0f);
  ASSERT_EQ(table_->operationList.size(), records - 1);
  ASSERT_EQ(table_->redoList.size(), 1u);

  table_->busy = true;
  key(KeyCode::Y, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_EQ(table_->redoList.size(), 1u) << "redo waits while a card flies";
  table_->busy = false;

  app().backKey();
  ASSERT_NE(dialog("ExitDialog"), nullptr);
  key(KeyCode::Y, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_EQ(table_->redoList.size(), 1u) << "the redo button is under the dialog's mask";
  app().backKey();
  app().advance(0.6f);
  ASSERT_EQ(dialog("ExitDialog"), nullptr);

  key(KeyCode::Y);  // Y alone is no redo
  app().advance(1.0f);
  EXPECT_EQ(table_->redoList.size(), 1u);
  key(KeyCode::Y, KEYMOD_CTRL);
  app().advance(1.0f);
  EXPECT_TRUE(table_->redoList.empty());
  EXPECT_EQ(table_->operationList.size(), records);

  // Undone and redone again the other way.
  key(KeyCode::Z, KEYMOD_CTRL);
  app().advance(1.0f);
  key(KeyCode::Z, KEYMOD_CTRL | KEYMOD_SHIFT);
  app().advance(1.0f);
  EXPECT_EQ(table_->operationList.size(), records) << "Ctrl+Shift+Z redoes, it does not undo again";
  EXPECT_TRUE(table_->redoList.empty());
  EXPECT_EQ(board(), moved);
}

TEST_F(ShortcutKeysTest, CtrlRReplaysTheDeal) {
  const std::string dealt = board();
  ASSERT_TRUE(makeAMove());
  key(KeyCode::Z);  // Z alone is no undo
  app().advance(0.5f);
  EXPECT_FALSE(table_->operationList.empty());
  key(KeyCode::R, KEYMOD_CTRL);
  EXPECT_EQ(table_->gameState, GameScene::STATE_DEALING);
  EXPECT_EQ(clicks(), 1u);
  app().advance(2.5f);
  ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  EXPECT_EQ(board(), dealt);
  EXPECT_EQ(table_->gameSteps, 0u);
}

TEST_F(ShortcutKeysTest, HShowsAHintUnlessBusy) {
  // Some deals offer no move worth a hint (only moves to a free cell): deal
  // until one does.
  for (int deal = 0; deal < 20 && table_->tipsList.empty(); ++deal) {
    table_->start();
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  }
  app().sounds().clearRecord();
  ASSERT_FALSE(table_->tipsList.empty());
  table_->busy = true;
  key(KeyCode::H);
  EXPECT_FALSE(table_->tipsShowing);
  EXPECT_EQ(clicks(), 1u) << "the button clicks even when it then does nothing";
  table_->busy = false;
  key(KeyCode::H, KEYMOD_CTRL);  // not the hint key
  EXPECT_FALSE(table_->tipsShowing);
  key(KeyCode::H);
  EXPECT_TRUE(table_->tipsShowing);
}

TEST_F(ShortcutKeysTest, TabWalksTheExitDialogsButtonsAndEnterPressesOne) {
  key(KeyCode::Back);
  ExitDialog* exit = dialog<ExitDialog>("ExitDialog");
  ASSERT_NE(exit, nullptr);
  app().advance(0.4f);
  EXPECT_EQ(focusedName("ExitDialog"), "");
  key(KeyCode::Enter);  // nothing focused yet: nothing pressed
  EXPECT_FALSE(exit->isClosing());

  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("ExitDialog"), "btn_cancel");
  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("ExitDialog"), "btn_use");
  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("ExitDialog"), "btn_cancel") << "wraps round";
  key(KeyCode::Tab, KEYMOD_SHIFT);
  EXPECT_EQ(focusedName("ExitDialog"), "btn_use");

  // "btn_use" stays: the dialog leaves with its animation, the table did
  // not hear the Enter.
  const std::string before = board();
  key(KeyCode::Enter);
  EXPECT_TRUE(exit->isClosing());
  EXPECT_EQ(board(), before);
  app().advance(0.6f);
  EXPECT_EQ(dialog("ExitDialog"), nullptr);
  EXPECT_FALSE(app().manager().isEnded());

  key(KeyCode::Back);
  app().advance(0.4f);
  key(KeyCode::Tab);
  key(KeyCode::Space);
  EXPECT_TRUE(app().manager().isEnded());
}

TEST_F(ShortcutKeysTest, TheOptionsDialogsButtonsAnswerTabAndEnter) {
  key(KeyCode::N, KEYMOD_CTRL);
  app().advance(0.3f);
  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("StartOpitionDialog"), "btn_start");
  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("StartOpitionDialog"), "btn_replay");
  // Only the topmost dialog hears Tab.
  scene()->addChild(ExitDialog::create(table_->screenOrientation));
  app().advance(0.4f);
  key(KeyCode::Tab);
  EXPECT_EQ(focusedName("StartOpitionDialog"), "btn_replay");
  EXPECT_EQ(focusedName("ExitDialog"), "btn_cancel");
  dialog<ExitDialog>("ExitDialog")->removeFromParent();

  const std::string dealt = board();
  key(KeyCode::Enter);
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(table_->gameState, GameScene::STATE_DEALING);
  app().advance(2.5f);
  EXPECT_EQ(board(), dealt) << "the replay deals the same deck";
}

TEST_F(ShortcutKeysTest, TabReachesTheSettingsPageSwitchesAndSpaceFlipsOne) {
  table_->settingTouch(nullptr, engine::ui::TouchEventType::ENDED);
  app().advance(0.4f);
  DialogFrame* page = dialog("Setting");
  ASSERT_NE(page, nullptr);
  // The switches are pictures with a handler, not buttons: they are in the
  // Tab order all the same, the first one the hints switch.
  std::vector<std::string> order;
  for (engine::ui::Widget* w : page->focusables()) order.push_back(w->getName());
  ASSERT_GE(std::count(order.begin(), order.end(), "op"), 5) << "the five switches";
  EXPECT_NE(std::find(order.begin(), order.end(), "btn_close"), order.end());
  EXPECT_NE(std::find(order.begin(), order.end(), "check_land"), order.end());
  const bool hints = UserData::getInstance()->tipsSwitch;
  for (size_t i = 0; i < order.size() && focusedName("Setting") != "op"; ++i) key(KeyCode::Tab);
  ASSERT_EQ(focusedName("Setting"), "op");
  key(KeyCode::Space);
  EXPECT_NE(UserData::getInstance()->tipsSwitch, hints);
  EXPECT_EQ(focusedName("Setting"), "op") << "the focus stays where it was";
  app().backKey();
  EXPECT_EQ(dialog("Setting"), nullptr);
}

}  // namespace
