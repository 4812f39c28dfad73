// Numbered deals and the solver through the automation protocol on the real
// asset set: the deal command, restart and replay, the solver's answer in
// "state", the Ctrl+G entry and solve-from-here playing a game to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/AutomationGameFixture.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/card/Poker.h"
#include "game/dialogs/DealDialog.h"
#include "game/record/UserData.h"
#include "game/table/Deal1Line.h"
#include "game/table/GameScene.h"
#include "game/table/SolverWorker.h"

namespace {

using automationtest::AutomationGameTest;

// The classic boards, typed from the numbering's published layouts: one
// column a line, top row first, ranks A 2-9 T J Q K, suits C D H S.
const std::array<const char*, 8> kDeal1 = {
    "JD KD 2S 4C 3S 6D 6S", "2D KC KS 5C TD 8S 9C", "9H 9S 9D TS 4S 8D 2H", "JC 5S QD QH TH QS 6H",
    "5D AD JS 4H 8H 6C",    "7H QC AS AC 2C 3D",    "7C KH AH 4D JH 8C",    "5H 3H 3C 7S 7D TC",
};
const std::array<const char*, 8> kDeal617 = {
    "7D TD TH KD 4C 4S JD", "AD 7S QC 5H QS TS KS", "5C QD 3H 9S 9C 2H KC", "3S AC 9D 3C 9H 5D 4H",
    "5S 6D 6S 8S 7C JC",    "8C 8H 8D 7H 6H 6C",    "2D AS 3D 4D 2C JH",    "AH KH TC JS 2S QH",
};
const std::array<const char*, 8> kDeal1941 = {
    "9D 6S 4D AH 5C 4H KH", "JH JC JS 7S 6D AC 4S", "AD 8D AS 2H KC KD 7H", "KS TS 9S 8H JD QD 3H",
    "TC 4C 2S 5D 3S 6H",    "3C QC 5S QS QH 7D",    "9H 5H 7C 6C 3D TD",    "2C 8C 8S TH 2D 9C",
};

// A column of the "state" answer in the same notation (suits: 1 spades,
// 2 hearts, 3 clubs, 4 diamonds).
std::string columnText(const nlohmann::json& column) {
  static const std::string ranks = "0A23456789TJQK";
  static const std::string suits = "?SHCD";
  std::string text;
  for (const auto& card : column["cards"]) {
    if (!text.empty()) text += ' ';
    text += ranks[card["face"].get<size_t>()];
    text += suits[card["suit"].get<size_t>()];
  }
  return text;
}

class AutomationDealTest : public AutomationGameTest {
 protected:
  void SetUp() override {
    send({{"cmd", "advance"}, {"seconds", 4}});
    ASSERT_NE(table(), nullptr);
  }

  GameScene* table() {
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    return scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
  }

  void deal(int n) {
    send({{"cmd", "deal"}, {"number", n}});
    send({{"cmd", "advance"}, {"seconds", 2.5}});
  }

  // One frame, after the worker has finished the search it runs (if any):
  // each search then takes no virtual time, so what a test sees does not
  // depend on how fast the library is on this machine today.
  void frame() {
    if (table()->solve.solverWorker) {
      ASSERT_TRUE(table()->solve.solverWorker->waitUntilIdle(60));
    }
    app_.step(harness::TestApp::kFrame);
  }

  // Frames until the answer for the position is in.
  nlohmann::json answered() {
    for (int i = 0; i < 600 && table()->solve.solveState == SolveController::SOLVE_PENDING; ++i) frame();
    return send({{"cmd", "state"}});
  }

  // Frames until solve-from-here stops, `seconds` of virtual time at most.
  void playOut(double seconds) {
    int frames = static_cast<int>(seconds * 60);
    while (table()->solve.autoSolving && frames-- > 0) frame();
  }

