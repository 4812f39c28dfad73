// The deal's number on the table, as a script reads it: "state" gives the
// status bar's deal label under "labels", "find" its box. A numbered deal
// keeps it through a replay and a restart; a shuffled one shows none.
#include <gtest/gtest.h>

#include <string>

#include "desktop/AutomationGameFixture.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/TaskPool.h"
#include "game/table/GameScene.h"

namespace {

using automationtest::AutomationGameTest;

class AutomationDealLabelTest : public AutomationGameTest {
 protected:
  void SetUp() override {
    send({{"cmd", "advance"}, {"seconds", 4}});
    ASSERT_NE(table(), nullptr);
  }

  GameScene* table() {
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    return scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
  }

  // The table made again on the same store, as the next start makes it.
  void restart() {
    engine::TaskPool::getInstance().drain();
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    table()->removeFromParent();
    GameScene* again = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(again, nullptr);
    scene->addChild(again);
    send({{"cmd", "advance"}, {"seconds", 0.5}});
  }

  // The label's text, checked against what "find" sees of it.
  std::string dealLabel() {
    const std::string text = send({{"cmd", "state"}})["labels"]["deal"];
    const nlohmann::json found = send({{"cmd", "find"}, {"name", GameScene::kDealLabelName}, {"under", "head"}});
    EXPECT_EQ(found["found"], true);
    EXPECT_EQ(found["visible"], !text.empty()) << text;
    if (!text.empty()) {
      EXPECT_EQ(found["text"], text);
    }
    return text;
  }

  void playOneMove() {
    const nlohmann::json state = send({{"cmd", "state"}});
    const nlohmann::json at = centre(state["move"][7]["cards"].back()["box"]);
    send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
    send({{"cmd", "advance"}, {"seconds", 1}});
  }
};

TEST_F(AutomationDealLabelTest, a_numbered_deal_shows_its_number_through_replay_and_restart) {
  send({{"cmd", "deal"}, {"number", 617}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  EXPECT_EQ(dealLabel(), "Deal 617");
  playOneMove();

  restart();
  EXPECT_EQ(send({{"cmd", "state"}})["steps"], 1);
  EXPECT_EQ(dealLabel(), "Deal 617");

  // Ctrl+R, the options' replay.
  send({{"cmd", "key"}, {"key", "r"}, {"mods", {"ctrl"}}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  EXPECT_EQ(send({{"cmd", "state"}})["steps"], 0);
  EXPECT_EQ(dealLabel(), "Deal 617");
}

TEST_F(AutomationDealLabelTest, a_shuffled_deal_shows_none_and_keeps_none_after_a_restart) {
  send({{"cmd", "deal"}, {"number", 11982}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  ASSERT_EQ(dealLabel(), "Deal 11982");
  // The options' new deal: a shuffled one.
  const nlohmann::json start = send({{"cmd", "find"}, {"name", "start"}, {"under", "menu"}});
  const nlohmann::json at = centre(start["box"]);
  send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  send({{"cmd", "advance"}, {"seconds", 0.5}});
  const nlohmann::json deal = centre(send({{"cmd", "find"}, {"name", "btn_start"}})["box"]);
  send({{"cmd", "tap"}, {"x", deal[0]}, {"y", deal[1]}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  EXPECT_TRUE(send({{"cmd", "state"}})["deal"].is_null());
  EXPECT_EQ(dealLabel(), "");
  playOneMove();
  const nlohmann::json steps = send({{"cmd", "state"}})["steps"];
  ASSERT_GT(steps.get<int>(), 0);

  restart();
  EXPECT_EQ(send({{"cmd", "state"}})["steps"], steps);  // the game under way came back
  EXPECT_EQ(dealLabel(), "");
}

}  // namespace
