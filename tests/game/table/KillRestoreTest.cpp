#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/ProgramSupport.h"
#include "engine/storage/SettingsStore.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "game/table/TableTestSupport.h"

// The real program, killed with SIGKILL at random moments of a scripted game
// of moves, undos and redos, and started again on the same data directory,
// must come back to the position after its last completed step or the one
// before, undo and redo lists and all. FREECELL_KILL_ITERATIONS sets how
// many kills (default 3).
namespace {

using nlohmann::json;
using programtest::Launch;
using programtest::Program;

// The program in automation mode on a virtual clock, its standard error
// kept in the data directory under `log`.
Launch headlessIn(const std::string& dataDir, const std::string& log) {
  Launch launch;
  launch.args = {"--automation", "--headless", "--data-dir", dataDir};
  launch.stderrPath = dataDir + "/" + log;
  return launch;
}

// What must survive: every cell's cards, the counters but the clock, the
// undo and redo lists. (The clock goes on between saves, so it is compared
// apart.)
struct Table {
  std::vector<std::vector<std::array<int, 3>>> cells;
  int gameState = 0;
  uint64_t score = 0, steps = 0, time = 0;
  int combo = 0;
  std::string undo;
  std::string redo;

  bool samePosition(const Table& o) const {
    return cells == o.cells && gameState == o.gameState && score == o.score && steps == o.steps && combo == o.combo &&
           undo == o.undo && redo == o.redo;
  }
};

std::optional<Table> tableOf(const json& state) {
  if (!state.is_object() || !state.contains("move") || !state.contains("undo") || !state.contains("redo")) {
    return std::nullopt;
  }
  Table t;
  for (const char* group : {"move", "help", "down"}) {
    for (const auto& cell : state[group]) {
      std::vector<std::array<int, 3>> cards;
      for (const auto& c : cell["cards"])
        cards.push_back({c["face"].get<int>(), c["suit"].get<int>(), c["type"].get<int>()});
      t.cells.push_back(cards);
    }
  }
  t.gameState = state["gameState"].get<int>();
  t.score = state["score"].get<uint64_t>();
  t.steps = state["steps"].get<uint64_t>();
  t.time = state["time"].get<uint64_t>();
  t.combo = state["combo"].get<int>();
  t.undo = state["undo"].get<std::string>();
  t.redo = state["redo"].get<std::string>();
  return t;
}

std::string describe(const Table& t) {
  std::string s = "steps " + std::to_string(t.steps) + " score " + std::to_string(t.score) + " undo \"" + t.undo +
                  "\" redo \"" + t.redo + "\"";
  return s;
}

// A shuffled deck laid out the way the deal lays it, as a later launch's
// saved game, with automatic collection off so every tap is one move.
void prepareDataDir(const std::string& dir) {
  std::vector<GameScene::Card_Info> deck = GameScene::newDeck();
  std::shuffle(deck.begin(), deck.end(), std::mt19937(5));
  savedtable::Position p;
  for (size_t k = 0; k < deck.size(); ++k) {
    std::string& column = p.move[k % 8];
    if (!column.empty()) column += '|';
    column += GameScene::cardInfoText(deck[k]) + ",2";
  }
  auto store = engine::SettingsStore::open(dir + "/settings.sqlite");
  savedtable::writePosition(*store, p);
  store->setBoolForKey("auto_compelete_switch", false);
}

constexpr double kSettle = 0.6;   // a 0.3 s flight and the re-spacing after it
constexpr double kLoading = 5.0;  // the splash lasts at least 3.5 s
constexpr int kScriptSteps = 24;
// The script's steps, round and round: a tap is a move (or nothing), the
// keys undo and redo.
enum class Step { Tap, Undo, Redo };
constexpr Step kPattern[] = {Step::Tap,  Step::Tap, Step::Undo, Step::Undo,
                             Step::Redo, Step::Tap, Step::Undo, Step::Redo};

bool boot(Program& program) {
  return program.started() && program.call({{"cmd", "advance"}, {"seconds", kLoading}}).value("ok", false);
}

json tapCommand(const std::array<double, 2>& at) { return {{"cmd", "tap"}, {"x", at[0]}, {"y", at[1]}}; }
json keyCommand(const char* key) { return {{"cmd", "key"}, {"key", key}, {"mods", {"ctrl"}}}; }
const json kSettleCommand = {{"cmd", "advance"}, {"seconds", kSettle}};

// The centre of the top card of the first non-empty source, trying the
// columns and help cells round from `from`.
std::optional<std::array<double, 2>> topCardCentre(const json& state, size_t from) {
  std::vector<json> sources;
  for (const auto& cell : state["move"]) sources.push_back(cell);
  for (const auto& cell : state["help"]) sources.push_back(cell);
  for (size_t i = 0; i < sources.size(); ++i) {
    const json& cell = sources[(from + i) % sources.size()];
    if (cell["cards"].empty()) continue;
    const auto& box = cell["cards"].back()["box"];
    return std::array<double, 2>{box[0].get<double>() + box[2].get<double>() / 2,
                                 box[1].get<double>() + box[3].get<double>() / 2};
  }
  return std::nullopt;
}

class KillRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(programtest::programPath().empty()) << "the freecell program is not next to the test binary";
    root_ = tabletest::makeDir();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string freshDir(const std::string& name) {
    const std::string dir = root_ + "/" + name;
    std::filesystem::create_directories(dir);
    prepareDataDir(dir);
    return dir;
  }