  // The floating messages now up, by their words.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (engine::Node* node : table()->tipsNodes) {
      if (auto* text = engine::ui::childByName<engine::ui::Text>(node, "text")) out.push_back(text->getString());
    }
    return out;
  }
  bool saying(const std::string& words) {
    const auto all = messages();
    return std::find(all.begin(), all.end(), words) != all.end();
  }

  // One move of a line by a drag, from the card's middle to the middle of
  // the target's top card (or of the empty cell), and the flights after it.
  // Cells: 'c' a column, 'h' a free cell, 'd' a foundation.
  static const char* cells(char kind) { return kind == 'c' ? "move" : kind == 'h' ? "help" : "down"; }
  void play(const char* card, char fromKind, size_t from, char toKind, size_t to) {
    const nlohmann::json state = send({{"cmd", "state"}});
    const nlohmann::json& source = state[cells(fromKind)][from - 1]["cards"];
    ASSERT_FALSE(source.empty()) << card;
    const nlohmann::json& target = state[cells(toKind)][to - 1];
    const nlohmann::json& at = target["cards"].empty() ? target["box"] : target["cards"].back()["box"];
    send({{"cmd", "drag"}, {"from", centre(source.back()["box"])}, {"to", centre(at)}, {"steps", 4}});
    send({{"cmd", "advance"}, {"seconds", 2}});
    // It lies on top of the target, unless the table collected it.
    const nlohmann::json after = send({{"cmd", "state"}});
    const nlohmann::json& landed = after[cells(toKind)][to - 1]["cards"];
    bool up = false;
    for (const auto& down : after["down"]) {
      for (const auto& c : down["cards"]) up = up || columnText({{"cards", nlohmann::json::array({c})}}) == card;
    }
    EXPECT_TRUE(up || (!landed.empty() && columnText({{"cards", nlohmann::json::array({landed.back()})}}) == card))
        << card << " did not land";
  }

  // The dialog's button by name, tapped at its middle.
  void tapButton(const std::string& name) {
    const nlohmann::json found = send({{"cmd", "find"}, {"name", name}});
    ASSERT_EQ(found["found"], true) << name;
    const nlohmann::json at = centre(found["box"]);
    send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  }

  static void expectBoard(const nlohmann::json& state, const std::array<const char*, 8>& board) {
    ASSERT_EQ(state["move"].size(), 8u);
    for (size_t c = 0; c < 8; ++c) EXPECT_EQ(columnText(state["move"][c]), board[c]) << "column " << c + 1;
  }
};

TEST_F(AutomationDealTest, numbered_deals_lay_the_classic_boards) {
  const struct {
    int number;
    const std::array<const char*, 8>& board;
  } cases[] = {{1, kDeal1}, {617, kDeal617}, {1941, kDeal1941}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    deal(c.number);
    const nlohmann::json state = send({{"cmd", "state"}});
    EXPECT_EQ(state["gameState"], 3);
    EXPECT_EQ(state["deal"], c.number);
    expectBoard(state, c.board);
  }
  // Out of the numbering: refused, the deal on the table stays.
  for (const nlohmann::json& n : {nlohmann::json(0), nlohmann::json(2147483648.0), nlohmann::json(1.5)}) {
    const nlohmann::json answer =
        nlohmann::json::parse(session_.handleLine(nlohmann::json({{"cmd", "deal"}, {"number", n}}).dump()));
    EXPECT_EQ(answer["ok"], false) << n;
  }
  EXPECT_EQ(send({{"cmd", "state"}})["deal"], 1941);
}

TEST_F(AutomationDealTest, a_shuffled_deal_has_no_number) {
  deal(617);
  table()->start();
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  EXPECT_TRUE(send({{"cmd", "state"}})["deal"].is_null());
  engine::TaskPool::getInstance().drain();
  EXPECT_EQ(engine::SettingsStore::getInstance().getIntegerForKey(savedgame::kDealNumberKey, -1), 0);
}

