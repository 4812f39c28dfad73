/*
 * Plays the real game through the automation commands and checks the outcome in the "state" reply,
 * in UserData and in the settings store. The tests first advance six seconds to get past the
 * splash to a table, then alternate commands with enough game time for moves and dialogs to finish
 * before they read the state again. Touch positions are taken from the boxes in the latest reply,
 * so a state or find has to come before each tap or drag.
 */
#include <gtest/gtest.h>

#include "desktop/AutomationGameFixture.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"

namespace {

// The fixed deal's columns as the "deal" command takes them.
class AutomationWinTest : public automationtest::AutomationGameTest {
 protected:
  // Gives each column as a list of [face, suit] pairs, bottom card first, in the same order as
  // fixeddeal::kDealt.
  static nlohmann::json columns() {
    nlohmann::json out = nlohmann::json::array();
    for (const char* column : fixeddeal::kDealt) {
      nlohmann::json cards = nlohmann::json::array();
      for (const auto& c : tabletest::cardsOf(column)) cards.push_back({c.face, c.suit});
      out.push_back(cards);
    }
    return out;
  }
};

// "window" is the space the boxes are in: a script can check that the table
// is whole at any window shape, and taps at a box's centre still land.
TEST_F(AutomationWinTest, StateGivesTheWindowEveryBoxLiesIn) {
  EXPECT_EQ(send({{"cmd", "state"}})["window"], nlohmann::json::array({1280, 720}));
  send({{"cmd", "advance"}, {"seconds", 6}});
  // w and h are the size asked for, winW and winH the space expected in the reply. The aspect
  // ratio is kept while the scale differs: 2400x1000 shrinks by 0.6 to 1440x600, 600x1440 grows by
  // 1.2 to 720x1728, and 1280x1024 stays as it is.
  const struct {
    int w, h;
    double winW, winH;
  } shapes[] = {{2400, 1000, 1440, 600}, {600, 1440, 720, 1728}, {1280, 1024, 1280, 1024}};
  for (const auto& shape : shapes) {
    send({{"cmd", "resize"}, {"width", shape.w}, {"height", shape.h}});
    send({{"cmd", "advance"}, {"seconds", 0.5}});
    const nlohmann::json state = send({{"cmd", "state"}});
    ASSERT_EQ(state["window"].size(), 2u);
    const double w = state["window"][0], h = state["window"][1];
    EXPECT_NEAR(w, shape.winW, 1e-3);
    EXPECT_NEAR(h, shape.winH, 1e-3);
    // A box is x, y, width, height with y growing upwards, so y + bh is its top edge. The 1e-3
    // absorbs rounding; in a window 600 high, a top edge at 601 still passes.
    auto inside = [&](const nlohmann::json& box) {
      const double x = box[0], y = box[1], bw = box[2], bh = box[3];
      return x >= -1e-3 && y >= -1e-3 && x + bw <= w + 1e-3 && y + bh <= h + 1.001;  // the head bleeds 1 unit
    };
    for (const char* group : {"move", "help", "down"}) {
      for (const auto& cell : state[group]) {
        EXPECT_TRUE(inside(cell["box"])) << group << " " << cell["box"].dump();
        for (const auto& card : cell["cards"]) EXPECT_TRUE(inside(card["box"])) << card["box"].dump();
      }
    }
    EXPECT_TRUE(inside(state["bars"]["head"])) << state["bars"].dump();
    EXPECT_TRUE(inside(state["bars"]["menu"])) << state["bars"].dump();
  }
}

TEST_F(AutomationWinTest, FixedDealIsWonByTapAndDragCommandsAndTheWinDialogDealsAgain) {
  const nlohmann::json early =
      nlohmann::json::parse(session_.handleLine(nlohmann::json{{"cmd", "deal"}, {"columns", columns()}}.dump()));
  EXPECT_EQ(early["ok"], false) << "no table under the splash yet";
  send({{"cmd", "advance"}, {"seconds", 6}});
  // The test's deal through the protocol: the columns bottom card first.
  send({{"cmd", "deal"}, {"columns", columns()}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});

  nlohmann::json state = send({{"cmd", "state"}});
  ASSERT_EQ(state["gameState"], 3);
  // The last card listed is the top one. This reference points into state, so what is needed from
  // it must be read before state is assigned again; the same goes for the nine below.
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
  // The points start again at c = 1 for the second run: the tap sets off 46 collections, then the
  // drag breaks the run and sets off the last 6. The step count follows the same split, 1 + 46 + 1
  // + 6 = 54.
  uint64_t score = 0;
  for (int c = 1; c <= 46; ++c) score += static_cast<uint64_t>(fixeddeal::points(c));
  for (int c = 1; c <= 6; ++c) score += static_cast<uint64_t>(fixeddeal::points(c));
  EXPECT_EQ(state["score"], score);
  EXPECT_EQ(state["steps"], 1 + 46 + 1 + 6);
  EXPECT_EQ(state["labels"]["score"], "Score " + std::to_string(score));
  // An absolute count, so the test relies on starting with no wins on record.
  EXPECT_EQ(UserData::getInstance()->winTimes, 1u);
  EXPECT_EQ(UserData::getInstance()->bestScore, score);
  EXPECT_EQ(state["dialogs"], nlohmann::json::array({"GameWin"}));
  EXPECT_EQ(send({{"cmd", "find"}, {"name", "score"}, {"under", "GameWin"}})["text"], std::to_string(score));

  const nlohmann::json button = send({{"cmd", "find"}, {"name", "btn_new"}, {"under", "GameWin"}});
  ASSERT_EQ(button["found"], true);
  const nlohmann::json press = centre(button["box"]);
  send({{"cmd", "tap"}, {"x", press[0]}, {"y", press[1]}});
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["gameState"], 3);
  EXPECT_EQ(collected(state), 0u);
  // Other dialogs may be open after the new deal; just the win dialog has to be gone.
  for (const auto& d : state["dialogs"]) EXPECT_NE(d, "GameWin");
}

