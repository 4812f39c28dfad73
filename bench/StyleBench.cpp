#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "game/app/GameApp.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

// A new card face on a full table (52 cards, all face up after the deal), on
// the main thread. `frame_share` is the time of one change divided by a
// 60 Hz frame (16.7 ms); under 0.25 the new face shows in the next frame.

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

struct DealtTable {
  DealtTable() {
    harness::TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    app = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    app->advance(3.7f);
    table = app->findAs<GameScene>("GameScene");
    app->advance(2.5f);
  }
  std::unique_ptr<harness::TestApp> app;
  GameScene* table = nullptr;
};

void faceChange(benchmark::State& state, bool withFrame) {
  DealtTable dealt;
  GameScene* table = dealt.table;
  if (table == nullptr || table->gameState != GameScene::STATE_PLAYING) {
    state.SkipWithError("the table did not deal");
    return;
  }
  size_t cards = 0;
  table->forEachTableCard([&](Poker*) { ++cards; });
  Card_Style next = table->cardStyle;
  Clock::duration timed{};
  for (auto _ : state) {
    next = next % 4 + 1;
    const auto start = Clock::now();
    table->resetCardStyle(next);
    if (withFrame) dealt.app->frames(1);
    timed += Clock::now() - start;
    // The replaced faces are freed with the frame's autorelease pool.
    if (!withFrame) dealt.app->frames(1);
  }
  const auto n = std::max<benchmark::IterationCount>(state.iterations(), 1);
  state.counters["frame_share"] = std::chrono::duration<double>(timed).count() / static_cast<double>(n) / kFrameSeconds;
  state.counters["cards"] = static_cast<double>(cards);
}

void BM_ResetCardStyleFullTable(benchmark::State& state) { faceChange(state, false); }
BENCHMARK(BM_ResetCardStyleFullTable)->Iterations(200)->Unit(benchmark::kMillisecond);

// The change and the frame that shows it (scene visit and draw list; the
// headless harness renders nothing).
void BM_ResetCardStyleAndNextFrame(benchmark::State& state) { faceChange(state, true); }
BENCHMARK(BM_ResetCardStyleAndNextFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