TEST_F(AutomationDealTest, a_numbered_deal_survives_restart_and_replay) {
  deal(617);
  // One move: column 8's Queen of hearts to a free cell.
  const nlohmann::json before = send({{"cmd", "state"}});
  const nlohmann::json& queen = before["move"][7]["cards"].back();
  const nlohmann::json at = centre(queen["box"]);
  send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  send({{"cmd", "advance"}, {"seconds", 1}});
  ASSERT_EQ(send({{"cmd", "state"}})["steps"], 1);
  engine::TaskPool::getInstance().drain();

  // A new table on the same store, as the next start makes it.
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  table()->removeFromParent();
  GameScene* again = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
  ASSERT_NE(again, nullptr);
  scene->addChild(again);
  send({{"cmd", "advance"}, {"seconds", 0.5}});
  nlohmann::json restored = send({{"cmd", "state"}});
  EXPECT_EQ(restored["deal"], 617);
  EXPECT_EQ(restored["steps"], 1);

  again->replay();
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  const nlohmann::json replayed = send({{"cmd", "state"}});
  EXPECT_EQ(replayed["deal"], 617);
  expectBoard(replayed, kDeal617);
}

TEST_F(AutomationDealTest, a_saved_number_that_does_not_name_the_deck_is_dropped) {
  deal(617);
  engine::TaskPool::getInstance().drain();
  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  for (const int number : {1941, 0}) {
    SCOPED_TRACE(number);
    if (number == 0) {
      store.removeKey(savedgame::kDealNumberKey);  // a save from before deal numbers
    } else {
      store.setIntegerForKey(savedgame::kDealNumberKey, number);
    }
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    table()->removeFromParent();
    GameScene* again = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(again, nullptr);
    scene->addChild(again);
    const nlohmann::json state = send({{"cmd", "state"}});
    EXPECT_TRUE(state["deal"].is_null());
    expectBoard(state, kDeal617);
  }
}

TEST_F(AutomationDealTest, the_solver_answers_winnable_and_lost_deals) {
  deal(1);
  nlohmann::json state = answered();
  EXPECT_EQ(state["solvable"], true);
  auto mark = send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}});
  EXPECT_EQ(mark["visible"], true);
  EXPECT_EQ(mark["text"], "Winnable");

  deal(11982);
  state = answered();
  EXPECT_EQ(state["solvable"], false);
  mark = send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}});
  EXPECT_EQ(mark["text"], "Cannot be won");
}

TEST_F(AutomationDealTest, losing_a_winnable_game_is_told_once) {
  deal(1);
  answered();
  const std::string lost = "After that move the game can no longer be won";
  const auto count = [&] {
    const auto all = messages();
    return std::count(all.begin(), all.end(), lost);
  };
  solver::Result answer;
  answer.verdict = solver::Verdict::NotWinnable;
  table()->solve.applySolveResult(answer);  // winnable, then lost: said
  EXPECT_EQ(count(), 1);
  table()->solve.applySolveResult(answer);  // lost again after the next move: not again
  EXPECT_EQ(count(), 1);
  answer.verdict = solver::Verdict::Unknown;
  table()->solve.applySolveResult(answer);
  answer.verdict = solver::Verdict::NotWinnable;
  table()->solve.applySolveResult(answer);  // unknown in between is no winnable position
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}})["text"], "Cannot be won");
}

TEST_F(AutomationDealTest, a_move_made_while_the_search_runs_cancels_it) {
  SolverWorker::Hold hold;  // the search runs until the move is made
  deal(617);
  ASSERT_TRUE(table()->solve.solveRunning);
  ASSERT_TRUE(hold.waitForSearch());
  // Every earlier search has been counted by now: the worker took this one.
  const uint64_t cancelled = SolverWorker::searchesCancelled();
  const uint64_t started = SolverWorker::searchesStarted();
  // A drop completes the move at once, while the search still runs.
  const nlohmann::json before = send({{"cmd", "state"}});
  const nlohmann::json from = centre(before["move"][7]["cards"].back()["box"]);
  const nlohmann::json to = centre(before["help"][0]["box"]);
  send({{"cmd", "drag"}, {"from", from}, {"to", to}, {"steps", 1}});
  ASSERT_EQ(table()->gameSteps, 1u);
  hold.release();
  const nlohmann::json state = answered();
  EXPECT_EQ(SolverWorker::searchesCancelled(), cancelled + 1);
  EXPECT_EQ(SolverWorker::searchesStarted(), started + 1);  // the new position was searched
  // The answer is the new position's.
  EXPECT_TRUE(table()->solve.solvedPosition == table()->solve.currentPosition());
  EXPECT_NE(state["solvable"], nullptr);
}