  std::string root_;
};

TEST_F(KillRestoreTest, KilledGameComesBackAtItsLastMoveOrTheOneBefore) {
  // The script, played once to the end: the commands and the position after each.
  std::vector<json> script;
  std::vector<Table> positions;
  {
    Program program(headlessIn(freshDir("reference"), "stderr.log"));
    ASSERT_TRUE(boot(program));
    json state = program.call({{"cmd", "state"}});
    auto start = tableOf(state);
    ASSERT_TRUE(start.has_value()) << state.dump();
    ASSERT_EQ(start->gameState, 3) << "the prepared game did not restore";
    positions.push_back(*start);
    for (int i = 0; i < kScriptSteps; ++i) {
      const Step step = kPattern[static_cast<size_t>(i) % std::size(kPattern)];
      if (step == Step::Tap) {
        const auto at = topCardCentre(state, static_cast<size_t>(i));
        ASSERT_TRUE(at.has_value());
        script.push_back(tapCommand(*at));
      } else {
        script.push_back(keyCommand(step == Step::Undo ? "z" : "y"));
      }
      ASSERT_TRUE(program.call(script.back()).value("ok", false));
      ASSERT_TRUE(program.call(kSettleCommand).value("ok", false));
      state = program.call({{"cmd", "state"}});
      auto now = tableOf(state);
      ASSERT_TRUE(now.has_value());
      positions.push_back(*now);
    }
    program.call({{"cmd", "quit"}});
  }
  int moves = 0;
  int redone = 0;
  for (size_t i = 1; i < positions.size(); ++i) {
    moves += !positions[i].samePosition(positions[i - 1]);
    redone += positions[i].redo.size() < positions[i - 1].redo.size() &&
              positions[i].undo.size() > positions[i - 1].undo.size();
  }
  ASSERT_GE(moves, kScriptSteps / 3) << "the script makes too few moves to test anything";
  ASSERT_GT(redone, 0) << "the script redoes nothing";

  const char* env = std::getenv("FREECELL_KILL_ITERATIONS");
  const int iterations = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 3;
  const char* seedEnv = std::getenv("FREECELL_KILL_SEED");
  const uint32_t seed = seedEnv != nullptr ? static_cast<uint32_t>(std::strtoul(seedEnv, nullptr, 10))
                                           : static_cast<uint32_t>(std::random_device{}());
  std::mt19937 rng(seed);
  for (int run = 0; run < iterations; ++run) {
    const int k = std::uniform_int_distribution<int>(0, kScriptSteps - 1)(rng);
    const int delayUs = std::uniform_int_distribution<int>(0, 30000)(rng);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", run " << run << ": killed " << delayUs << " us into step "
                                    << k << " " << script[static_cast<size_t>(k)].dump());
    const std::string dir = freshDir("run" + std::to_string(run));
    {
      Program program(headlessIn(dir, "stderr.log"));
      ASSERT_TRUE(boot(program));
      for (int i = 0; i < k; ++i) {
        ASSERT_TRUE(program.call(script[static_cast<size_t>(i)]).value("ok", false));
        ASSERT_TRUE(program.call(kSettleCommand).value("ok", false));
      }
      // Step k and its flight are under way when the kill comes.
      program.send(script[static_cast<size_t>(k)]);
      program.send(kSettleCommand);
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      program.kill();
    }
    Program again(headlessIn(dir, "stderr-restarted.log"));
    ASSERT_TRUE(boot(again));
    const json state = again.call({{"cmd", "state"}});
    const auto restored = tableOf(state);
    ASSERT_TRUE(restored.has_value()) << state.dump();
    // The last completed step is k - 1 or k; the save of the last one may
    // not have landed.
    bool matched = false;
    for (int j = std::max(0, k - 1); j <= k + 1 && !matched; ++j) {
      matched = restored->samePosition(positions[static_cast<size_t>(j)]);
    }
    // The clock is saved at every tick: never ahead of where the script stopped.
    EXPECT_LE(restored->time, positions[static_cast<size_t>(k + 1)].time);
    EXPECT_TRUE(matched) << "restored " << describe(*restored) << "; after step " << k << ": "
                         << describe(positions[static_cast<size_t>(k)]);
    again.call({{"cmd", "quit"}});
  }
}

}  // namespace
