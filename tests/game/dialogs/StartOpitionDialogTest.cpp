#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/StartOpitionDialog.h"
#include "game/table/WindowShapes.h"

// The new-game options on the real table: four choices, each reachable by
// mouse and by Tab in every window shape and for either hand.
namespace {

const char* const kButtons[] = {"btn_start", "btn_replay", "btn_choose", "btn_solve"};

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

constexpr float kTol = 0.01f;

class StartOpitionDialogTest : public dialogtest::DialogTest {
 protected:
  StartOpitionDialog* open() {
    engine::Node* start = table_->menuRoot->getChildByName("menu")->getChildByName("start");
    app().tap(start);
    app().advance(0.5f);
    return dialog<StartOpitionDialog>("StartOpitionDialog");
  }
  engine::ui::Button* button(const char* name) {
    return dynamic_cast<engine::ui::Button*>(under("StartOpitionDialog", name));
  }
};

TEST_F(StartOpitionDialogTest, EveryChoiceIsInViewAndReachableInEveryShapeForEitherHand) {
  for (Operate_Mode hand : {OPERATE_RIGHT, OPERATE_LEFT}) {
    table_->operateModeChanged(hand);
    for (const windowshapes::Shape& shape : windowshapes::kShapes) {
      const std::string where = std::string(hand == OPERATE_LEFT ? "left hand, " : "right hand, ") + shape.name;
      app().resize(shape.width, shape.height);
      app().advance(0.5f);
      StartOpitionDialog* d = open();
      ASSERT_NE(d, nullptr) << where;
      const engine::Size win = this->win();
      std::vector<engine::Rect> boxes;
      for (const char* name : kButtons) {
        engine::ui::Button* b = button(name);
        ASSERT_NE(b, nullptr) << where << ": " << name;
        const engine::Rect box = worldBox(b);
        EXPECT_TRUE(box.getMinX() >= -kTol && box.getMinY() >= -kTol && box.getMaxX() <= win.width + kTol &&
                    box.getMaxY() <= win.height + kTol)
            << where << ": " << name << " is out of the window";
        for (const engine::Rect& other : boxes) {
          EXPECT_FALSE(box.intersectsRect(other)) << where << ": " << name << " overlaps another button";
        }
        boxes.push_back(box);
        // Its caption keeps inside it, and a click on it reaches it.
        auto* caption = engine::ui::childByName<engine::ui::Text>(b, "Label");
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->getString().empty()) << where << ": " << name;
        const engine::Rect text = worldBox(caption);
        EXPECT_GE(text.getMinX(), box.getMinX() - kTol) << where << ": " << caption->getString();
        EXPECT_LE(text.getMaxX(), box.getMaxX() + kTol) << where << ": " << caption->getString();
        EXPECT_EQ(engine::EventDispatcher::getInstance().findTouchTarget({box.getMidX(), box.getMidY()}), b)
            << where << ": " << name;
      }
      // Tab visits the four, row by row, and comes round again.
      for (const char* name : kButtons) {
        app().key(engine::KeyCode::Tab);
        EXPECT_EQ(d->getFocused(), button(name)) << where << ": Tab to " << name;
      }
      app().key(engine::KeyCode::Tab);
      EXPECT_EQ(d->getFocused(), button(kButtons[0])) << where;
      app().backKey();
      app().advance(0.5f);
      ASSERT_EQ(dialog("StartOpitionDialog"), nullptr) << where;
    }
  }
}

TEST_F(StartOpitionDialogTest, ChooseDealOpensTheDealNumberEntryInItsPlace) {
  ASSERT_NE(open(), nullptr);
  const size_t before = clicks();
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_choose"));
  app().advance(0.5f);
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  auto* entry = dialog<DealDialog>(DealDialog::kName);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(clicks(), before + 1);
  // The entry takes the digits typed next.
  engine::KeyInput seven{engine::KeyCode::Digit, true};
  seven.digit = 7;
  app().key(seven);
  EXPECT_EQ(entry->getField()->getString(), "7");
}

TEST_F(StartOpitionDialogTest, SolveFromHereStartsTheSolverByMouseAndByKeyboard) {
  ASSERT_NE(open(), nullptr);
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_solve"));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_TRUE(table_->solve.autoSolving);
  // A touch stops it, as it stops Ctrl+Shift+S.
  app().tap(backgroundPoint());
  ASSERT_FALSE(table_->solve.autoSolving);

  // Tab to it and Enter: the Enter's release, reaching the table once the
  // options have gone, is not a key that stops the play.
  StartOpitionDialog* d = open();
  ASSERT_NE(d, nullptr);
  while (d->getFocused() != button("btn_solve")) app().key(engine::KeyCode::Tab);
  app().key(engine::KeyCode::Enter);
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_TRUE(table_->solve.autoSolving);
  app().frames(3);
  EXPECT_TRUE(table_->solve.autoSolving);
  // The next key does stop it, and its release does nothing more.
  app().key(engine::KeyCode::Back);
  EXPECT_FALSE(table_->solve.autoSolving);
  app().advance(0.3f);
  EXPECT_EQ(dialog("ExitDialog"), nullptr);
}

TEST_F(StartOpitionDialogTest, SolveFromHereWaitsGreyedWhileNoGameIsInPlay) {
  table_->replay();
  ASSERT_EQ(table_->gameState, GameScene::STATE_DEALING);
  StartOpitionDialog* d = open();
  ASSERT_NE(d, nullptr);
  engine::ui::Button* solve = button("btn_solve");
  ASSERT_NE(solve, nullptr);
  EXPECT_FALSE(solve->isTouchEnabled());
  EXPECT_EQ(solve->getNormalFile(), StartOpitionDialog::kSolveOffFrame);
  // Out of Tab's round while greyed.
  std::vector<engine::ui::Widget*> round = d->focusables();
  EXPECT_EQ(std::find(round.begin(), round.end(), solve), round.end());
  EXPECT_EQ(round.size(), 3u);
  EXPECT_TRUE(d->isScheduled(StartOpitionDialog::kSolveCheckKey));
  // The deal lands under the open options: the choice comes back.
  app().advance(2.5f);
  ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  EXPECT_TRUE(solve->isTouchEnabled());
  EXPECT_EQ(solve->getNormalFile(), StartOpitionDialog::kSolveFrame);
  EXPECT_EQ(d->focusables().size(), 4u);
  // Lit, it waits for nothing: the frame loop may sleep under the options.
  EXPECT_FALSE(d->isScheduled(StartOpitionDialog::kSolveCheckKey));
}

}  // namespace