TEST_F(AutomationDealTest, no_solver_work_while_switched_off) {
  UserData::getInstance()->setSolverSwitch(false);
  table()->solve.solverSwitchChanged();
  const uint64_t started = SolverWorker::searchesStarted();
  deal(1);
  const nlohmann::json before = send({{"cmd", "state"}});
  const nlohmann::json at = centre(before["move"][7]["cards"].back()["box"]);
  send({{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}});
  send({{"cmd", "advance"}, {"seconds", 3}});
  const nlohmann::json state = send({{"cmd", "state"}});
  EXPECT_TRUE(state["solvable"].is_null());
  EXPECT_EQ(SolverWorker::searchesStarted(), started);
  EXPECT_EQ(table()->solve.solverWorker, nullptr);  // not even a thread
  EXPECT_EQ(send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}})["visible"], false);
  EXPECT_FALSE(engine::SettingsStore::getInstance().getBoolForKey("solver_switch", true));
}

TEST_F(AutomationDealTest, solve_from_here_wins_through_flights_and_leaves_the_statistics) {
  UserData* user = UserData::getInstance();
  const auto stats = [user] {
    return std::array<uint64_t, 9>{user->gameTimes, user->winTimes,   user->foreverWinTimes,
                                   user->winStreak, user->bestStep,   user->bestTime,
                                   user->bestScore, user->totalScore, user->propNum};
  };
  const auto before = stats();
  // With automatic collection on, the plan counts on the table's collection
  // after each move; with it off, the plan's own moves carry every card up.
  // 1941 is the slow deal of single-card searches.
  for (const bool collecting : {true, false}) {
    for (const int number : {1, 1941}) {
      SCOPED_TRACE(std::to_string(number) + (collecting ? " with collection" : " without"));
      if (number == 1941 && collecting) continue;  // lost that way
      user->setAutoCompeleteSwitch(collecting);
      deal(number);
      send({{"cmd", "solve"}});
      EXPECT_EQ(send({{"cmd", "state"}})["solving"], true);
      playOut(600);
      const nlohmann::json state = send({{"cmd", "state"}});
      EXPECT_EQ(state["gameState"], 5);
      EXPECT_EQ(collected(state), 52u);
      // Each move was an ordinary one: a step and an undo record apiece.
      EXPECT_GT(state["steps"].get<int>(), 52);
      EXPECT_EQ(stats(), before);
      app_.key(engine::KeyCode::Back);  // the Solved dialog
    }
  }
  user->setAutoCompeleteSwitch(true);
}

TEST_F(AutomationDealTest, ctrl_shift_s_starts_solving_and_a_touch_stops_it) {
  deal(1);
  app_.key(engine::KeyCode::S, engine::KEYMOD_CTRL | engine::KEYMOD_SHIFT);
  ASSERT_TRUE(table()->solve.autoSolving);
  playOut(3);
  const int steps = send({{"cmd", "state"}})["steps"];
  EXPECT_GT(steps, 0);
  send({{"cmd", "tap"}, {"x", 5}, {"y", 300}});
  EXPECT_FALSE(table()->solve.autoSolving);
  // A card already in the air still lands; nothing flies after it.
  send({{"cmd", "advance"}, {"seconds", 1}});
  const int stopped = send({{"cmd", "state"}})["steps"];
  EXPECT_LE(stopped, steps + 1);
  send({{"cmd", "advance"}, {"seconds", 2}});
  EXPECT_EQ(send({{"cmd", "state"}})["steps"], stopped);

  // Any key stops it too.
  app_.key(engine::KeyCode::S, engine::KEYMOD_CTRL | engine::KEYMOD_SHIFT);
  ASSERT_TRUE(table()->solve.autoSolving);
  app_.key(engine::KeyCode::Left);
  EXPECT_FALSE(table()->solve.autoSolving);
}

