/*
 * Plays moves on a laid-out card table, undoes them, and checks that cards, score, step count,
 * combo, record text and undo button end up as expected. A test lays a board and makes moves by
 * tap or drag, each leaving one entry in operationList and the matching text in operationStr. Undo
 * takes the newest entry off and uses it to put the cards back. Comparing board() snapshots from
 * before the move and after the undo shows whether the cards returned. Other tests cover undo at
 * the wrong moment, records that cannot be played back, and popping an empty list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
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

class GameSceneUndoTest : public scoretest::ScoreTableTest {
 protected:
  void SetUp() override {
    scoretest::ScoreTableTest::SetUp();
    // The tests count records exactly, so cards must not be collected by themselves between taps.
    // The one test about automatic collection turns this on again before it lays the board.
    user()->setAutoCompeleteSwitch(false);
  }

  // Each cell's cards bottom first, and whether every card hangs where the
  // table's node rule puts it (cell node, or the card below in a column).
  std::string board() const {
    // Cells are written one-based, as face/suit pairs. On kBoard the text starts "m1:" and the
    // second column reads "m2:11/2 ". A "!" after a card marks one that sits in the right list but
    // hangs on the wrong node, so comparing two snapshots catches a wrong parent as well as a
    // wrong order.
    std::string text;
    auto name = [](const Poker* c) { return std::to_string(c->face) + "/" + std::to_string(c->suit); };
    for (size_t c = 0; c < table_->moveCells.size(); ++c) {
      text += "m" + std::to_string(c + 1) + ":";
      const auto& cell = table_->moveCells[c];
      for (size_t i = 0; i < cell.size(); ++i) {
        engine::Node* home = i == 0 ? GameScene::cellNode(table_->moveNode, static_cast<int>(c + 1)) : cell[i - 1];
        // row and moveCell are one-based while the vectors are zero-based. A card moved between
        // lists needs its parent, row, moveCell and cardType updated together, or it shows up here
        // as misplaced.
        const bool placed = cell[i]->getParent() == home && cell[i]->row == i + 1 && cell[i]->moveCell == c + 1 &&
                            cell[i]->cardType == Poker::IN_MOVE_CELL;
        text += name(cell[i]) + (placed ? " " : "! ");
      }
    }
    for (size_t c = 0; c < table_->helpCells.size(); ++c) {
      text += "h" + std::to_string(c + 1) + ":";
      for (Poker* p : table_->helpCells[c]) {
        // Cards in help and down cells hang directly on the cell node, even when several share a
        // down cell, so there is no card-below rule as in columns.
        const bool placed = p->getParent() == GameScene::cellNode(table_->helpNode, static_cast<int>(c + 1));
        text += name(p) + (placed ? " " : "! ");
      }
    }
    for (size_t c = 0; c < table_->downCells.size(); ++c) {
      text += "d" + std::to_string(c + 1) + ":";
      for (Poker* p : table_->downCells[c]) {
        const bool placed = p->getParent() == GameScene::cellNode(table_->downNode, static_cast<int>(c + 1));
        text += name(p) + (placed ? " " : "! ");
      }
    }
    return text;
  }
};

TEST_F(GameSceneUndoTest, EachKindOfMoveGoesBackWhereItCameFrom) {
  struct Case {
    const char* name;
    // The position in the array is the help cell: "8s" at index 1 lies in help cell 2, which the
    // expected record names as its source.
    std::array<const char*, 4> help;
    int face, suit;  // the card tapped
    bool dragToHelp;
    // The numbers follow the argument order of addOperation: type, source column and row, target
    // column and row, source and target down cell, source and target help cell, score.
    // "3,1,2,2,2,0,0,0,0,0" is the 10s at column 1 row 2, with the 9h on it, landing on the Jh as
    // row 2 of column 2. Zero stands for a place not involved.
    const char* record;
    uint64_t points;
  };
  const Case cases[] = {
      {"run between columns", {}, 10, 1, false, "3,1,2,2,2,0,0,0,0,0", 0},
      {"column to help cell", {}, 7, 3, false, "7,8,1,0,0,0,0,0,1,0", 0},
      {"column to help cell by drag", {}, 7, 3, true, "7,8,1,0,0,0,0,0,1,0", 0},
      {"help cell to column", {"", "8s"}, 8, 1, false, "1,0,0,1,4,0,0,2,0,0", 0},
      {"column to down cell", {}, 1, 2, false, "4,3,2,0,0,0,3,0,0,10", 10},
      {"help cell to down cell", {"", "", "As"}, 1, 1, false, "5,0,0,0,0,0,4,3,0,10", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf(kBoard, c.help));
    table_->gameScore = 0;
    table_->addScore(100);
    // Score and steps start above zero, so an undo that cleared them instead of adjusting them
    // would fail.
    table_->gameSteps = 7;
    table_->operationList.clear();
    table_->operationStr.clear();
    const std::string before = board();

    if (c.dragToHelp) {
      dragCardTo(card(c.face, c.suit), cellCentre(table_->helpNode, 1));
    } else {
      tapAndLand(c.face, c.suit);
    }
    ASSERT_EQ(table_->operationList.size(), 1u);
    EXPECT_EQ(table_->operationStr, c.record);
    EXPECT_EQ(table_->gameScore, 100 + c.points);
    EXPECT_EQ(table_->gameSteps, 8u);
    EXPECT_NE(board(), before);
    ASSERT_TRUE(undoButton()->isTouchEnabled());

    // Set by hand because a move that collects nothing need not leave a combo; the reset to 0 is
    // then visible in every case.
    table_->combo = 4;
    tapUndo();
    EXPECT_EQ(board(), before);
    EXPECT_EQ(table_->gameScore, 100u);
    EXPECT_EQ(table_->gameSteps, 9u) << "a move and its undo are two steps";
    EXPECT_EQ(table_->combo, 0);
    EXPECT_TRUE(table_->operationList.empty());
    EXPECT_EQ(table_->operationStr, "");
    EXPECT_FALSE(undoButton()->isTouchEnabled());
    EXPECT_EQ(undoButton()->getNormalFile(), "undo_button_grey.png");
    EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 1u);
    EXPECT_EQ(table_->stepText->getString(), "Moves 9");
    EXPECT_EQ(table_->scoreText->getString(), "Score 100");
    // The sound count would otherwise carry over, and the next case could not expect exactly one
    // click.
    app().sounds().clearRecord();
  }
}

TEST_F(GameSceneUndoTest, TextHoldsExactlyTheRecordsLeft) {
  lay(tableOf(kBoard));
  const std::string start = board();
  tapAndLand(10, 1);
  tapAndLand(7, 3);
  tapAndLand(1, 2);
  ASSERT_EQ(table_->operationList.size(), 3u);
  // Records are joined by "|" with none at the end, so an undo has to remove the separator along
  // with the last record.
  EXPECT_EQ(table_->operationStr, "3,1,2,2,2,0,0,0,0,0|7,8,1,0,0,0,0,0,1,0|4,3,2,0,0,0,3,0,0,10");

  tapUndo();
  ASSERT_EQ(table_->operationList.size(), 2u);
  EXPECT_EQ(table_->operationStr, "3,1,2,2,2,0,0,0,0,0|7,8,1,0,0,0,0,0,1,0");
  EXPECT_EQ(table_->operationList.back().type, GameScene::MOVE_TO_HELP);
  EXPECT_TRUE(undoButton()->isTouchEnabled());
  EXPECT_EQ(undoButton()->getNormalFile(), "undo_button.png");

  tapUndo();
  tapUndo();
  EXPECT_TRUE(table_->operationList.empty());
  EXPECT_EQ(table_->operationStr, "");
  EXPECT_FALSE(undoButton()->isTouchEnabled());
  // Three moves and three undos both count upwards: 3 + 3 = 6.
  EXPECT_EQ(table_->gameSteps, 6u);
  EXPECT_EQ(board(), start);
}

TEST_F(GameSceneUndoTest, UndoneCollectionTakesItsPointsAndTheComboBack) {
  lay(tableOf({"Kd Ah", "Qs 2h", "2c", "3c", "4c", "5c", "6c", "7c"}));
  tapAndLand(1, 2);
  tapAndLand(2, 2);
  // The Ace brings 10 and the Two, second in the combo, 15. Undo takes back the 15 stored with its
  // record, leaving 10. Had the combo dropped only to 1, collecting the Two again would give 15
  // and a score of 25, not 20.
  ASSERT_EQ(table_->gameScore, 25u);
  ASSERT_EQ(table_->combo, 2);
  tapUndo();
  EXPECT_EQ(table_->gameScore, 10u);
  EXPECT_EQ(table_->combo, 0);
  ASSERT_EQ(table_->getFrountPoke(2), card(2, 2));
  tapAndLand(2, 2);
  EXPECT_EQ(table_->gameScore, 20u) << "the next collection is the first of a new combo";
}

TEST_F(GameSceneUndoTest, UndoWaitsWhileACardIsFlying) {
  lay(tableOf(kBoard));
  tapAndLand(7, 3);
  ASSERT_EQ(table_->operationList.size(), 1u);
  const uint64_t steps = table_->gameSteps;
  // The card is still in flight after this tap, and its record is added only on landing, so the
  // list holds just the 7c move when undo is pressed.
  tapCard(card(10, 1));
  ASSERT_TRUE(table_->busy);
  app().tap(undoButton());
  // The button still clicks while the table is busy, but the press is dropped, not queued: after
  // landing both records are there and the 7c is still in its help cell.
  EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 1u);
  EXPECT_EQ(table_->operationList.size(), 1u);
  EXPECT_EQ(table_->gameSteps, steps);
  app().advance(kFlight);
  EXPECT_EQ(table_->operationList.size(), 2u);
  EXPECT_EQ(table_->helpCells[0].size(), 1u);
}

TEST_F(GameSceneUndoTest, UndoButtonIgnoresEveryTouchUnlessPlaying) {
  lay(tableOf(kBoard));
  tapAndLand(7, 3);
  table_->gameState = 5;  // as a finished game; the button is still lit
  table_->idleTime = 3.0f;
  tapUndo();
  // Unlike a press during a flight, this one makes no sound and leaves idleTime alone.
  EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 0u);
  EXPECT_EQ(table_->operationList.size(), 1u);
  EXPECT_FLOAT_EQ(table_->idleTime, 3.0f);
  EXPECT_EQ(table_->helpCells[0].size(), 1u);
}

TEST_F(GameSceneUndoTest, UndoNeverStartsACollection) {
  user()->setAutoCompeleteSwitch(true);
  lay(tableOf(kBoard));
  tapAndLand(1, 2);
  ASSERT_EQ(table_->downCells[2].size(), 1u);
  tapUndo();
  // Gives a collection time to start; the Ace lies open on its column and could go straight back
  // to the down cell.
  app().advance(1.0f);
  EXPECT_EQ(table_->getFrountPoke(3), card(1, 2)) << "the Ace stays where the undo put it";
  EXPECT_TRUE(table_->downCells[2].empty());
  EXPECT_EQ(table_->gameState, 3);
}

// Records no touch can make (they come only from a saved game): an undo
// takes them off, counts a step and ends the combo, and moves nothing.
TEST_F(GameSceneUndoTest, RecordsThatMoveNothingOnlyCostTheStep) {
  struct Case {
    const char* name;
    GameScene::Operation_Info op;
  };
  const Case cases[] = {
      {"down to help", {GameScene::DOWN_TO_HELP, 1, 1, 0, 0, 3, 0, 0, 1, 0}},
      {"kind zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown kind", {42, 1, 1, 2, 1, 0, 0, 0, 0, 0}},
      {"column to help, help cell empty", {GameScene::MOVE_TO_HELP, 1, 3, 0, 0, 0, 0, 0, 4, 0}},
      {"collection from an empty down cell", {GameScene::MOVE_TO_DOWN, 1, 3, 0, 0, 0, 2, 0, 0, 15}},
      {"column to column, no such row", {GameScene::MOVE_TO_MOVE, 1, 3, 2, 5, 0, 0, 0, 0, 0}},
      {"help to column, cell out of range", {GameScene::HELP_TO_MOVE, 0, 0, 9, 1, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf(kBoard));
    table_->operationList.clear();
    table_->operationStr.clear();
    const GameScene::Operation_Info& o = c.op;
    // Going through addOperation keeps the list and its text in step, which the undo relies on
    // when it shortens both.
    table_->addOperation(o.type, o.fromMoveCell, o.fromMoveRow, o.toMoveCell, o.toMoveRow, o.fromDownCell, o.toDownCell,
                         o.fromHelpCell, o.toHelpCell, o.score);
    table_->gameScore = 50;
    table_->combo = 3;
    const uint64_t steps = table_->gameSteps;
    const std::string before = board();
    tapUndo();
    EXPECT_TRUE(table_->operationList.empty());
    EXPECT_EQ(table_->operationStr, "");
    EXPECT_EQ(table_->gameSteps, steps + 1);
    EXPECT_EQ(table_->combo, 0);
    // The collection record carries 15 points, so taking them off without checking that a card
    // went back would leave 35.
    EXPECT_EQ(table_->gameScore, 50u) << "nothing went back, so no points go";
    EXPECT_EQ(board(), before);
    EXPECT_FALSE(table_->busy);
  }
}

TEST_F(GameSceneUndoTest, PopOnAnEmptyListChangesNothing) {
  lay(tableOf(kBoard));
  table_->operationList.clear();
  table_->operationStr.clear();
  table_->combo = 2;
  const uint64_t steps = table_->gameSteps;
  // An empty list yields a record of type 0 with no score, the same kind that moves nothing when
  // undone, and here neither the step count nor the combo is touched.
  const GameScene::Operation_Info op = table_->popOperation();
  EXPECT_EQ(op.type, 0);
  EXPECT_EQ(op.score, 0);
  EXPECT_EQ(table_->gameSteps, steps);
  EXPECT_EQ(table_->combo, 2);
}

}  // namespace
