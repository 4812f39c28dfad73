#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "game/app/GameApp.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "support/TestApp.h"

// Saved-game and hint costs on the real program's table. Each benchmark
// reports `frame_share`: the time of one operation divided by a 60 Hz frame
// (16.7 ms).

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

void reportFrameShare(benchmark::State& state, Clock::time_point start) {
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  const auto operations = std::max<benchmark::IterationCount>(state.iterations(), 1);
  state.counters["frame_share"] = elapsed.count() / static_cast<double>(operations) / kFrameSeconds;
}

// A long game: the columns spread out, every help cell taken, two
// foundations begun and an undo list of 400 records (the longest text the
// table saves).
savedtable::Position longGame() {
  savedtable::Position p;
  p.down = {"1,4|2,4|3,4", "1,3|2,3", "", ""};
  p.help = {"13,1", "12,2", "11,3", "10,4"};
  p.move = {"13,2,2|12,1,2|11,2,2|10,1,2|9,2,2|8,1,2|7,2,2|6,1,2|5,2,2|4,1,2|3,2,2|2,1,2",
            "13,4,2|12,3,2|11,4,2|10,3,2|9,4,2|8,3,2|7,4,2|6,3,2|5,4,2|4,3,2",
            "13,3,2|12,4,2|11,1,2|10,2,2",
            "9,1,2|8,2,2|7,1,2",
            "9,3,2",
            "6,2,2|5,1,2",
            "",
            "1,1,2|1,2,2"};
  std::string ops;
  for (int i = 0; i < 400; ++i) {
    if (!ops.empty()) ops += '|';
    ops += i % 2 ? "3,2,7,5,4,0,0,0,0,0" : "4,3,7,0,0,0,2,0,0,15";
  }
  p.operations = ops;
  p.steps = 412;
  p.time = 1800;
  p.score = 390;
  p.combo = 3;
  return p;
}

// A crowded table for the hint list: six columns of alternating runs, two
// empty columns and an empty cellar, so nearly every card can move and
// every run has several places to go.
savedtable::Position crowdedTable() {
  savedtable::Position p;
  p.move = {"13,1,2|12,2,2|11,1,2|10,2,2|9,1,2|8,2,2|7,1,2",
            "13,2,2|12,1,2|11,2,2|10,1,2|9,2,2|8,1,2|7,2,2",
            "13,3,2|12,4,2|11,3,2|10,4,2|9,3,2|8,4,2|7,3,2",
            "13,4,2|12,3,2|11,4,2|10,3,2|9,4,2|8,3,2|7,4,2",
            "6,1,2|5,2,2|4,1,2",
            "6,2,2|5,1,2|4,2,2",
            "",
            ""};
  return p;
}

// The program booted headless on the real assets, its table restored from
// a chosen position on a later launch.
class RunningTable {
 public:
  explicit RunningTable(const savedtable::Position& position) {
    harness::TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    options.launch = false;
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    savedtable::writePosition(engine::SettingsStore::getInstance(), position);
    app_->launch();
    app_->advance(6.0f);
    table_ = app_->findAs<GameScene>("GameScene");
  }
  GameScene* table() { return table_; }
  harness::TestApp& app() { return *app_; }

 private:
  std::unique_ptr<harness::TestApp> app_;
  GameScene* table_ = nullptr;
};

void BM_SaveMainThread(benchmark::State& state) {
  RunningTable running(longGame());
  GameScene* table = running.table();
  if (table == nullptr || table->gameState != 3) {
    state.SkipWithError("the long game did not restore");
    return;
  }
  int64_t n = 0;
  Clock::duration paused{};
  const auto start = Clock::now();
  for (auto _ : state) {
    table->save();
    if (++n % 256 == 0) {
      // The writer's backlog is not the main thread's cost.
      state.PauseTiming();
      const auto p = Clock::now();
      engine::TaskPool::getInstance().drain();
      paused += Clock::now() - p;
      state.ResumeTiming();
    }
  }
  reportFrameShare(state, start + paused);
  engine::TaskPool::getInstance().drain();
}
BENCHMARK(BM_SaveMainThread);

void BM_WriteFullSave(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "fc-save-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  {
    auto store = engine::SettingsStore::open(dir + "/settings.sqlite");
    const SaveSnapshot snap = savedtable::snapshotOf(longGame());
    SaveSnapshot other = snap;
    other.gameSteps += 1;
    bool flip = false;
    const auto start = Clock::now();
    for (auto _ : state) {
      // Alternate so every write really changes the stored values.
      benchmark::DoNotOptimize(GameScene::writeSnapshot(*store, (flip = !flip) ? snap : other));
    }
    reportFrameShare(state, start);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_WriteFullSave)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_ReadLongGame(benchmark::State& state) {
  RunningTable running(longGame());
  GameScene* table = running.table();
  if (table == nullptr || table->gameState != 3) {
    state.SkipWithError("the long game did not restore");
    return;
  }
  engine::TaskPool::getInstance().drain();
  Clock::duration paused{};
  const auto start = Clock::now();
  for (auto _ : state) {
    state.PauseTiming();
    const auto p = Clock::now();
    table->clear();
    running.app().frames(1);  // the removed cards go
    paused += Clock::now() - p;
    state.ResumeTiming();
    table->read();
  }
  reportFrameShare(state, start + paused);
  state.counters["records"] = static_cast<double>(table->operationList.size());
}
BENCHMARK(BM_ReadLongGame)->Unit(benchmark::kMicrosecond);

void BM_UpdataTipListCrowded(benchmark::State& state) {
  RunningTable running(crowdedTable());
  GameScene* table = running.table();
  if (table == nullptr || table->gameState != 3) {
    state.SkipWithError("the crowded table did not restore");
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    table->updataTipList();
    benchmark::DoNotOptimize(table->tipsList.data());
  }
  reportFrameShare(state, start);
  state.counters["hints"] = static_cast<double>(table->tipsList.size());
}
BENCHMARK(BM_UpdataTipListCrowded)->Unit(benchmark::kMicrosecond);

}  // namespace