TEST_F(AutomationDealTest, ctrl_g_deals_the_number_typed) {
  deal(1);
  app_.key(engine::KeyCode::G, engine::KEYMOD_CTRL);
  send({{"cmd", "advance"}, {"seconds", 0.5}});
  auto dialogs = send({{"cmd", "state"}})["dialogs"];
  ASSERT_EQ(dialogs, nlohmann::json::array({"DealDialog"}));
  auto typeDigit = [this](int d) {
    engine::KeyInput k{engine::KeyCode::Digit, true};
    k.digit = d;
    app_.key(k);
  };
  for (int d : {1, 1, 9, 8, 2, 7}) typeDigit(d);
  engine::KeyInput erase{engine::KeyCode::Back, true};
  erase.erase = true;
  app_.key(erase);  // Backspace takes the 7 back, and does not close the dialog
  auto* field = dynamic_cast<engine::ui::TextField*>(
      engine::ui::seekNodeByName(engine::SceneManager::getInstance().getRunningScene(), DealDialog::kFieldName));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->getString(), "11982");
  EXPECT_EQ(table()->keyboard.focusShown, false);  // the digits never reached the table
  app_.key(engine::KeyCode::Enter);
  send({{"cmd", "advance"}, {"seconds", 2.5}});
  nlohmann::json state = send({{"cmd", "state"}});
  EXPECT_EQ(state["dialogs"], nlohmann::json::array());
  EXPECT_EQ(state["deal"], 11982);

  // Escape closes it and deals nothing; a bare Enter deals nothing.
  app_.key(engine::KeyCode::G, engine::KEYMOD_CTRL);
  app_.key(engine::KeyCode::Enter);
  send({{"cmd", "advance"}, {"seconds", 0.3}});
  EXPECT_EQ(send({{"cmd", "state"}})["dialogs"], nlohmann::json::array({"DealDialog"}));
  app_.key(engine::KeyCode::Back);
  send({{"cmd", "advance"}, {"seconds", 1}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["dialogs"], nlohmann::json::array());
  EXPECT_EQ(state["deal"], 11982);
}

using tabletest::kDeal1Line;
using tabletest::LineMove;

TEST_F(AutomationDealTest, the_verdict_counts_the_tables_collection) {
  ASSERT_TRUE(UserData::getInstance()->autoCompeleteSwitch);
  deal(1);
  const size_t last = std::size(kDeal1Line) - 1;
  for (size_t i = 0; i < last; ++i) {
    const LineMove& m = kDeal1Line[i];
    ASSERT_NO_FATAL_FAILURE(play(m.card, m.fromKind, m.from, m.toKind, m.to)) << "move " << i + 1;
  }
  EXPECT_EQ(answered()["solvable"], true);
  EXPECT_EQ(collected(send({{"cmd", "state"}})), 0u);

  const LineMove& trap = kDeal1Line[last];
  ASSERT_NO_FATAL_FAILURE(play(trap.card, trap.fromKind, trap.from, trap.toKind, trap.to));
  const nlohmann::json state = answered();
  EXPECT_EQ(collected(state), 4u);  // the two Aces, 2C and 3C, by the table itself
  EXPECT_EQ(state["solvable"], false);
  EXPECT_EQ(send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}})["text"], "Cannot be won");
  // The message says what the collection after the move took.
  EXPECT_TRUE(
      saying("After that move the table collected A\u2663 A\u2660 2\u2663 3\u2663 by itself and the game "
             "can no longer be won"))
      << testing::PrintToString(messages());

  // Without the table's collection the same cards stay down: the verdict
  // asks again under the standard rules, where this position is winnable.
  table()->tipsNodes.clear();
  UserData::getInstance()->setAutoCompeleteSwitch(false);
  table()->solve.collectSwitchChanged();
  EXPECT_EQ(table()->solve.solveState, SolveController::SOLVE_PENDING);
  EXPECT_NE(answered()["solvable"], nullptr);
  UserData::getInstance()->setAutoCompeleteSwitch(true);
}

