/*
 * Writes saved games into a settings store, sound or damaged, starts the table scene on them and
 * checks what comes back. launch() adds a new GameScene to the test's scene, and relaunch() plays
 * quitting and starting again on the same store. Right after a launch, gameState 3 means that the
 * saved table was restored and 2 that a new deal is under way. The scene's writes are queued, so
 * drainWrites() has to run before the store is read or prepared for another round. Towards the end
 * the text parsing and SavedGame::load are tested without a scene, and random damage is tried on
 * both the loader and the scene.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using savedtable::Position;

// The size is compared first because the subtraction is unsigned and would wrap around for a text
// shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A position some moves into a game: a face-down card left at the bottom
// of column 1, two foundations started, two cards parked.
Position midGame() {
  // A cell's text lists its cards from the bottom up, divided by "|". Cards in help and down cells
  // are face,suit; those in columns add a type, 1 for face down and 2 for face up. The cells hold
  // 3 + 2 + 10 = 15 cards, so the remaining deck has to supply the other 37. The two undo records
  // point at rows these columns do not have; the restore takes them as they are.
  Position p;
  p.down = {"1,4|2,4", "1,3", "", ""};
  p.help = {"13,1", "", "12,2", ""};
  p.move = {"10,1,1|9,2,2|8,1,2", "5,2,2|4,1,2", "7,3,2", "", "6,4,2|5,3,2", "11,2,2", "3,1,2", ""};
  p.operations = "4,3,7,0,0,0,2,0,0,10|7,5,6,0,0,0,0,0,1,0";
  p.steps = 7;
  p.time = 93;
  p.score = 45;
  p.combo = 2;
  return p;
}

class GameSceneRestoreTest : public tabletest::TableTest {
 protected:
  // Returns null when the scene cannot be created; otherwise the new scene is already part of the
  // running one, so the lookups by path find its buttons.
  GameScene* launch() {
    GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    if (t != nullptr) scene()->addChild(t);
    return t;
  }
  // The program quits and starts again on the same store.
  GameScene* relaunch(GameScene* old) {
    // The queued writes have to land first, or the new scene would read an older position. The old
    // scene is taken out before the new one is created, because the lookups by path expect one
    // GameScene. Callers go on with the returned pointer.
    drainWrites();
    old->removeFromParent();
    app().frames(1);
    return launch();
  }
  // Counts direct children only. A column contributes one however long it is, since its other
  // cards hang from one another, so the result is good for telling an empty table from one with
  // cards, not for counting them.
  size_t cardsOnCellNodes(GameScene* t) {
    size_t n = 0;
    for (engine::Node* container : {t->moveNode, t->helpNode, t->downNode}) {
      for (engine::Node* cell : container->getChildren()) n += cell->getChildrenCount();
    }
    return n;
  }
  // Looks the button up afresh at each call, so the answer is about the scene now running, also
  // after a relaunch. A button that is not found counts as disabled.
  bool undoEnabled() {
    auto* back = app().findAs<engine::ui::Button>("GameScene/menuRoot/menu/back");
    return back != nullptr && back->isTouchEnabled();
  }
};

// Checks the three forms in which the scene keeps a position against the saved one: the card
// vectors, their text forms and the node tree. All three have to agree, since play goes on from
// the vectors and the next save from the texts.
TEST_F(GameSceneRestoreTest, RestoresCellsCountersDeckAndUndoList) {
  const Position p = midGame();
  savedtable::writePosition(store(), p);
  GameScene* t = launch();
  ASSERT_NE(t, nullptr);
  app().expectNoErrors();

  EXPECT_EQ(t->gameState, 3);
  EXPECT_EQ(t->gameSteps, 7u);  // the replayed records counted no steps
  EXPECT_EQ(t->gameTime, 93u);
  EXPECT_EQ(t->gameScore, 45u);
  EXPECT_EQ(t->combo, 2);
  EXPECT_FALSE(t->clockRunning);
  ASSERT_NE(t->scoreText, nullptr);
  EXPECT_TRUE(endsWith(t->scoreText->getString(), " 45")) << t->scoreText->getString();
  // 93 seconds are shown as 1 minute and 33 seconds.
  EXPECT_TRUE(endsWith(t->timeText->getString(), " 01:33")) << t->timeText->getString();
  EXPECT_TRUE(endsWith(t->stepText->getString(), " 7")) << t->stepText->getString();

  ASSERT_EQ(t->downCells.size(), 4u);
  ASSERT_EQ(t->helpCells.size(), 4u);
  ASSERT_EQ(t->moveCells.size(), 8u);
  // Cell numbers count from 1 in the cards and in cellNode(), while the vectors and the saved
  // position count from 0; hence the n - 1 throughout.
  for (int n = 1; n <= 4; ++n) {
    engine::Node* node = GameScene::cellNode(t->downNode, n);
    const engine::Vec2 centre(node->getContentSize().width / 2, node->getContentSize().height / 2);
    for (Poker* card : t->downCells[static_cast<size_t>(n - 1)]) {
      EXPECT_EQ(card->cardType, Poker::IN_DOWN_CELL);
      EXPECT_EQ(card->downCell, static_cast<uint64_t>(n));
      EXPECT_EQ(card->getParent(), node);
      EXPECT_EQ(card->getPosition(), centre);
    }
    EXPECT_EQ(t->downStrList[static_cast<size_t>(n - 1)], p.down[static_cast<size_t>(n - 1)]);
    for (Poker* card : t->helpCells[static_cast<size_t>(n - 1)]) {
      EXPECT_EQ(card->cardType, Poker::IN_HELP_CELL);
      EXPECT_EQ(card->helpCell, static_cast<uint64_t>(n));
      EXPECT_EQ(card->getParent(), GameScene::cellNode(t->helpNode, n));
    }
    EXPECT_EQ(t->helpStrList[static_cast<size_t>(n - 1)], p.help[static_cast<size_t>(n - 1)]);
  }
  EXPECT_EQ(t->downCells[0].size(), 2u);
  EXPECT_EQ(t->helpCells[2].size(), 1u);

  for (int n = 1; n <= 8; ++n) {
    const auto& column = t->moveCells[static_cast<size_t>(n - 1)];
    EXPECT_EQ(GameScene::moveCellText(column), p.move[static_cast<size_t>(n - 1)]) << n;
    EXPECT_EQ(t->moveStrList[static_cast<size_t>(n - 1)], p.move[static_cast<size_t>(n - 1)]) << n;
    for (size_t i = 0; i < column.size(); ++i) {
      EXPECT_EQ(column[i]->moveCell, static_cast<uint64_t>(n));
      EXPECT_EQ(column[i]->row, i + 1);
      EXPECT_EQ(column[i]->getParent(), i == 0 ? GameScene::cellNode(t->moveNode, n) : column[i - 1]);
    }
  }
  // Under a face-down card the next lies 15 down, under a face-up one 40.
  const auto& first = t->moveCells[0];
  EXPECT_EQ(first[0]->cardType, Poker::FACE_DOWN);
  // Positions are relative to the card underneath, which is the parent node, so the offsets add up
  // along the column: the third card lies 15 + 40 = 55 below the first.
  EXPECT_EQ(first[1]->getPosition(), engine::Vec2(0, -15));
  EXPECT_EQ(first[2]->getPosition(), engine::Vec2(0, -40));

  // cardList holds the cards that are in no cell, and cloneList the full deck the game was dealt
  // from, which a replay needs. They are restored from separate keys.
  EXPECT_EQ(GameScene::cardInfoListText(t->cardList), savedtable::restOfDeck(p));
  EXPECT_EQ(t->cardListStr, savedtable::restOfDeck(p));
  EXPECT_EQ(t->cloneList, GameScene::newDeck());
  EXPECT_EQ(t->cloneListStr, GameScene::cardInfoListText(GameScene::newDeck()));

  ASSERT_EQ(t->operationList.size(), 2u);
  EXPECT_EQ(t->operationList[0].type, GameScene::MOVE_TO_DOWN);
  // The record "4,3,7,0,0,0,2,0,0,10" is read by position: the third field is the row the card
  // came from and the tenth the score. In the second record the ninth field, 1, is the help cell.
  EXPECT_EQ(t->operationList[0].fromMoveRow, 7);
  EXPECT_EQ(t->operationList[0].score, 10);
  EXPECT_EQ(t->operationList[1].toHelpCell, 1);
  EXPECT_EQ(t->operationStr, p.operations);
  EXPECT_TRUE(undoEnabled());
}

TEST_F(GameSceneRestoreTest, RestartAfterTheDealRestoresTheDealtColumns) {
  GameScene* t = launch();
  // The last card of a deal lands at about 1.7 s, so after 2 seconds the game is in play and its
  // columns are stored.
  app().advance(2.0f);
  ASSERT_EQ(t->gameState, 3);
  std::vector<std::string> columns;
  for (const auto& column : t->moveCells) columns.push_back(GameScene::moveCellText(column));
  const std::string deck = t->cloneListStr;

  GameScene* again = relaunch(t);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->gameState, 3);
  // pokerList holds the 52 cards of a deal under way. Finding it empty shows that the columns came
  // from the store and were not dealt again.
  EXPECT_EQ(again->pokerList.size(), 0u);
  for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(again->moveCells[n]), columns[n]) << n;
  EXPECT_TRUE(again->cardList.empty());
  EXPECT_EQ(again->cloneListStr, deck);
  EXPECT_TRUE(again->operationList.empty());
  EXPECT_FALSE(undoEnabled());
  // A deal without a move is not a started game, and a restart must not turn it into one:
  // replacing a started game records a loss.
  EXPECT_FALSE(again->gameStarted);
  app().expectNoErrors();
}

TEST_F(GameSceneRestoreTest, ThreeMovesSurviveARestartAndUndoBackToTheDeal) {
  // An automatic collection would add records and steps to the three moves counted below.
  UserData::getInstance()->setAutoCompeleteSwitch(false);
  GameScene* t = launch();
  app().advance(2.0f);
  ASSERT_EQ(t->gameState, 3);
  std::vector<std::string> dealt;
  for (const auto& column : t->moveCells) dealt.push_back(GameScene::moveCellText(column));
  for (int n = 1; n <= 3; ++n) {
    // Sends the front card of column n to help cell n, so the three moves use three different
    // columns and cells. The half second after it lets the card land before the next one leaves.
    t->clickHelpPoke(t->getFrountPoke(static_cast<unsigned long>(n)), static_cast<unsigned long>(n), false);
    app().advance(0.5f);
  }
  ASSERT_EQ(t->operationList.size(), 3u);
  t->gameScore = 25;  // as if some collections had scored
  t->combo = 1;
  t->gameTime = 61;
  // The values were set directly on the fields, so they reach the store only through this call.
  t->save();
  const std::string undo = t->operationStr;
  std::vector<std::string> played;
  for (const auto& column : t->moveCells) played.push_back(GameScene::moveCellText(column));

  GameScene* again = relaunch(t);
  ASSERT_EQ(again->gameState, 3);
  EXPECT_EQ(again->gameSteps, 3u);
  EXPECT_EQ(again->gameScore, 25u);
  EXPECT_EQ(again->combo, 1);
  EXPECT_EQ(again->gameTime, 61u);
  EXPECT_EQ(again->operationStr, undo);
  for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(again->moveCells[n]), played[n]) << n;
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(again->helpCells[static_cast<size_t>(n - 1)].size(), 1u);
  ASSERT_TRUE(undoEnabled());

  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(app().tap(app().find("GameScene/menuRoot/menu/back")));
    app().advance(0.5f);
  }
  for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(again->moveCells[n]), dealt[n]) << n;
  for (const auto& cell : again->helpCells) EXPECT_TRUE(cell.empty());
  EXPECT_TRUE(again->operationList.empty());
  // An undo counts as a step even though it takes a move back: 3 + 3 = 6.
  EXPECT_EQ(again->gameSteps, 6u);  // three restored, three undos
  EXPECT_FALSE(undoEnabled());
}

TEST_F(GameSceneRestoreTest, UndoneMovesSurviveARestartAndRedoToTheLastMove) {
  UserData::getInstance()->setAutoCompeleteSwitch(false);
  GameScene* t = launch();
  app().advance(2.0f);
  ASSERT_EQ(t->gameState, 3);
  for (int n = 1; n <= 3; ++n) {
    t->clickHelpPoke(t->getFrountPoke(static_cast<unsigned long>(n)), static_cast<unsigned long>(n), false);
    app().advance(0.5f);
  }
  // Taken before the undos, while the undo list still holds the three moves; the redos at the end
  // have to rebuild exactly this text.
  const std::string undo = t->operationStr;
  std::vector<std::string> played;
  for (const auto& column : t->moveCells) played.push_back(GameScene::moveCellText(column));
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(app().tap(app().find("GameScene/menuRoot/menu/back")));
    app().advance(0.5f);
  }
  ASSERT_EQ(t->redoList.size(), 3u);
  const std::string redo = t->redoStr;

  GameScene* again = relaunch(t);
  ASSERT_EQ(again->gameState, 3);
  EXPECT_EQ(again->redoStr, redo);
  EXPECT_EQ(again->gameSteps, 6u);
  // The undo list is empty at this point, yet the game counts as started, because the moves
  // waiting to be redone show that it was played.
  EXPECT_TRUE(again->gameStarted);
  EXPECT_FALSE(undoEnabled());
  auto* redoButton = app().findAs<engine::ui::Button>("GameScene/menuRoot/menu/redo");
  ASSERT_NE(redoButton, nullptr);
  ASSERT_TRUE(redoButton->isTouchEnabled());
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(app().tap(redoButton));
    app().advance(0.5f);
  }
  for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(again->moveCells[n]), played[n]) << n;
  for (size_t n = 0; n < 4; ++n) EXPECT_EQ(again->helpCells[n].size(), n < 3 ? 1u : 0u) << n;
  EXPECT_EQ(again->operationStr, undo);
  // Three moves, three undos and three redos make nine steps, six of them from before the restart.
  EXPECT_EQ(again->gameSteps, 9u);
  EXPECT_FALSE(redoButton->isTouchEnabled());
  EXPECT_TRUE(undoEnabled());
  app().expectNoErrors();
}

TEST_F(GameSceneRestoreTest, DamagedRedoListCostsTheRedoNotTheGame) {
  const char* texts[] = {
      "1,2,3",                          // too few fields
      "7,5,6,0,0,0,0,0,1,0,0,9",        // too many
      "9,1,1,0,0,0,0,0,0,0,0",          // no such kind
      "0,0,0,0,0,0,0,0,0,0,0",          // the empty record
      "7,5,6,0,0,0,0,0,1,0,-1",         // a negative combo
      "7,5,6,0,0,0,0,0,1,0,0|garbage",  // one good entry, one not
      "|",
  };
  const Position p = midGame();
  // A single bad entry empties the whole redo list, as the text with one good entry shows; keeping
  // part of it would leave redos that no longer follow on from one another. The undo list, the
  // counters and the cells have to come through untouched, with one warning that names the key.
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Position damaged = p;
    damaged.redo = text;
    savedtable::writePosition(store(), damaged);
    app().log().clear();
    GameScene* t = launch();
    ASSERT_EQ(t->gameState, 3);
    EXPECT_TRUE(t->redoList.empty());
    EXPECT_EQ(t->redoStr, "");
    EXPECT_EQ(t->operationStr, p.operations);
    EXPECT_EQ(t->gameSteps, p.steps);
    for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(t->moveCells[n]), p.move[n]) << n;
    EXPECT_TRUE(app().log().errors().empty());
    EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(app().log().contains("redo_step"));
    auto* redoButton = app().findAs<engine::ui::Button>("GameScene/menuRoot/menu/redo");
    ASSERT_NE(redoButton, nullptr);
    EXPECT_FALSE(redoButton->isTouchEnabled());
    // The scene is removed and given one frame before the next round, so that two scenes never
    // share the lookup path.
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneRestoreTest, AGameTheSolverPlayedStaysUncountedAfterARestart) {
  UserData* user = UserData::getInstance();
  user->setAutoCompeleteSwitch(false);
  // The same win is played twice and differs only in who sent the first King home. The restart
  // lies between the two Kings, so the solver's part is known at the finish only if it was stored.
  for (const bool solverMove : {true, false}) {
    SCOPED_TRACE(solverMove ? "the solver sent the King of diamonds home" : "the player did");
    // The counters outlive the scene, so the second round would otherwise start from what the
    // first one left.
    user->setWinTimes(0);
    user->setForeverWinTimes(0);
    user->setWinStreak(0);
    user->setPropNum(5);
    savedtable::writePosition(store(), savedtable::twoKingsToWin());
    GameScene* t = launch();
    ASSERT_EQ(t->gameState, 3);
    if (solverMove) {
      ASSERT_TRUE(t->solve.playSolverMove(savedtable::kingOfDiamondsHome()));
    } else {
      app().tap(harness::TestApp::centreOf(t->moveCells[0].back()->cardImage));
    }
    app().advance(0.5f);
    ASSERT_EQ(t->downCells[0].size(), 13u);
    drainWrites();
    // The default is the opposite of the expected value, so a missing key fails in both rounds:
    // for the solver's move the default is false, and only a stored true passes.
    EXPECT_EQ(store().getBoolForKey("solver_played", !solverMove), solverMove);

    // Quit, start again, and finish by hand.
    t = relaunch(t);
    ASSERT_EQ(t->gameState, 3);
    EXPECT_EQ(t->solve.solverPlayed, solverMove);
    app().tap(harness::TestApp::centreOf(t->moveCells[1].back()->cardImage));
    app().advance(0.5f);
    ASSERT_EQ(t->gameState, GameScene::STATE_FINISHED);
    // A game the solver had a part in adds nothing, while one finished by hand adds one to each
    // win count, to the streak and to the props, which go from 5 to 6.
    const uint64_t counted = solverMove ? 0 : 1;
    EXPECT_EQ(user->winTimes, counted);
    EXPECT_EQ(user->foreverWinTimes, counted);
    EXPECT_EQ(user->winStreak, counted);
    EXPECT_EQ(user->propNum, 5 + counted);
    drainWrites();
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneRestoreTest, DamagedUndoRecordsAreDroppedWithoutMovingCards) {
  // Records that name no card of the restored table (midGame): undoing one
  // removes it, counts the step and moves nothing.
  const char* records[] = {
      "3,2,3,9,1,0,0,0,0,0",   // back from move cell 9
      "1,0,0,4,5,0,0,3,0,0",   // the card at row 5 of the empty move cell 4
      "2,0,0,7,2,3,0,0,0,0",   // row 2 of move cell 7, which holds one card
      "4,1,1,0,0,0,3,0,0,0",   // the top of the empty down cell 3
      "5,0,0,0,0,0,9,1,0,0",   // down cell 9
      "7,1,1,0,0,0,0,0,2,0",   // the card of the empty help cell 2
      "7,1,1,0,0,0,0,0,-4,0",  // help cell -4
      "6,0,0,0,0,0,0,0,0,0",   // a kind never recorded
      "0,0,0,0,0,0,0,0,0,0",  "-7,2147483647,0,0,0,0,0,0,0,0",
  };
  const Position p = midGame();
  for (const char* record : records) {
    SCOPED_TRACE(record);
    Position damaged = p;
    damaged.operations = record;
    savedtable::writePosition(store(), damaged);
    GameScene* t = launch();
    ASSERT_EQ(t->gameState, 3);
    // The restore accepts the record although it names no card of this table; whether it can be
    // carried out is found out only when it is undone.
    ASSERT_EQ(t->operationList.size(), 1u);
    ASSERT_TRUE(app().tap(app().find("GameScene/menuRoot/menu/back")));
    app().advance(0.5f);
    EXPECT_TRUE(t->operationList.empty());
    EXPECT_EQ(t->operationStr, "");
    // Dropping the record still counts as an undo, so the steps go from 7 to 8. The record is
    // removed, which keeps the list from being stuck behind an entry that cannot be undone.
    EXPECT_EQ(t->gameSteps, p.steps + 1);
    EXPECT_FALSE(t->busy);
    for (size_t n = 0; n < 8; ++n) EXPECT_EQ(GameScene::moveCellText(t->moveCells[n]), p.move[n]) << n;
    for (size_t n = 0; n < 4; ++n) {
      EXPECT_EQ(GameScene::plainCellText(t->helpCells[n]), p.help[n]) << n;
      EXPECT_EQ(GameScene::plainCellText(t->downCells[n]), p.down[n]) << n;
    }
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneRestoreTest, ClockSinceTheLastMoveSurvivesARestart) {
  savedtable::writePosition(store(), midGame());
  GameScene* t = launch();
  ASSERT_EQ(t->gameTime, 93u);
  // Starts the clock without a move, so a later time in the store can come only from the clock
  // itself.
  t->startAddTime();
  app().advance(3.1f);
  // 93 + 3.1 seconds gives 96, since only whole seconds count.
  ASSERT_EQ(t->gameTime, 96u);
  GameScene* again = relaunch(t);
  EXPECT_EQ(again->gameTime, 96u);
  EXPECT_EQ(again->gameSteps, 7u);
  ASSERT_NE(again->timeText, nullptr);
  EXPECT_TRUE(endsWith(again->timeText->getString(), " 01:36")) << again->timeText->getString();

  // A finished game's clock writes nothing more.
  again->startAddTime();
  again->gameState = 5;
  app().advance(2.1f);
  drainWrites();
  EXPECT_EQ(store().getIntegerForKey("save_time"), 96);
}

TEST_F(GameSceneRestoreTest, NothingIsRestoredUnlessTheGameWasSavedWhilePlaying) {
  // Only a game saved in state 3 is taken up again. The position written here is sound in each
  // round, so the state alone decides.
  for (int state : {0, 1, 2, 5}) {
    savedtable::writePosition(store(), midGame());
    store().setIntegerForKey("save_game_state", state);
    GameScene* t = launch();
    // A new deal instead of the saved table.
    EXPECT_EQ(t->gameState, 2) << state;
    EXPECT_EQ(t->pokerList.size(), 52u) << state;
    // The 52 cards wait in pokerList, and no card hangs from a cell's node yet, neither one of the
    // deal nor one of the saved table.
    EXPECT_EQ(cardsOnCellNodes(t), 0u) << state;
    EXPECT_TRUE(app().log().errors().empty()) << state;
    // The new deal's deck is queued: it must land before the next round
    // writes its position.
    drainWrites();
    t->removeFromParent();
  }
}

// Each case damages one key of an otherwise sound saved game.
struct DamageCase {
  const char* name;
  const char* key;
  std::string value;
  const char* fault;  // part of the log line
};

TEST_F(GameSceneRestoreTest, DamagedSaveRestoresNothingAndKeepsTheKeys) {
  // The deck as it should be is kept so that one case can append a card that also lies in a help
  // cell. Changing a single key keeps the expected reason definite.
  const std::string rest = savedtable::restOfDeck(midGame());
  const DamageCase cases[] = {
      {"duplicate card", "save_move1", "5,2,2|4,1,2|5,2,2", "card 5,2 is held twice (save_move1 and save_move1)"},
      {"card in a cell and the deck", "card_list", rest + "|13,1",
       "card 13,1 is held twice (save_help0 and card_list)"},
      {"missing card", "save_move1", "5,2,2", "card 4,1 is missing"},
      {"no deck", "card_list", "", "is missing"},
      {"face too high", "save_move2", "14,3,2", "save_move2 entry 1 (14,3) names no card"},
      {"suit zero", "save_help0", "13,0", "save_help0 entry 1 (13,0) names no card"},
      {"empty entry", "save_move1", "5,2,2||4,1,2", "save_move1 entry 2 (0,0) names no card"},
      {"trailing separator", "save_move2", "7,3,2|", "save_move2 entry 2 (0,0) names no card"},
      {"not a number", "card_list", "x,y", "card_list entry 1 (0,0) names no card"},
      {"down-cell type in a column", "save_move1", "5,2,3|4,1,2", "card type 3"},
      {"type missing", "save_move1", "5,2|4,1,2", "card type 0"},
      {"two cards in a help cell", "save_help0", "13,1|12,2", "save_help0 holds 2 cards"},
      {"foundation out of order", "save_down0", "2,4|1,4", "cannot lie on down cell 1"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    savedtable::writePosition(store(), midGame());
    // The Queen of hearts is moved into the first help cell, not copied. Left in save_help2 as
    // well, it would be held twice, and that could be reported instead of the two cards in one
    // cell.
    if (std::string(c.name) == "two cards in a help cell") store().setStringForKey("save_help2", "");
    store().setStringForKey(c.key, c.value);
    // The new deal that replaces the damaged save writes only its deck and
    // the dealing state before its last card lands; the damaged cells stay
    // for whoever looks into the file.
    auto cellsOf = [](std::vector<std::string> keys) {
      // The positions follow the order of savedKeys(): entry 0 is the state, 21 and 22 are the two
      // decks. The later ones go first, because erasing entry 0 would shift the rest down by one.
      // A key added to savedKeys() before these means new numbers here.
      keys.erase(keys.begin() + 21, keys.begin() + 23);  // card_list, clone_list
      keys.erase(keys.begin());                          // save_game_state
      return keys;
    };
    // Taken before the launch, after the damage was written, so the comparison at the end shows
    // that the refused save was not overwritten.
    const auto before = cellsOf(savedtable::savedKeys(store()));
    app().log().clear();

    GameScene* t = launch();
    ASSERT_NE(t, nullptr);
    // The deal's first writes have to land before the store is compared, or an overwritten cell
    // could go unnoticed.
    drainWrites();
    EXPECT_EQ(t->gameState, 2);
    EXPECT_EQ(t->pokerList.size(), 52u);
    for (const auto* group : {&t->moveCells, &t->helpCells, &t->downCells}) {
      for (const auto& cell : *group) EXPECT_TRUE(cell.empty());
    }
    EXPECT_TRUE(t->operationList.empty());
    EXPECT_EQ(t->gameScore, 0u);
    EXPECT_FALSE(t->gameStarted);
    EXPECT_EQ(cardsOnCellNodes(t), 0u);
    EXPECT_FALSE(undoEnabled());
    const auto errors = app().log().errors();
    // One line in all: the load stops at a single reason. The line has to name both what is wrong
    // and the path of the store, so that the damaged save can be found.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(store().getPath()), std::string::npos) << errors[0];
    EXPECT_EQ(cellsOf(savedtable::savedKeys(store())), before);
    EXPECT_EQ(store().getIntegerForKey("save_game_state"), 2);
    t->removeFromParent();
  }
}

TEST_F(GameSceneRestoreTest, AfterADamagedSaveTheNextDealStartsCleanly) {
  UserData::getInstance()->setWinStreak(4);
  savedtable::writePosition(store(), midGame());
  store().setStringForKey("save_move1", "5,2,2");
  GameScene* t = launch();
  ASSERT_EQ(t->gameState, 2) << "the damaged save is replaced by a new deal";
  // Enough for the whole deal to land, after which the new columns replace the damaged ones in the
  // store.
  app().advance(2.0f);
  drainWrites();
  EXPECT_EQ(t->gameState, 3);
  EXPECT_EQ(UserData::getInstance()->winStreak, 4u);  // nothing was lost: nothing was restored
  EXPECT_EQ(store().getIntegerForKey("save_game_state"), 3);
  EXPECT_EQ(store().getStringForKey("save_move0"), GameScene::moveCellText(t->moveCells[0]));
}

// Cards in the cells once whatever deal is under way has landed.
size_t cardsInPlay(GameScene* t) {
  // Adds up the card vectors, not the nodes, so a column counts with its full length. A finished
  // deal has to give 52.
  size_t n = 0;
  for (const auto* group : {&t->moveCells, &t->helpCells, &t->downCells}) {
    for (const auto& cell : *group) n += cell.size();
  }
  return n;
}

// One card short of a win: the King of spades on column 1, the rest home.
Position oneCardToWin() {
  Position p;
  for (int d = 1; d <= 4; ++d) {
    // Down cell d takes suit 5 - d: cell 1 takes suit 4 and cell 4 takes suit 1. Suit 1 stops at
    // the Queen, because its King is the card still on the table, so 13 + 13 + 13 + 12 = 51 cards
    // are home.
    const int suit = 5 - d;
    std::string cell;
    for (int face = 1; face <= (suit == 1 ? 12 : 13); ++face) {
      cell += (cell.empty() ? "" : "|") + std::to_string(face) + "," + std::to_string(suit);
    }
    p.down[static_cast<size_t>(d - 1)] = cell;
  }
  p.move[0] = "13,1,2";
  p.steps = 80;
  p.score = 600;
  return p;
}

// Three ways to leave a store from which nothing can be restored: a finished game, a deal cut
// short and a damaged save. From each of them the next start has to deal a full table without
// help.
TEST_F(GameSceneRestoreTest, StartThatRestoresNothingDealsAPlayableTable) {
  enum Way { AfterAWin, QuitDuringTheFirstDeal, DamagedSave };
  struct Case {
    const char* name;
    Way way;
    float quitAfter;  // seconds into the first deal
  };
  const Case cases[] = {{"after a win", AfterAWin, 0},
                        {"quit 0.5 s into the first deal", QuitDuringTheFirstDeal, 0.5f},
                        {"quit 1.0 s into the first deal", QuitDuringTheFirstDeal, 1.0f},
                        {"quit 1.5 s into the first deal", QuitDuringTheFirstDeal, 1.5f},
                        {"damaged save", DamagedSave, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameScene* t = nullptr;
    switch (c.way) {
      case AfterAWin: {
        savedtable::writePosition(store(), oneCardToWin());
        t = launch();
        ASSERT_EQ(t->gameState, 3);
        // Sends the King of spades to down cell 4, the pile of suit 1, which completes the last
        // foundation.
        t->clickDownPoke(t->moveCells[0].back(), 4, false);
        app().advance(0.4f);
        ASSERT_EQ(t->gameState, 5);
        break;
      }
      case QuitDuringTheFirstDeal:
        // Earlier rounds have left a state in the store. Without these keys the launch begins with
        // a deal, as a first start would.
        store().removeKey("first_time");
        store().removeKey("save_game_state");
        t = launch();
        app().advance(c.quitAfter);
        // The last card lands at about 1.7 s, so at 0.5, 1.0 and 1.5 s the deal is still running
        // and the stored state is that of dealing.
        ASSERT_EQ(t->gameState, 2);
        break;
      case DamagedSave:
        savedtable::writePosition(store(), midGame());
        store().setStringForKey("save_move1", "5,2,2");
        t = launch();
        break;
    }
    t = relaunch(t);
    // The 2 is checked at once, before time passes; after the advance a restored table and a dealt
    // one would both be in state 3.
    ASSERT_EQ(t->gameState, 2) << "nothing was restored: a new deal";
    app().advance(2.5f);
    EXPECT_EQ(t->gameState, 3);
    EXPECT_EQ(cardsInPlay(t), 52u);
    drainWrites();
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneRestoreTest, StopAtAnyStepOfANewDealLeavesAPlayableTable) {
  for (const bool moved : {true, false}) {
    // A deal step every 0.03 s: two frames of 1/60 s. The last card lands
    // at about 1.7 s.
    for (int frames = 0; frames <= 110; frames += 2) {
      SCOPED_TRACE(testing::Message() << (moved ? "after moves" : "before any move") << ", stopped " << frames
                                      << " frames into the deal");
      Position p = midGame();
      // Without steps and undo records the same table is tried as one on which no move is
      // recorded, since replacing a started game records a loss as well.
      if (!moved) {
        p.steps = 0;
        p.operations = "";
      }
      savedtable::writePosition(store(), p);
      GameScene* t = launch();
      ASSERT_EQ(t->gameState, 3);
      // Clears what the first launch logged, so an error found later comes from the new deal or
      // from the restart after it.
      app().log().clear();
      // Deals over the restored table, so the store goes from one sound position to the next while
      // the scene may be stopped in between. The 56 stopping points run from 0 to 110 frames, or
      // 1.83 s, a little past the end of the deal.
      t->start();
      app().frames(frames);
      t = relaunch(t);
      // A save the restore refuses would be named here.
      EXPECT_TRUE(app().log().errors().empty()) << app().log().errors().front();
      app().advance(2.5f);
      EXPECT_EQ(t->gameState, 3);
      EXPECT_EQ(cardsInPlay(t), 52u);
      drainWrites();
      t->removeFromParent();
      app().frames(1);
      // Stops at the first stopping point that fails; the other rounds of the 112 would probably
      // only repeat the message.
      if (HasFailure()) return;
    }
  }
}

TEST_F(GameSceneRestoreTest, NegativeSavedCountsShowAsZero) {
  savedtable::writePosition(store(), midGame());
  // The counters are unsigned in the scene, so a negative number taken over as it stands would
  // turn into a huge one. Both are shown as 0 with a warning each, while the time, which was not
  // damaged, stays at 93.
  store().setIntegerForKey("save_step", -1);
  store().setIntegerForKey("save_score", -20);
  app().log().clear();
  GameScene* t = launch();
  ASSERT_EQ(t->gameState, 3);
  EXPECT_EQ(t->gameSteps, 0u);
  EXPECT_EQ(t->gameScore, 0u);
  EXPECT_EQ(t->gameTime, 93u);
  EXPECT_EQ(t->stepText->getString(), "Moves 0");
  EXPECT_EQ(t->scoreText->getString(), "Score 0");
  EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 2u);
  EXPECT_TRUE(app().log().contains("save_step"));
  EXPECT_TRUE(app().log().contains("save_score"));
}

TEST_F(GameSceneRestoreTest, UnusableDealDeckCostsTheReplayNotTheGame) {
  // None of these texts gives 52 different cards: there is no card, one card, one card twice, and
  // an entry that names no card. The deal's deck is needed only for a replay, so the game itself
  // is restored and the deck is left empty.
  for (const char* deck : {"", "1,1", "1,1|1,1", "0,0"}) {
    SCOPED_TRACE(deck);
    savedtable::writePosition(store(), midGame());
    store().setStringForKey("clone_list", deck);
    app().log().clear();
    GameScene* t = launch();
    EXPECT_EQ(t->gameState, 3);
    EXPECT_TRUE(t->cloneList.empty());
    EXPECT_EQ(t->cloneListStr, "");
    EXPECT_TRUE(app().log().errors().empty());
    EXPECT_EQ(app().log().count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(app().log().contains("clone_list"));
    t->replay();  // nothing to replay: a fresh shuffle
    EXPECT_EQ(t->cloneList.size(), 52u);
    // The shuffle's writes are queued; the next round's position must not
    // be overwritten by them.
    drainWrites();
    t->removeFromParent();
  }
}

// A game is lost when it is replaced after it was started. The streak of 3 then falls to 0 and the
// game's 45 points are added to the total: 100 + 45 = 145. A deal without a move is replaced with
// no effect on either.
TEST_F(GameSceneRestoreTest, ReplacingAStartedRestoredGameRecordsTheLoss) {
  UserData* user = UserData::getInstance();
  struct LossCase {
    const char* name;
    Position p;
    bool lost;
  };
  Position uncounted = midGame();
  // The undo records stay, so this game still counts as started although its step count says 0.
  uncounted.steps = 0;
  const LossCase cases[] = {
      {"seven steps in", midGame(), true},
      {"moves recorded, no step counted", uncounted, true},
      {"the deal as it was laid", savedtable::dealtFrom(GameScene::newDeck()), false},
  };
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    user->setWinStreak(3);
    user->setTotalScore(100);
    const Position& p = c.p;
    savedtable::writePosition(store(), p);
    GameScene* t = launch();
    ASSERT_EQ(t->gameState, 3);
    EXPECT_EQ(t->gameStarted, c.lost);
    t->start();
    drainWrites();
    EXPECT_EQ(user->winStreak, c.lost ? 0u : 3u);
    EXPECT_EQ(user->totalScore, c.lost ? 145u : 100u);
    t->removeFromParent();
  }
}

// The step count alone cannot tell whether a game was played, as it may be damaged. Recorded
// moves, moves waiting to be redone and cards that no longer lie as dealt each have to be enough
// by themselves.
TEST_F(GameSceneRestoreTest, CardsMovedOrMovesUndoneMakeAGameUnderWayWhateverItsStepCount) {
  UserData* user = UserData::getInstance();
  const Position dealt = savedtable::dealtFrom(GameScene::newDeck());
  Position moved = midGame();
  moved.operations = "";
  // The deal's 3 of clubs parked and taken back: only the redo list knows.
  Position undone = dealt;
  undone.redo = "7,2,7,0,0,0,0,0,1,0,0";
  struct Case {
    const char* name;
    Position p;
    int savedSteps;
    bool underWay;
  };
  const Case cases[] = {
      {"moves recorded, the count damaged", midGame(), -1, true},
      {"cards moved, no record, no count", moved, 0, true},
      {"a move undone, no count", undone, 0, true},
      {"the deal as it was laid", dealt, 0, false},
      {"the deal, the count damaged", dealt, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user->setGameTimes(1);
    savedtable::writePosition(store(), c.p);
    // Written after the position, so that it replaces the step count writePosition() stored from
    // the case's own position.
    store().setIntegerForKey("save_step", c.savedSteps);
    GameScene* t = launch();
    ASSERT_EQ(t->gameState, 3);
    EXPECT_EQ(t->gameSteps, 0u);
    EXPECT_EQ(t->gameStarted, c.underWay);
    // The player's next move: the top card of column 2, tapped.
    ASSERT_FALSE(t->moveCells[1].empty());
    app().tap(harness::TestApp::centreOf(t->moveCells[1].back()->cardImage));
    app().advance(0.5f);
    // At least one and not exactly one, because an automatic collection may follow the tap and
    // count steps of its own.
    EXPECT_GE(t->gameSteps, 1u) << "the tap made no move";
    // The first move of a game adds one to the games played, unless the game was already under way
    // when it was saved; hence 1 or 2.
    EXPECT_EQ(user->gameTimes, c.underWay ? 1u : 2u);
    drainWrites();
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneRestoreTest, RestoredGameIsCountedAsPlayedOnce) {
  UserData* user = UserData::getInstance();
  user->setGameTimes(10);
  savedtable::writePosition(store(), midGame());
  GameScene* t = launch();
  // Every restart of a game under way, and its first move after each.
  for (int restart = 0; restart < 3; ++restart) {
    // Starting the clock is where a game is counted as played. The restored game was counted
    // before it was saved, so the number stays at 10 through all three restarts.
    t->startAddTime();
    EXPECT_TRUE(t->clockRunning);
    EXPECT_EQ(user->gameTimes, 10u) << restart;
    t = relaunch(t);
  }
  // A game restored before its first move is counted at that move.
  savedtable::writePosition(store(), savedtable::dealtFrom(GameScene::newDeck()));
  t = relaunch(t);
  t->startAddTime();
  // The freshly dealt table had no move before it was saved, so this one start of the clock counts
  // it: 10 becomes 11.
  EXPECT_EQ(user->gameTimes, 11u);
}

// Blanks and one sign may come first, then digits are read up to the first other character;
// without a digit the result is 0. Numbers beyond the 32-bit range stop at its limits, 2147483648
// becoming 2147483647, whereas atoi leaves the result of such a text undefined.
TEST(GameSceneSavedText, NumbersReadLikeAtoiButSaturate) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12", 12},
      {"  -7x", -7},
      {"+5", 5},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {" \t\n3", 3},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"1 2", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(savedgame::number(text), value) << '"' << text << '"';
}

// An empty text has no entries at all, while any other has one more than it has bars. An empty
// field reads as 0, so "5|" yields a second entry of {0}. That is what lets the restore notice a
// trailing separator: the extra entry names no card.
TEST(GameSceneSavedText, TextsSplitIntoEntriesOfFields) {
  using Entries = std::vector<std::vector<int32_t>>;
  const std::pair<const char*, Entries> cases[] = {
      {"", {}},
      {"1,2", {{1, 2}}},
      {"1,2|3,4,2", {{1, 2}, {3, 4, 2}}},
      {"1,,2", {{1, 0, 2}}},
      {"|", {{0}, {0}}},
      {"5|", {{5}, {0}}},
      {",", {{0, 0}}},
      {"4,3,7,0,0,0,2,0,0,10", {{4, 3, 7, 0, 0, 0, 2, 0, 0, 10}}},
  };
  for (const auto& [text, entries] : cases) EXPECT_EQ(savedgame::splitText(text), entries) << '"' << text << '"';
}

// --- fuzzing -------------------------------------------------------------------

const std::vector<std::string> kStringKeys = {"save_down0", "save_down1", "save_down2", "save_down3", "save_help0",
                                              "save_help1", "save_help2", "save_help3", "save_move0", "save_move1",
                                              "save_move2", "save_move3", "save_move4", "save_move5", "save_move6",
                                              "save_move7", "card_list",  "clone_list", "oprate_step"};

// Damages saved texts the ways a store can be damaged: characters changed,
// lost or added, entries doubled, moved or swapped between keys, texts cut,
// huge or foreign numbers, random garbage.
class Mutator {
 public:
  // The seed is fixed by the caller, so a failing mutation number comes up again on the next run.
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  // Makes one to three changes, each on a text picked anew, so the same text can be hit twice. The
  // whole list goes along because one kind of damage moves an entry into another text.
  void mutate(std::vector<std::string>& texts) {
    const int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) mutateOnce(texts[static_cast<size_t>(pick(static_cast<int>(texts.size())))], texts);
  }

 private:
  // Gives 0 to n - 1, so n has to be at least 1; callers check for an empty text or pass size + 1.
  // The standard fixes the numbers of mt19937 but not how the distribution uses them, so another
  // standard library may produce other mutations.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  char anyChar() {
    // Mixes digits with the separators, signs and blanks the parser treats specially, plus one
    // letter it cannot read.
    static const std::string chars = "0123456789,|-+ x\t";
    return chars[static_cast<size_t>(pick(static_cast<int>(chars.size())))];
  }
  // Cuts at the bars and keeps empty pieces, so join() gives back the same text: "a||b" becomes
  // three entries and "a||b" again. An empty text gives no entries.
  static std::vector<std::string> entries(const std::string& t) {
    std::vector<std::string> out;
    if (t.empty()) return out;
    size_t start = 0;
    // The search runs in the loop's condition, which sets bar before the body and the step use it.
    // What follows the last bar is added after the loop.
    for (size_t bar; (bar = t.find('|', start)) != std::string::npos; start = bar + 1)
      out.push_back(t.substr(start, bar - start));
    out.push_back(t.substr(start));
    return out;
  }
  static std::string join(const std::vector<std::string>& e) {
    std::string t;
    for (size_t i = 0; i < e.size(); ++i) t += (i ? "|" : "") + e[i];
    return t;
  }
  // The text t is itself an element of all, which is why moving an entry has to check that it did
  // not pick the same text as its target.
  void mutateOnce(std::string& t, std::vector<std::string>& all) {
    switch (pick(9)) {
      case 0:
        if (!t.empty()) t.erase(static_cast<size_t>(pick(static_cast<int>(t.size()))), 1);
        break;
      case 1:
        // One position more than there are characters, so the new one can also go at the end, and
        // an empty text can be added to.
        t.insert(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)), 1, anyChar());
        break;
      case 2:
        if (!t.empty()) t[static_cast<size_t>(pick(static_cast<int>(t.size())))] = anyChar();
        break;
      case 3: {  // an entry doubled
        auto e = entries(t);
        // Adding a copy of one of the vector's own elements is allowed even if the vector has to
        // grow, so no temporary is needed.
        if (!e.empty()) e.push_back(e[static_cast<size_t>(pick(static_cast<int>(e.size())))]);
        t = join(e);
        break;
      }
      case 4: {  // an entry moved to another key
        auto from = entries(t);
        if (from.empty()) break;
        const size_t i = static_cast<size_t>(pick(static_cast<int>(from.size())));
        std::string& other = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
        // With the same text on both sides the second assignment would overwrite the first, and
        // the entry would be doubled instead of moved.
        if (&other == &t) break;
        auto to = entries(other);
        to.push_back(from[i]);
        from.erase(from.begin() + static_cast<long>(i));
        t = join(from);
        other = join(to);
        break;
      }
      case 5: {  // two entries swapped
        auto e = entries(t);
        // The last entry may be picked as its own partner, and then the text stays as it was.
        if (e.size() >= 2) std::swap(e[static_cast<size_t>(pick(static_cast<int>(e.size())))], e.back());
        t = join(e);
        break;
      }
      case 6:
        t.resize(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)));
        break;
      case 7:
        // One number lies far above the 32-bit range, the other is its lower limit. Put in the
        // middle of a text they merge with the digits around them, which makes further unusual
        // numbers.
        t.insert(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)), pick(2) ? "99999999999999" : "-2147483648");
        break;
      default: {
        std::string g;
        // Up to 39 characters; a length of 0 empties the text, which is the damage of a lost
        // value.
        const int n = pick(40);
        for (int i = 0; i < n; ++i) g += anyChar();
        t = g;
        break;
      }
    }
  }
  std::mt19937 rng_;
};

// Reads the values in the order of kStringKeys. writeTexts() relies on the same order and needs
// one text per key, so the two belong together.
std::vector<std::string> textsOf(const engine::SettingsStore& s) {
  std::vector<std::string> v;
  for (const std::string& key : kStringKeys) v.push_back(s.getStringForKey(key));
  return v;
}

void writeTexts(engine::SettingsStore& s, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < kStringKeys.size(); ++i) s.setStringForKey(kStringKeys[i], texts[i]);
}

// What a restore may accept: 52 real cards, each once, legal foundations,
// help cells of one card, columns face down or face up.
void expectSoundTable(const SavedGame& g) {
  // The set keeps different cards and total counts all of them. With every card in range and both
  // numbers at 52, no card is held twice and none is missing.
  std::set<std::pair<int, int>> seen;
  size_t total = 0;
  auto see = [&](int32_t face, int32_t suit) {
    EXPECT_TRUE(face >= 1 && face <= 13 && suit >= 1 && suit <= 4) << face << "," << suit;
    seen.insert({face, suit});
    ++total;
  };
  // These are ASSERTs because the loops below index four and eight cells; a wrong size leaves the
  // function before they do.
  ASSERT_EQ(g.down.size(), 4u);
  ASSERT_EQ(g.help.size(), 4u);
  ASSERT_EQ(g.move.size(), 8u);
  for (size_t n = 0; n < 4; ++n) {
    for (size_t i = 0; i < g.down[n].size(); ++i) {
      // With n counted from 0, pile 0 takes suit 4 and pile 3 takes suit 1, and the faces run up
      // from the Ace without a gap.
      EXPECT_EQ(g.down[n][i].suit, static_cast<int32_t>(4 - n));
      EXPECT_EQ(g.down[n][i].face, static_cast<int32_t>(i + 1));
      see(g.down[n][i].face, g.down[n][i].suit);
    }
    EXPECT_LE(g.help[n].size(), 1u);
    for (const auto& c : g.help[n]) see(c.face, c.suit);
  }
  for (const auto& column : g.move) {
    for (const auto& c : column) {
      EXPECT_TRUE(c.type == 1 || c.type == 2) << c.type;
      see(c.face, c.suit);
    }
  }
  for (const auto& c : g.cardList) see(c.face, c.suit);
  EXPECT_EQ(total, 52u);
  EXPECT_EQ(seen.size(), 52u);
  // The deal's deck may be lost without costing the game, but a part of it must not be accepted.
  EXPECT_TRUE(g.cloneList.empty() || g.cloneList.size() == 52u);
}

TEST(GameSceneRestoreFuzz, MutatedSavedTextsAreRejectedOrSound) {
  auto store = engine::SettingsStore::openInMemory();
  savedtable::writePosition(*store, midGame());
  const auto original = textsOf(*store);
  SavedGame game;
  std::string fault;
  // The undamaged texts have to load, or the rejections counted below would say nothing about the
  // damage.
  ASSERT_TRUE(SavedGame::load(*store, game, fault)) << fault;

  Mutator mutator(20261223);
  int accepted = 0;
  int rejected = 0;
  for (int i = 0; i < 4000; ++i) {
    // Each round starts from the sound texts, so damage does not pile up over the rounds until
    // everything is refused.
    auto texts = original;
    mutator.mutate(texts);
    writeTexts(*store, texts);
    if (SavedGame::load(*store, game, fault)) {
      ++accepted;
      // The same fault and game objects serve all rounds, so a reason left over from an earlier
      // rejection would show up here.
      EXPECT_TRUE(fault.empty());
      expectSoundTable(game);
    } else {
      ++rejected;
      EXPECT_FALSE(fault.empty()) << "rejected without a reason";
    }
    // Stops at the first failure and names the round; with the fixed seed that number is enough to
    // find the mutation again.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "mutation " << i;
      break;
    }
  }
  // Both outcomes must be exercised, or the fuzzing proves little.
  EXPECT_GT(accepted, 100);
  // Some mutations must get through as well, for example those that hit only clone_list, which
  // costs the replay and not the game.
  EXPECT_GT(rejected, 1000);
}

TEST(GameSceneRestoreFuzz, RandomTextsNeverRestore) {
  auto store = engine::SettingsStore::openInMemory();
  // Stores the state of a game in play, so a refusal has to come from the texts and not from the
  // state.
  store->setIntegerForKey("save_game_state", 3);
  std::mt19937 rng(7);
  const std::string alphabet = "0123456789,|-";
  SavedGame game;
  std::string fault;
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < kStringKeys.size(); ++k) {
      std::string t;
      const int n = std::uniform_int_distribution<int>(0, 30)(rng);
      for (int c = 0; c < n; ++c) t += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
      texts.push_back(t);
    }
    writeTexts(*store, texts);
    // Fewer than 52 cards fit in these texts.
    EXPECT_FALSE(SavedGame::load(*store, game, fault));
    EXPECT_FALSE(fault.empty());
  }
}

// Takes the damaged texts through the whole scene, not just the loader. Whatever the damage, the
// scene may end up with a complete table or with a new deal and nothing on the cells, but not with
// something in between.
TEST_F(GameSceneRestoreTest, MutatedSavesRestoreWholeTablesOrNothing) {
  savedtable::writePosition(store(), midGame());
  const auto original = textsOf(store());
  Mutator mutator(99);
  int restored = 0;
  for (int i = 0; i < 150; ++i) {
    auto texts = original;
    mutator.mutate(texts);
    writeTexts(store(), texts);
    // A refused save before this one was replaced by a deal, which stored
    // the dealing state.
    store().setIntegerForKey("save_game_state", 3);
    GameScene* t = launch();
    ASSERT_NE(t, nullptr);
    if (t->gameState == 3) {
      ++restored;
      // Cards in the remaining deck count too: together with columns, help cells and down cells
      // they have to make 52.
      size_t cards = t->cardList.size();
      for (int n = 1; n <= 8; ++n) {
        const auto& column = t->moveCells[static_cast<size_t>(n - 1)];
        cards += column.size();
        for (size_t r = 0; r < column.size(); ++r) {
          EXPECT_EQ(column[r]->row, r + 1);
          EXPECT_EQ(column[r]->getParent(), r == 0 ? GameScene::cellNode(t->moveNode, n) : column[r - 1]);
        }
      }
      for (const auto* group : {&t->helpCells, &t->downCells}) {
        for (const auto& cell : *group) cards += cell.size();
      }
      EXPECT_EQ(cards, 52u) << "mutation " << i;
    } else {
      EXPECT_EQ(t->gameState, 2) << "a refused save is replaced by a new deal";
      EXPECT_EQ(cardsOnCellNodes(t), 0u);
    }
    // A refused save starts a deal whose deck and state are queued. They have to land now, or they
    // would overwrite the texts of the next round.
    drainWrites();
    t->removeFromParent();
    app().frames(1);
  }
  // Makes sure that the branch for restored tables was really taken, so the checks on whole tables
  // were not passed over.
  EXPECT_GT(restored, 5);
}

}  // namespace
