/*
 * Plays a laid-out table through simulated taps and frame-by-frame stepping, then checks which
 * cards fly up to the down cells by themselves and what a win leaves behind. Most tests lay a
 * position, tap one card to set things going and let a known number of frames or seconds pass
 * before looking at the table. The win tests build on the fixture of the collection tests: they
 * start with 51 cards up, send the last King after them, and compare the player's records, the
 * undo state and the tips with a table of cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/ScoreTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using scoretest::kFlight;
using tabletest::tableOf;

constexpr int kFramesPerFlight = 18;  // 0.3 s at 60 frames a second

class GameSceneAutoCollectTest : public scoretest::ScoreTableTest {
 protected:
  // The cards reaching the down cells, in order, while `frames` frames run,
  // with the frame each arrived in.
  struct Arrival {
    int face, suit, frame;
  };
  // Call it with the down cells empty: cards already lying there would be reported as arrivals at
  // the first change. Frames count from 1, the first step after the call. Only the top of each
  // cell is looked at, so two cards landing on one cell in the same frame would show as one.
  std::vector<Arrival> arrivals(int frames) {
    std::vector<Arrival> seen;
    size_t count = downCount();
    for (int f = 1; f <= frames; ++f) {
      app().step(harness::TestApp::kFrame);
      // The total is only a trigger. Once it changes, the cells are searched for the card that
      // caused it, and `seen` keeps the unchanged tops of the other cells from being listed again.
      if (downCount() == count) continue;
      count = downCount();
      for (const auto& cell : table_->downCells) {
        if (!cell.empty() && cell.back()->getParent() != nullptr && isNew(cell.back(), seen)) {
          seen.push_back({cell.back()->face, cell.back()->suit, f});
        }
      }
    }
    return seen;
  }
  size_t downCount() const {
    size_t n = 0;
    for (const auto& cell : table_->downCells) n += cell.size();
    return n;
  }
  // Face and suit are enough to tell cards apart because a single deck is in play.
  static bool isNew(const Poker* c, const std::vector<Arrival>& seen) {
    for (const Arrival& a : seen) {
      if (a.face == c->face && a.suit == c->suit) return false;
    }
    return true;
  }
  // Gives "face/suit", so the Ace of hearts reads "1/2". The suits are 1 spades, 2 hearts, 3 clubs
  // and 4 diamonds.
  static std::vector<std::string> names(const std::vector<Arrival>& list) {
    std::vector<std::string> out;
    for (const Arrival& a : list) out.push_back(std::to_string(a.face) + "/" + std::to_string(a.suit));
    return out;
  }
};

TEST(GameSceneDownIndex, SuitGoesToFiveMinusSuit) {
  // Diamonds (4) go to cell 1 and spades (1) to cell 4. A suit outside 1 to 4 gives 0, which is no
  // cell.
  const std::pair<int, int> cases[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}, {0, 0}, {5, 0}, {-1, 0}};
  for (const auto& [suit, down] : cases) EXPECT_EQ(GameScene::getDownIndex(suit), down) << suit;
}

TEST_F(GameSceneAutoCollectTest, UncoveredAceAndEveryCardThatFitsFlyUpOneByOne) {
  // The 9 of clubs moves onto the 10 of hearts and bares the Ace, after which the 2 and the 3 fit
  // in turn. Those four moves are the four steps.
  lay(tableOf({"Ah 9c", "10h", "2h", "3h", "5h", nullptr, nullptr, "Kd"}));
  tapCard(card(9, 3));
  // Four flights take 72 frames; the window of 108 leaves time for a wrong fifth card to show
  // itself.
  const auto seen = arrivals(6 * kFramesPerFlight);
  EXPECT_EQ(names(seen), (std::vector<std::string>{"1/2", "2/2", "3/2"}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0].frame, 2 * kFramesPerFlight, 1) << "the tapped card's flight, then the Ace's";
  EXPECT_NEAR(seen[1].frame - seen[0].frame, kFramesPerFlight, 1);
  EXPECT_NEAR(seen[2].frame - seen[1].frame, kFramesPerFlight, 1);
  EXPECT_EQ(table_->gameScore, 40u);
  EXPECT_EQ(table_->gameSteps, 4u);
  // The last number of each record is what the move scored: 0 + 10 + 15 + 15 makes the 40 above.
  EXPECT_EQ(table_->operationStr, "3,1,2,2,2,0,0,0,0,0|4,1,1,0,0,0,3,0,0,10|4,3,1,0,0,0,3,0,0,15|4,4,1,0,0,0,3,0,0,15");
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(table_->getFrountPoke(5), card(5, 2)) << "the 5 does not fit while the 4 is out";
}

TEST_F(GameSceneAutoCollectTest, SwitchedOffOnlyThePlayerSendsCardsUp) {
  user()->setAutoCompeleteSwitch(false);
  lay(tableOf({"Ah 9c", "10h", "2h", nullptr, nullptr, nullptr, nullptr, "Kd"}));
  tapAndLand(9, 3);
  // One second is longer than three flights, so an automatic move would have landed by now.
  app().advance(1.0f);
  EXPECT_EQ(downCount(), 0u);
  EXPECT_EQ(table_->getFrountPoke(1), card(1, 2));
  tapAndLand(1, 2);
  app().advance(1.0f);
  EXPECT_EQ(downCount(), 1u) << "the 2 that now fits stays";
}

TEST_F(GameSceneAutoCollectTest, MoveCellsComeBeforeHelpCellsLowestFirst) {
  struct Case {
    const char* name;
    std::array<const char*, 8> move;
    std::array<const char*, 4> help;
    std::vector<std::string> order;
  };
  // In each case the 5 of clubs goes onto the 6 of hearts, which only sets the collection going.
  // In the last case the 2 of spades has to wait for its Ace, although columns come before help
  // cells.
  const Case cases[] = {
      {"column 6 before help cell 1",
       {"5c", "6h", nullptr, nullptr, nullptr, "As", nullptr, "Kd"},
       {"Ah"},
       {"1/1", "1/2"}},
      {"column 3 before column 6", {"5c", "6h", "Ad", nullptr, nullptr, "As", nullptr, "Kd"}, {}, {"1/4", "1/1"}},
      {"an Ace in a help cell before the 2 on a column",
       {"5c", "6h", nullptr, "2s", nullptr, nullptr, nullptr, "Kd"},
       {"", "As"},
       {"1/1", "2/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf(c.move, c.help));
    tapCard(card(5, 3));
    EXPECT_EQ(names(arrivals(5 * kFramesPerFlight)), c.order);
  }
}

class GameSceneWinTest : public GameSceneAutoCollectTest {
 protected:
  // Everything up but the King of spades, alone in column 1.
  // A win opens the win dialog over the table; the next round closes it
  // first, as a player would.
  void layLastCard() {
    if (engine::Node* win = scene()->getChildByName("GameWin")) win->removeFromParent();
    lay(tableOf({"Ks"}, {},
                {"Ad 2d 3d 4d 5d 6d 7d 8d 9d 10d Jd Qd Kd", "Ac 2c 3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc",
                 "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh Kh", "As 2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs"}));
  }
};

TEST_F(GameSceneWinTest, LastCardUpWinsAndKeepsTheRecords) {
  struct Case {
    const char* name;
    uint64_t bestStep, stepsBefore, bestStepAfter;
    uint64_t bestTime, time, bestTimeAfter;
    uint64_t bestScore, scoreBefore, bestScoreAfter;
  };
  // A best of 0 means no record yet, so the first win takes 120 steps although 120 is more than 0.
  // In the last case the score stands at 500, below the best of 505, and beats it only because the
  // King's 10 points are added before the comparison.
  const Case cases[] = {
      {"first win", 0, 119, 120, 0, 300, 300, 0, 500, 510},
      {"worse than the bests", 120, 129, 120, 200, 300, 200, 900, 500, 900},
      {"better than the bests", 150, 129, 130, 400, 300, 300, 505, 500, 510},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserData* u = user();
    u->setBestStep(c.bestStep);
    u->setBestTime(c.bestTime);
    u->setBestScore(c.bestScore);
    u->setTodayBestScore(0);
    u->setTotalScore(1000);
    u->setWinTimes(4);
    u->setWinStreak(2);
    u->setBestWinStreak(2);
    u->setForeverWinTimes(7);
    u->setRefreshWinTimes(0);
    u->setPropNum(5);
    layLastCard();
    // A win ends in state 5, so every case is put back to 3 before its tap.
    table_->gameState = 3;
    table_->gameSteps = c.stepsBefore;
    table_->gameTime = c.time;
    table_->gameScore = c.scoreBefore;
    table_->combo = 0;
    // Puts something in the undo list, so that finding it empty after the win proves that the win
    // cleared it.
    table_->addOperation(GameScene::MOVE_TO_HELP, 1, 1, 0, 0, 0, 0, 0, 1, 0);
    --table_->gameSteps;  // the record stands for an earlier move, already counted

    tapAndLand(13, 1);
    ASSERT_EQ(table_->gameState, 5);
    EXPECT_TRUE(table_->canWin());
    EXPECT_FALSE(table_->clockRunning);
    EXPECT_FALSE(table_->isScheduled(GameScene::kClockKey));
    EXPECT_EQ(app().sounds().effectCount("sound/Win.mp3"), 1u);
    EXPECT_EQ(table_->gameSteps, c.stepsBefore + 1);
    EXPECT_EQ(u->bestStep, c.bestStepAfter);
    EXPECT_EQ(u->bestTime, c.bestTimeAfter);
    EXPECT_EQ(u->bestScore, c.bestScoreAfter);
    EXPECT_EQ(u->todayBestScore, c.scoreBefore + 10);
    EXPECT_EQ(u->totalScore, 1000 + c.scoreBefore + 10);
    EXPECT_EQ(u->winTimes, 5u);
    EXPECT_EQ(u->winStreak, 3u);
    EXPECT_EQ(u->bestWinStreak, 3u);
    EXPECT_EQ(u->foreverWinTimes, 8u);
    EXPECT_EQ(u->refreshWinTimes, 0u);
    EXPECT_EQ(u->propNum, 6u);
    EXPECT_TRUE(table_->operationList.empty());
    EXPECT_EQ(table_->operationStr, "");
    EXPECT_FALSE(undoButton()->isTouchEnabled());
    // The stored state is read back only after the pending writes have been drained.
    drainWrites();
    EXPECT_EQ(store().getIntegerForKey("save_game_state", 0), 5);
    // Forgets the win sound, so that the next case can again expect exactly one.
    app().sounds().clearRecord();
  }
}

TEST_F(GameSceneWinTest, WonTableTakesNoMoreUndoOrCardTouches) {
  layLastCard();
  tapAndLand(13, 1);
  ASSERT_EQ(table_->gameState, 5);
  const uint64_t steps = table_->gameSteps;
  tapUndo();
  EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 0u);
  EXPECT_EQ(table_->gameSteps, steps);
  // Cell 4 holds the spades: the twelve laid there and the King, which the undo did not take back.
  EXPECT_EQ(table_->downCells[3].size(), 13u);
}

TEST_F(GameSceneWinTest, PropRewardStopsAtTheCeiling) {
  struct Case {
    const char* name;
    uint64_t props, propsAfter;
    std::vector<std::string> tipsAtOnce, tipsLater;
  };
  // From 99999998 the win still adds a prop and says so, and the notice that they are full follows
  // about 3 s later. At 99999999 nothing is added, and that notice comes at once and alone.
  const Case cases[] = {
      {"plenty of room", 5, 6, {"You won a prop"}, {"You won a prop"}},
      {"reaching the ceiling", 99999998, 99999999, {"You won a prop"}, {"You won a prop", "Props are full"}},
      {"at the ceiling", 99999999, 99999999, {"Props are full"}, {"Props are full"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Finishes off the tips of the case before, so that only this win's tips are compared. The
    // loop runs over a copy because the list may shrink as the tips go.
    for (engine::Node* node : std::vector<engine::Node*>(table_->tipsNodes)) table_->tipsMoveCallFun(node);
    user()->setPropNum(c.props);
    layLastCard();
    table_->gameState = 3;
    tapAndLand(13, 1);
    ASSERT_EQ(table_->gameState, 5);
    EXPECT_EQ(user()->propNum, c.propsAfter);
    EXPECT_EQ(tips(), c.tipsAtOnce);
    app().advance(2.8f);
    EXPECT_EQ(tips(), c.tipsAtOnce) << "nothing more before 3 s";
    // 3.05 s after the landing: the first tip (3.1 s in all) is still up.
    app().advance(0.2f);
    EXPECT_EQ(tips(), c.tipsLater);
  }
}

}  // namespace
