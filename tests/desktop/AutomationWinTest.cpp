#include <gtest/gtest.h>

#include "desktop/AutomationGameFixture.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"

namespace {

using AutomationWinTest = automationtest::AutomationGameTest;

TEST_F(AutomationWinTest, FixedDealIsWonByTapAndDragCommands) {
  send({{"cmd", "advance"}, {"seconds", 6}});
  auto* table = app_.findAs<GameScene>("GameScene");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->gameState, 3);
  // The test's deal: a replay lays the kept deck order.
  table->cloneList = fixeddeal::deckFor(fixeddeal::kDealt);
  table->cloneListStr = GameScene::cardInfoListText(table->cloneList);
  table->replay();
  send({{"cmd", "advance"}, {"seconds", 2.5}});

  nlohmann::json state = send({{"cmd", "state"}});
  ASSERT_EQ(state["gameState"], 3);
  const auto& king = state["move"][1]["cards"].back();
  ASSERT_EQ(king["face"], 13);
  ASSERT_EQ(king["suit"], 4);
  const nlohmann::json at = centre(king["box"]);
  send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  send({{"cmd", "advance"}, {"seconds", 20}});

  state = send({{"cmd", "state"}});
  ASSERT_EQ(collected(state), 46u);
  ASSERT_EQ(state["busy"], false);
  const auto& nine = state["move"][4]["cards"].back();
  ASSERT_EQ(nine["face"], 9);
  ASSERT_TRUE(state["move"][0]["cards"].empty());
  // Dropped with the card's centre on the empty first column.
  nlohmann::json to = centre(state["move"][0]["box"]);
  send({{"cmd", "drag"}, {"from", centre(nine["box"])}, {"to", to}, {"steps", 12}});
  send({{"cmd", "advance"}, {"seconds", 5}});

  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["gameState"], 5);
  EXPECT_EQ(collected(state), 52u);
  uint64_t score = 0;
  for (int c = 1; c <= 46; ++c) score += static_cast<uint64_t>(fixeddeal::points(c));
  for (int c = 1; c <= 6; ++c) score += static_cast<uint64_t>(fixeddeal::points(c));
  EXPECT_EQ(state["score"], score);
  EXPECT_EQ(state["steps"], 1 + 46 + 1 + 6);
  EXPECT_EQ(state["labels"]["score"], "Score " + std::to_string(score));
  EXPECT_EQ(UserData::getInstance()->winTimes, 1u);
  EXPECT_EQ(UserData::getInstance()->bestScore, score);
}

}  // namespace