// Deal 3 by a winning line of the standard rules, foundation moves played
// by hand: after its 15th move the game is still winnable, but not when the
// table collects after every move.
constexpr LineMove kDeal3Line[] = {
    {"AH", 'c', 5, 'd', 3}, {"2H", 'c', 6, 'd', 3}, {"4S", 'c', 2, 'c', 8}, {"8C", 'c', 1, 'c', 5},
    {"2C", 'c', 2, 'h', 1}, {"TD", 'c', 2, 'c', 7}, {"AS", 'c', 2, 'd', 4}, {"9S", 'c', 1, 'c', 7},
    {"QH", 'c', 2, 'h', 2}, {"JH", 'c', 2, 'h', 3}, {"2D", 'c', 2, 'h', 4}, {"4S", 'c', 8, 'c', 2},
    {"5H", 'c', 8, 'c', 1}, {"4S", 'c', 2, 'c', 1}, {"3S", 'c', 8, 'c', 2},
};

TEST_F(AutomationDealTest, the_verdict_follows_the_collection_switch) {
  UserData* user = UserData::getInstance();
  user->setAutoCompeleteSwitch(false);
  deal(3);
  for (const LineMove& m : kDeal3Line) ASSERT_NO_FATAL_FAILURE(play(m.card, m.fromKind, m.from, m.toKind, m.to));
  ASSERT_EQ(collected(send({{"cmd", "state"}})), 3u);  // AH, 2H and AS, by hand
  EXPECT_EQ(answered()["solvable"], true);

  // The settings page's switch: the same cards, judged as the table will
  // now play them, collecting after every move.
  user->setAutoCompeleteSwitch(true);
  table()->solve.collectSwitchChanged();
  EXPECT_EQ(answered()["solvable"], false);
  EXPECT_EQ(send({{"cmd", "find"}, {"name", SolveController::kSolverMarkName}})["text"], "Cannot be won");
  EXPECT_TRUE(messages().empty()) << "no move lost it";  // a switch is no move

  user->setAutoCompeleteSwitch(false);
  table()->solve.collectSwitchChanged();
  EXPECT_EQ(answered()["solvable"], true);
  user->setAutoCompeleteSwitch(true);
}

TEST_F(AutomationDealTest, the_first_hint_is_the_solvers_move_and_keeps_the_game_winnable) {
  deal(617);
  ASSERT_EQ(answered()["solvable"], true);
  ASSERT_FALSE(table()->solve.solvedMoves.empty());
  const solver::Move next = table()->solve.solvedMoves.front();
  const std::vector<GameScene::Tips_info> withSolver = table()->tipsList;
  ASSERT_FALSE(withSolver.empty());
  const GameScene::Tips_info& first = withSolver.front();
  EXPECT_EQ(first.card->face, next.card.face);
  EXPECT_EQ(first.card->suit, next.card.suit);
  EXPECT_EQ(first.count, next.count);

  // The table's own hints follow, that move not again among them: the list
  // with the check off.
  UserData::getInstance()->setSolverSwitch(false);
  table()->solve.solverSwitchChanged();
  table()->updataTipList();
  const std::vector<GameScene::Tips_info> own = table()->tipsList;
  UserData::getInstance()->setSolverSwitch(true);
  table()->solve.solverSwitchChanged();
  answered();
  const auto same = [](const GameScene::Tips_info& a, const GameScene::Tips_info& b) {
    return a.card == b.card && a.type == b.type && a.toMoveCell == b.toMoveCell && a.toHelpCell == b.toHelpCell &&
           a.toDownCell == b.toDownCell && a.count == b.count;
  };
  std::vector<GameScene::Tips_info> rest = own;
  rest.erase(std::remove_if(rest.begin(), rest.end(), [&](const auto& t) { return same(t, first); }), rest.end());
  ASSERT_EQ(table()->tipsList.size(), rest.size() + 1);
  for (size_t i = 0; i < rest.size(); ++i) EXPECT_TRUE(same(table()->tipsList[i + 1], rest[i])) << i;

  // The button shows it first, then the table's first.
  table()->tipsTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_EQ(table()->tipsIndex, 1);
  send({{"cmd", "advance"}, {"seconds", 1}});
  table()->tipsTouch(nullptr, engine::ui::TouchEventType::ENDED);
  EXPECT_EQ(table()->tipsIndex, 2);
  send({{"cmd", "advance"}, {"seconds", 1}});

  // Played, the hinted move keeps the game winnable.
  ASSERT_TRUE(table()->solve.playSolverMove(next));
  send({{"cmd", "advance"}, {"seconds", 2}});
  EXPECT_EQ(answered()["solvable"], true);
}

