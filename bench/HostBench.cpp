#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/host/NativeEntryPoints.h"
#include "game/record/UserData.h"
#include "support/TestApp.h"

// The host's GameShow cuts the splash short: the frame it comes in loads
// whatever the splash had still to load (up to 21 sounds and both sprite
// sheets) and builds the table. Reported against the 16.7 ms frame budget
// and beside the frame of the ordinary hand-over, which only builds the
// table. Headless: game and engine code only, nothing drawn. Each iteration
// boots the program, so the iteration time is not the figure; the counters
// are.
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudget = 1.0 / 60.0;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void resetGameSingletons() {
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
}

bool tableIsUp() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  return scene != nullptr && scene->getChildByName("GameScene") != nullptr;
}

std::unique_ptr<harness::TestApp> boot() {
  resetGameSingletons();
  harness::TestApp::Options options;
  options.width = 1280;
  options.height = 720;
  return std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
}

// One hand-over frame a boot: the mean and the worst against the budget.
struct HandOverFrames {
  double total = 0;
  double worst = 0;
  int runs = 0;
  void add(double s) {
    total += s;
    worst = std::max(worst, s);
    ++runs;
  }
  void report(benchmark::State& state, const std::string& name) const {
    if (runs == 0) return;
    state.counters[name + "_ms"] = total / runs * 1e3;
    state.counters[name + "_per_frame"] = worst / kFrameBudget;
  }
};

void BM_GameShowOnTheFirstFrame(benchmark::State& state) {
  HandOverFrames frames;
  for (auto _ : state) {
    auto app = boot();
    app->step(harness::TestApp::kFrame);
    const Clock::time_point start = Clock::now();
    host::GameShow();
    app->step(harness::TestApp::kFrame);
    const double s = seconds(Clock::now() - start);
    if (!tableIsUp()) {
      state.SkipWithError("GameShow brought no table");
      break;
    }
    frames.add(s);
    app.reset();
    resetGameSingletons();
  }
  frames.report(state, "game_show");
}
BENCHMARK(BM_GameShowOnTheFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OrdinaryHandOverFrame(benchmark::State& state) {
  HandOverFrames frames;
  for (auto _ : state) {
    auto app = boot();
    double s = -1;
    for (int i = 0; i < 420 && s < 0; ++i) {
      const Clock::time_point start = Clock::now();
      app->step(harness::TestApp::kFrame);
      const double frame = seconds(Clock::now() - start);
      if (tableIsUp()) s = frame;
    }
    if (s < 0) {
      state.SkipWithError("the splash brought no table");
      break;
    }
    frames.add(s);
    app.reset();
    resetGameSingletons();
  }
  frames.report(state, "handover");
}
BENCHMARK(BM_OrdinaryHandOverFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
