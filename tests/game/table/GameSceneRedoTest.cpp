/*
 * Taps moves on a card table laid out from text, undoes them, redoes them by button or key, and
 * compares the table before and after. The fixture turns the whole table into one comparable value
 * with now(), and expectSame() allows for the step counter, which goes up on an undo and a redo as
 * well. An undo takes the move's record off operationList and puts it on redoList together with
 * the move's combo; a redo takes it back the other way. The text forms of both lists are stored
 * through queued writes, so drainWrites() has to come before the store is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/events/InputEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/ScoreTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using scoretest::kFlight;
using tabletest::tableOf;

// Every column full, so a card that fits nowhere goes to a help cell.
constexpr std::array<const char*, 8> kBoard = {"Kd 10s 9h", "Jh", "Kc Ah", "2c", "3c", "4c", "5c", "7c"};

class GameSceneRedoTest : public scoretest::ScoreTableTest {
 protected:
  void SetUp() override {
    scoretest::ScoreTableTest::SetUp();
    // With automatic collection on, a tap could be followed by moves nobody tapped, and the counts
    // of records below would not hold. RedoStartsNoAutomaticCollection turns it on again for
    // itself, after this has run.
    user()->setAutoCompeleteSwitch(false);
  }

  engine::ui::Button* redoButton() const {
    engine::Node* menu = table_->menuRoot != nullptr ? table_->menuRoot->getChildByName("menu") : nullptr;
    return engine::ui::childByName<engine::ui::Button>(menu, "redo");
  }
  void tapRedo() {
    // A failed ASSERT leaves this helper only, not the test that called it, so the test goes on
    // after the failure is reported.
    ASSERT_NE(redoButton(), nullptr);
    app().tap(redoButton());
    // The flight is waited out so that the caller compares a table at rest. The test that needs a
    // card in the air taps the buttons directly instead.
    app().advance(kFlight);
  }
  void key(engine::KeyCode k, unsigned mods) {
    app().key(k, mods);
    app().advance(kFlight);
  }

  // What a move leaves behind and a redo must give back: every cell's cards
  // (a "!" marks one not hanging where the table's node rule puts it), the
  // counters and the undo list.
  struct Table {
    std::string cells;
    uint64_t score;
    uint64_t steps;
    int combo;
    std::string undo;
  };
  // Joins the cells into one text so that a single comparison covers cards, order and node
  // placement. With the run 10s 9h laid on the Jh, column 2 reads "m2:11/2 10/1 9/2 "; a card
  // hanging from the wrong node would add a "!" and make the comparison fail.
  Table now() const {
    std::string text;
    auto name = [](const Poker* c) { return std::to_string(c->face) + "/" + std::to_string(c->suit); };
    for (size_t c = 0; c < table_->moveCells.size(); ++c) {
      text += "m" + std::to_string(c + 1) + ":";
      const auto& cell = table_->moveCells[c];
      for (size_t i = 0; i < cell.size(); ++i) {
        // Only the first card of a column hangs from the cell's node; each later one is a child of
        // the card before it. Row and moveCell count from 1, the vectors from 0.
        engine::Node* home = i == 0 ? GameScene::cellNode(table_->moveNode, static_cast<int>(c + 1)) : cell[i - 1];
        const bool placed = cell[i]->getParent() == home && cell[i]->row == i + 1 && cell[i]->moveCell == c + 1 &&
                            cell[i]->cardType == Poker::IN_MOVE_CELL;
        text += name(cell[i]) + (placed ? " " : "! ");
      }
    }
    // In help and down cells the cards do not hang from one another: each is a direct child of the
    // cell's node, so the index within the cell plays no part.
    auto plain = [&](const char* tag, engine::Node* container, const std::vector<std::vector<Poker*>>& cells) {
      for (size_t c = 0; c < cells.size(); ++c) {
        text += tag + std::to_string(c + 1) + ":";
        for (Poker* p : cells[c]) {
          const bool placed = p->getParent() == GameScene::cellNode(container, static_cast<int>(c + 1));
          text += name(p) + (placed ? " " : "! ");
        }
      }
    };
    plain("h", table_->helpNode, table_->helpCells);
    plain("d", table_->downNode, table_->downCells);
    return {text, table_->gameScore, table_->gameSteps, table_->combo, table_->operationStr};
  }
  // The counter never runs back, so equal tables differ in steps by the undos and redos made
  // between them; moreSteps says by how many a is ahead of b.
  static void expectSame(const Table& a, const Table& b, uint64_t moreSteps) {
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.steps, b.steps + moreSteps);
    EXPECT_EQ(a.combo, b.combo);
    EXPECT_EQ(a.undo, b.undo);
  }
};

TEST_F(GameSceneRedoTest, EachUndoneMoveComesBackExactlyAsItWasMade) {
  struct Case {
    const char* name;
    std::array<const char*, 4> help;
    int face, suit;  // the card tapped
    const char* redoEntry;
  };
  // The combo stands at 4 before each move: a collection makes it 5 and is
  // worth 15, any other move ends it.
  const Case cases[] = {
      {"run between columns", {}, 10, 1, "3,1,2,2,2,0,0,0,0,0,0"},
      {"column to help cell", {}, 7, 3, "7,8,1,0,0,0,0,0,1,0,0"},
      {"help cell to column", {"", "8s"}, 8, 1, "1,0,0,1,4,0,0,2,0,0,0"},
      {"column to down cell", {}, 1, 2, "4,3,2,0,0,0,3,0,0,15,5"},
      {"help cell to down cell", {"", "", "As"}, 1, 1, "5,0,0,0,0,0,4,3,0,15,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf(kBoard, c.help));
    // The same table serves all five cases, so what the last one left in the counters and in both
    // lists is reset by hand. The buttons are refreshed after the lists are emptied, since their
    // state follows from the lists.
    table_->gameScore = 0;
    table_->addScore(100);
    table_->gameSteps = 7;
    table_->operationList.clear();
    table_->operationStr.clear();
    table_->clearRedo();
    table_->updataBtnBackStatu();
    ASSERT_FALSE(redoButton()->isTouchEnabled());
    EXPECT_EQ(redoButton()->getNormalFile(), "redo_button_grey.png");
    table_->combo = 4;
    Table before = now();
    before.combo = 0;  // what the undo leaves: it ends the combo

    tapAndLand(c.face, c.suit);
    const Table moved = now();
    // If the tap moved nothing, the comparisons after the undo and the redo would pass without
    // proving anything.
    ASSERT_NE(moved.cells, before.cells);
    ASSERT_EQ(table_->operationList.size(), 1u);

    tapUndo();
    // The steps run 7 before the move, 8 after it, 9 after the undo, 10 after the redo and 11
    // after the second undo. That gives before + 2 here, moved + 2 after the redo and before + 4
    // at the end.
    expectSame(now(), before, 2);
    EXPECT_EQ(table_->combo, 0);
    // An entry is the ten fields of the undo record plus the combo the move had reached. In
    // "4,3,2,0,0,0,3,0,0,15,5" the card at row 2 of column 3 goes to down cell 3 for 15 points, at
    // combo 5.
    EXPECT_EQ(table_->redoStr, c.redoEntry);
    ASSERT_EQ(table_->redoList.size(), 1u);
    EXPECT_TRUE(redoButton()->isTouchEnabled());
    EXPECT_EQ(redoButton()->getNormalFile(), "redo_button.png");
    drainWrites();
    EXPECT_EQ(store().getStringForKey("redo_step"), c.redoEntry);

    // Drops the sounds of the move and the undo, so that the count of one below belongs to the
    // redo tap.
    app().sounds().clearRecord();
    tapRedo();
    expectSame(now(), moved, 2);
    EXPECT_FALSE(table_->busy);
    EXPECT_TRUE(table_->redoList.empty());
    EXPECT_EQ(table_->redoStr, "");
    EXPECT_FALSE(redoButton()->isTouchEnabled());
    EXPECT_EQ(redoButton()->getNormalFile(), "redo_button_grey.png");
    EXPECT_TRUE(undoButton()->isTouchEnabled());
    EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 1u);
    EXPECT_EQ(table_->scoreText->getString(), "Score " + std::to_string(moved.score));
    EXPECT_EQ(table_->stepText->getString(), "Moves " + std::to_string(moved.steps + 2));
    drainWrites();
    EXPECT_EQ(store().getStringForKey("redo_step"), "");
    EXPECT_EQ(store().getStringForKey("oprate_step"), moved.undo);
    EXPECT_EQ(store().getIntegerForKey("save_score"), static_cast<int>(moved.score));
    EXPECT_EQ(store().getIntegerForKey("game_combo"), moved.combo);

    // And undone again, it goes back as the first time.
    tapUndo();
    expectSame(now(), before, 4);
  }
}

TEST_F(GameSceneRedoTest, ThreeUndosThenThreeRedosByKeyAndButtonReturnToTheLastMove) {
  lay(tableOf(kBoard));
  const Table start = now();
  tapAndLand(10, 1);
  tapAndLand(7, 3);
  tapAndLand(1, 2);
  const Table played = now();
  ASSERT_EQ(table_->operationList.size(), 3u);

  // The undos append to the redo list, so the move undone last, which was played first, stands at
  // the end and is the first to be redone.
  for (int i = 0; i < 3; ++i) key(engine::KeyCode::Z, engine::KEYMOD_CTRL);
  expectSame(now(), start, 6);
  EXPECT_EQ(table_->redoStr, "4,3,2,0,0,0,3,0,0,10,1|7,8,1,0,0,0,0,0,1,0,0|3,1,2,2,2,0,0,0,0,0,0");

  key(engine::KeyCode::Y, engine::KEYMOD_CTRL);
  // The record returns to the undo list with ten fields; the combo is carried only in the redo
  // entry.
  EXPECT_EQ(table_->operationStr, "3,1,2,2,2,0,0,0,0,0");
  EXPECT_EQ(table_->redoList.size(), 2u);
  key(engine::KeyCode::Z, engine::KEYMOD_CTRL | engine::KEYMOD_SHIFT);
  EXPECT_EQ(table_->operationList.size(), 2u) << "Ctrl+Shift+Z is redo, not undo";
  EXPECT_TRUE(redoButton()->isTouchEnabled());
  tapRedo();
  expectSame(now(), played, 6);
  EXPECT_TRUE(table_->redoList.empty());
  EXPECT_FALSE(redoButton()->isTouchEnabled());

  // With nothing left to redo the key and the button do nothing.
  key(engine::KeyCode::Y, engine::KEYMOD_CTRL);
  tapRedo();
  expectSame(now(), played, 6);
}

TEST_F(GameSceneRedoTest, ANewMoveEmptiesTheRedoList) {
  lay(tableOf(kBoard));
  tapAndLand(10, 1);
  tapAndLand(7, 3);
  tapUndo();
  tapUndo();
  ASSERT_EQ(table_->redoList.size(), 2u);
  tapAndLand(1, 2);
  EXPECT_TRUE(table_->redoList.empty());
  EXPECT_EQ(table_->redoStr, "");
  EXPECT_FALSE(redoButton()->isTouchEnabled());
  drainWrites();
  EXPECT_EQ(store().getStringForKey("redo_step"), "");
  const Table after = now();
  // The table must stay as it is, step count included: neither of the two undone moves may come
  // back after a different one was made.
  tapRedo();
  expectSame(now(), after, 0);
}

TEST_F(GameSceneRedoTest, RedoWaitsWhileACardIsFlying) {
  lay(tableOf(kBoard));
  tapAndLand(7, 3);
  tapAndLand(10, 1);
  // Tapped without advancing the time, so the run is still on its way back when the redo is asked
  // for.
  app().tap(undoButton());
  ASSERT_TRUE(table_->busy);
  ASSERT_EQ(table_->redoList.size(), 1u) << "the undone move is on the list as its card flies back";
  const uint64_t steps = table_->gameSteps;
  app().sounds().clearRecord();
  app().tap(redoButton());
  key(engine::KeyCode::Y, engine::KEYMOD_CTRL);
  // Both the button and the key sound although the redo is refused. The key() call also waits out
  // the flight, which is why the run is back in its column for the check below.
  EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 2u);
  EXPECT_EQ(table_->gameSteps, steps);
  EXPECT_EQ(table_->redoList.size(), 1u);
  EXPECT_EQ(table_->moveCells[1].size(), 1u) << "the run is back in its column";
  tapRedo();
  EXPECT_TRUE(table_->redoList.empty());
  EXPECT_EQ(table_->moveCells[1].size(), 3u);
}

TEST_F(GameSceneRedoTest, RedoStartsNoAutomaticCollection) {
  user()->setAutoCompeleteSwitch(true);
  // The Ace of hearts goes home and the 2 after it by itself: two records.
  lay(tableOf({"Kd 2h Ah", "Jh", "Kc", "2c", "3c", "4c", "5c", "7c"}));
  // The two collections earn 10 at combo 1 and 15 at combo 2. Both are undone and redone one at a
  // time, which has to end at 25 points and combo 2 again.
  tapAndLand(1, 2);
  app().advance(kFlight);
  ASSERT_EQ(table_->downCells[2].size(), 2u);
  ASSERT_EQ(table_->operationList.size(), 2u);
  tapUndo();
  tapUndo();
  ASSERT_TRUE(table_->downCells[2].empty());
  tapRedo();
  app().advance(1.0f);
  EXPECT_EQ(table_->downCells[2].size(), 1u) << "the 2 waits for its own redo";
  EXPECT_EQ(table_->redoList.size(), 1u);
  tapRedo();
  EXPECT_EQ(table_->downCells[2].size(), 2u);
  EXPECT_EQ(table_->gameScore, 25u);
  EXPECT_EQ(table_->combo, 2);
}

// Entries only a damaged saved game can hold: the redo drops them, moving
// nothing and counting nothing.
TEST_F(GameSceneRedoTest, EntriesNamingNoMoveTheTableCanMakeAreDropped) {
  struct Case {
    const char* name;
    GameScene::Operation_Info op;
  };
  const Case cases[] = {
      {"down to help", {GameScene::DOWN_TO_HELP, 0, 0, 0, 0, 3, 0, 0, 1, 0}},
      {"down to column", {GameScene::DOWN_TO_MOVE, 0, 0, 2, 2, 1, 0, 0, 0, 0}},
      {"no card at that row", {GameScene::MOVE_TO_MOVE, 1, 7, 2, 2, 0, 0, 0, 0, 0}},
      {"a run the rules refuse", {GameScene::MOVE_TO_MOVE, 1, 1, 2, 2, 0, 0, 0, 0, 0}},
      {"onto the wrong row", {GameScene::MOVE_TO_MOVE, 1, 2, 2, 5, 0, 0, 0, 0, 0}},
      {"a card under another to a help cell", {GameScene::MOVE_TO_HELP, 1, 2, 0, 0, 0, 0, 0, 1, 0}},
      {"a card its down cell does not take", {GameScene::MOVE_TO_DOWN, 4, 1, 0, 0, 0, 2, 0, 0, 10}},
      {"an empty help cell", {GameScene::HELP_TO_DOWN, 0, 0, 0, 0, 0, 3, 2, 0, 10}},
      {"a prop for a card out of turn", {GameScene::PROP_TO_DOWN, 1, 1, 0, 0, 0, 1, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf(kBoard));
    // The entry goes straight onto the list, as if it had come from the store, because no move on
    // this board would record it. The snapshot is taken afterwards, so it shows what the redo
    // itself changes.
    table_->pushRedo(c.op, 3);
    const Table before = now();
    app().log().clear();
    tapRedo();
    expectSame(now(), before, 0);
    EXPECT_TRUE(table_->redoList.empty());
    EXPECT_FALSE(table_->busy);
    EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 1u);
  }
}

}  // namespace