TEST_F(AutomationDealTest, solve_from_here_says_why_it_does_not_play) {
  const auto press = [this] { app_.key(engine::KeyCode::S, engine::KEYMOD_CTRL | engine::KEYMOD_SHIFT); };
  // A lost position: said, and nothing plays.
  deal(11982);
  ASSERT_EQ(answered()["solvable"], false);
  press();
  EXPECT_FALSE(table()->solve.autoSolving);
  EXPECT_TRUE(saying("This game cannot be won from here: there is nothing to play"))
      << testing::PrintToString(messages());

  // No answer within the solver's limits: said too.
  deal(617);
  answered();
  solver::Result none;
  none.verdict = solver::Verdict::Unknown;
  table()->solve.applySolveResult(none);
  press();
  EXPECT_FALSE(table()->solve.autoSolving);
  EXPECT_TRUE(saying("No way to win was found within the solver's limits")) << testing::PrintToString(messages());

  // Before the verdict: said, and the play begins once it comes.
  SolverWorker::Hold hold;
  deal(617);
  ASSERT_TRUE(hold.waitForSearch());
  press();
  EXPECT_TRUE(table()->solve.autoSolving);
  EXPECT_TRUE(saying("Looking for a way to win\u2026")) << testing::PrintToString(messages());
  EXPECT_EQ(table()->gameSteps, 0u);
  hold.release();
  playOut(3);
  EXPECT_GT(table()->gameSteps, 0u);
}

TEST_F(AutomationDealTest, a_solved_game_ends_in_the_solved_dialog) {
  UserData* user = UserData::getInstance();
  const uint64_t wins = user->winTimes;
  const auto solveToTheEnd = [this] {
    send({{"cmd", "solve"}});
    playOut(600);
    send({{"cmd", "advance"}, {"seconds", 1}});
  };
  deal(1);
  solveToTheEnd();
  nlohmann::json state = send({{"cmd", "state"}});
  ASSERT_EQ(state["gameState"], 5);
  ASSERT_EQ(state["dialogs"], nlohmann::json::array({"SolvedDialog"}));
  EXPECT_EQ(send({{"cmd", "find"}, {"name", "title"}, {"under", "SolvedDialog"}})["text"], "Solved");
  EXPECT_EQ(send({{"cmd", "find"}, {"name", "text"}, {"under", "SolvedDialog"}})["text"],
            "The solver played moves of this game: it does not count in your statistics.");
  EXPECT_EQ(user->winTimes, wins);
  // The back key closes it, as it closes the others.
  app_.key(engine::KeyCode::Back);
  send({{"cmd", "advance"}, {"seconds", 1}});
  EXPECT_EQ(send({{"cmd", "state"}})["dialogs"], nlohmann::json::array());

  // "Replay deal" deals the same deal again.
  deal(1);
  solveToTheEnd();
  ASSERT_EQ(send({{"cmd", "state"}})["dialogs"], nlohmann::json::array({"SolvedDialog"}));
  tapButton("btn_replay");
  send({{"cmd", "advance"}, {"seconds", 3}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["dialogs"], nlohmann::json::array());
  EXPECT_EQ(state["gameState"], 3);
  EXPECT_EQ(state["deal"], 1);
  expectBoard(state, kDeal1);

  // "New game" deals a new one.
  solveToTheEnd();
  ASSERT_EQ(send({{"cmd", "state"}})["dialogs"], nlohmann::json::array({"SolvedDialog"}));
  tapButton("btn_new");
  send({{"cmd", "advance"}, {"seconds", 3}});
  state = send({{"cmd", "state"}});
  EXPECT_EQ(state["dialogs"], nlohmann::json::array());
  EXPECT_EQ(state["gameState"], 3);
  EXPECT_TRUE(state["deal"].is_null());
  EXPECT_EQ(user->winTimes, wins);
}

}  // namespace
