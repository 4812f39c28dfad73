#include <gtest/gtest.h>

#include <string>

#include "desktop/AutomationGameFixture.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"

namespace {

class AutomationPropTest : public automationtest::AutomationGameTest {
 protected:
  void tapCentreOf(const std::string& name, const std::string& under) {
    const nlohmann::json found = send({{"cmd", "find"}, {"name", name}, {"under", under}});
    ASSERT_EQ(found["found"], true) << name << " under " << under;
    ASSERT_EQ(found["visible"], true) << name;
    const nlohmann::json at = centre(found["box"]);
    send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  }
  // The prop button, then "Use" once the dialog has grown, then the flight.
  void useProp() {
    tapCentreOf("prop", "menu");
    send({{"cmd", "advance"}, {"seconds", 0.3}});
    tapCentreOf("btn_use", "PropDialog");
    send({{"cmd", "advance"}, {"seconds", 0.4}});
  }
  std::string badge() { return send({{"cmd", "find"}, {"name", "num"}, {"under", "prop"}})["text"]; }
  static std::string cards(const nlohmann::json& cell) {
    std::string text;
    for (const auto& c : cell["cards"])
      text += std::to_string(c["face"].get<int>()) + "/" + std::to_string(c["suit"].get<int>()) + " ";
    return text;
  }
};

// The fixed deal's aces of diamonds and clubs lie on top of their columns,
// the ace of hearts under the King of diamonds: the third use lifts it out
// of the middle of column 2.
TEST_F(AutomationPropTest, ThreePropsByTapsThenTheUndoButtonTakesTheLastOneBack) {
  send({{"cmd", "advance"}, {"seconds", 6}});
  auto* table = app_.findAs<GameScene>("GameScene");
  ASSERT_NE(table, nullptr);
  UserData::getInstance()->setAutoCompeleteSwitch(false);
  table->cloneList = fixeddeal::deckFor(fixeddeal::kDealt);
  table->cloneListStr = GameScene::cardInfoListText(table->cloneList);
  table->replay();
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  ASSERT_EQ(badge(), "5");
  const nlohmann::json dealt = send({{"cmd", "state"}});
  ASSERT_EQ(cards(dealt["move"][1]), "6/2 5/2 4/2 3/2 2/2 1/2 13/4 ");

  for (int i = 0; i < 3; ++i) useProp();
  nlohmann::json state = send({{"cmd", "state"}});
  EXPECT_EQ(state["dialogs"], nlohmann::json::array());
  EXPECT_EQ(cards(state["down"][0]), "1/4 ");
  EXPECT_EQ(cards(state["down"][1]), "1/3 ");
  EXPECT_EQ(cards(state["down"][2]), "1/2 ");
  EXPECT_EQ(cards(state["move"][1]), "6/2 5/2 4/2 3/2 2/2 13/4 ");
  EXPECT_EQ(state["undo"], "8,4,7,0,0,0,1,0,0,10|8,3,7,0,0,0,2,0,0,15|8,2,6,0,0,0,3,0,0,15");
  EXPECT_EQ(state["score"], 40);
  EXPECT_EQ(badge(), "2");

  tapCentreOf("back", "menu");
  send({{"cmd", "advance"}, {"seconds", 0.6}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(cards(state["move"][1]), cards(dealt["move"][1]));
  // The King hangs on the returned ace again, one spacing below it.
  const auto& column = state["move"][1]["cards"];
  EXPECT_LT(column[6]["box"][1].get<double>(), column[5]["box"][1].get<double>());
  EXPECT_TRUE(state["down"][2]["cards"].empty());
  EXPECT_EQ(state["undo"], "8,4,7,0,0,0,1,0,0,10|8,3,7,0,0,0,2,0,0,15");
  EXPECT_EQ(state["score"], 25);
  EXPECT_EQ(state["busy"], false);
  EXPECT_EQ(badge(), "3");
}

}  // namespace