// In play the move that lays the last card ends the game and nothing after
// a win can be undone, so only a saved game can hold a redo that wins: the
// King of spades' collection, undone before a restart.
TEST_F(AutomationWinTest, ARedoThatLaysTheLastCardWinsAsTheMoveWould) {
  // Collects one of the two Kings by hand. The card is added to down[0] and taken out of move[0]
  // together, or it would be on the table twice; the redo entry then has the single remaining card
  // to lay.
  savedtable::Position p = savedtable::twoKingsToWin();
  p.down[0] += "|13,4";
  p.move[0] = "";
  p.redo = "4,2,1,0,0,0,4,0,0,10,0";
  // The position has to be stored before the game's first frames run, as the table that appears
  // after the splash is restored from it.
  savedtable::writePosition(engine::SettingsStore::getInstance(), p);
  send({{"cmd", "advance"}, {"seconds", 6}});
  nlohmann::json state = send({{"cmd", "state"}});
  ASSERT_EQ(state["gameState"], 3);
  // Makes sure the redo entry survived loading, as otherwise Ctrl+Y would have nothing to replay.
  ASSERT_EQ(state["redo"], p.redo);
  // Read before the win, because the reward is checked as a difference of one.
  const uint64_t props = UserData::getInstance()->propNum;

  send({{"cmd", "key"}, {"key", "y"}, {"mods", {"ctrl"}}});
  send({{"cmd", "advance"}, {"seconds", 1}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["gameState"], 5);
  EXPECT_EQ(collected(state), 52u);
  EXPECT_EQ(state["score"], 610);
  EXPECT_EQ(state["steps"], 81);
  EXPECT_EQ(state["redo"], "");
  EXPECT_EQ(state["dialogs"], nlohmann::json::array({"GameWin"}));
  EXPECT_EQ(UserData::getInstance()->winTimes, 1u);
  EXPECT_EQ(UserData::getInstance()->winStreak, 1u);
  EXPECT_EQ(UserData::getInstance()->propNum, props + 1);
  // Drained before the store is read, so the checks below don't depend on whether work queued by
  // the win has already run.
  engine::TaskPool::getInstance().drain();
  EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("save_game_state"), 5);
  EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey("win_times"), 1);
}

}  // namespace
