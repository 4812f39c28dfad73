#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"
#include "game/table/ScoreTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using fixeddeal::deckFor;
using fixeddeal::kDealt;
using fixeddeal::points;

class WinEndToEndTest : public tabletest::TableTest {
 protected:
  WinEndToEndTest() {
    tabletest::writeMoveAssets(dir_);
    scoretest::writeScoreAssets(dir_);
  }

  void SetUp() override {
    tabletest::TableTest::SetUp();
    table_ = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(table_, nullptr);
    scene()->addChild(table_);
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, 3);
    // The test's deck: a replay deals the kept order again.
    table_->cloneList = deckFor(kDealt);
    ASSERT_EQ(table_->cloneList.size(), 52u);
    table_->cloneListStr = GameScene::cardInfoListText(table_->cloneList);
    table_->replay();
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, 3);
  }

  // What the automation state reports of a cell: the cards bottom first.
  std::string column(int n) const {
    std::string text;
    for (const Poker* c : table_->moveCells[static_cast<size_t>(n - 1)]) {
      text += (text.empty() ? "" : " ") + std::to_string(c->face) + "/" + std::to_string(c->suit);
    }
    return text;
  }
  Poker* top(int n) const { return table_->getFrountPoke(static_cast<unsigned long>(n)); }
  size_t collected() const {
    size_t n = 0;
    for (const auto& cell : table_->downCells) n += cell.size();
    return n;
  }
  // Frames until the table is still: no card flying and nothing left that
  // fits a down cell while the switch is on.
  void settle() {
    for (int f = 0; f < 60 * 30 && (table_->busy || table_->getCanDownPoke() != nullptr); ++f) {
      app().step(harness::TestApp::kFrame);
    }
    app().advance(0.1f);
  }

  GameScene* table_ = nullptr;
};

TEST_F(WinEndToEndTest, FixedDealIsWonByATapAndADrag) {
  UserData* user = UserData::getInstance();
  ASSERT_TRUE(user->autoCompeleteSwitch);
  const uint64_t games = user->gameTimes;
  const uint64_t props = user->propNum;
  ASSERT_EQ(top(2)->face, 13);
  ASSERT_EQ(top(2)->suit, 4);
  EXPECT_EQ(column(5), "13/1 12/1 11/1 10/1 8/1 9/1");

  // The King fits nowhere on the table: a tap sends it to help cell 1, and
  // the collection then runs as far as it can.
  app().tap(harness::TestApp::centreOf(top(2)->cardImage));
  settle();
  ASSERT_EQ(table_->helpCells[0].size(), 0u) << "the King went up in the end";
  ASSERT_EQ(collected(), 46u);
  EXPECT_EQ(column(5), "13/1 12/1 11/1 10/1 8/1 9/1");
  EXPECT_EQ(table_->gameState, 3);
  int chain = 46;
  uint64_t expectedScore = 0;
  for (int c = 1; c <= chain; ++c) expectedScore += static_cast<uint64_t>(points(c));
  EXPECT_EQ(table_->gameScore, expectedScore);
  EXPECT_EQ(table_->gameSteps, 1u + 46u);

  // The 9 of spades dragged onto the empty column 1 frees the 8 below it.
  Poker* nine = top(5);
  const engine::Vec2 from = harness::TestApp::centreOf(nine->cardImage);
  const engine::Vec2 to = harness::TestApp::centreOf(GameScene::cellNode(table_->moveNode, 1));
  app().drag(from, to - engine::Vec2(0, Poker::DRAG_LIFT));
  settle();

  ASSERT_EQ(table_->gameState, 5);
  EXPECT_EQ(collected(), 52u);
  EXPECT_TRUE(table_->canWin());
  chain = 6;
  for (int c = 1; c <= chain; ++c) expectedScore += static_cast<uint64_t>(points(c));
  const uint64_t steps = 1 + 46 + 1 + 6;
  EXPECT_EQ(table_->gameScore, expectedScore);
  EXPECT_EQ(table_->gameSteps, steps);
  EXPECT_EQ(table_->scoreText->getString(), "Score " + std::to_string(expectedScore));
  EXPECT_EQ(table_->stepText->getString(), "Moves " + std::to_string(steps));
  // 52 collection flights of 0.3 s after the clock started.
  EXPECT_GE(table_->gameTime, 15u);
  EXPECT_EQ(table_->timeText->getString(), "Time" + GameScene::formatGameTime(table_->gameTime));
  EXPECT_FALSE(table_->clockRunning);

  EXPECT_EQ(user->gameTimes, games + 1);
  EXPECT_EQ(user->winTimes, 1u);
  EXPECT_EQ(user->winStreak, 1u);
  EXPECT_EQ(user->bestWinStreak, 1u);
  EXPECT_EQ(user->foreverWinTimes, 1u);
  EXPECT_EQ(user->bestStep, steps);
  EXPECT_EQ(user->bestScore, expectedScore);
  EXPECT_EQ(user->todayBestScore, expectedScore);
  EXPECT_EQ(user->totalScore, expectedScore);
  EXPECT_EQ(user->bestTime, table_->gameTime);
  EXPECT_EQ(user->propNum, props + 1);
  EXPECT_EQ(app().sounds().effectCount("sound/Win.mp3"), 1u);
  EXPECT_TRUE(table_->operationList.empty());

  // The clock stays stopped once the game is won.
  const uint64_t time = table_->gameTime;
  app().advance(3.0f);
  EXPECT_EQ(table_->gameTime, time);
}

}  // namespace
