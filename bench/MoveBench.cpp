#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/app/SceneManager.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Widget.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

// The main thread's share of one completed move on a table in mid-game: the
// completion itself with its undo record, the cell strings, the save
// snapshot handed to the writer, the hint-list rebuild and the respacing of
// both columns. The writer's own work runs on its thread and is not counted.
// The counter frame_pct is one move against a 60 Hz frame; the aim is 2 %.
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudget = 1.0 / 60.0;

void resetGameSingletons() {
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
}

// A landscape table, dealt, on a running scene of a headless app; null
// table (and a skipped benchmark) when it cannot be built.
struct DealtTable {
  std::unique_ptr<harness::TestApp> app;
  engine::Scene* scene = nullptr;
  GameScene* table = nullptr;

  explicit DealtTable(benchmark::State& state) {
    resetGameSingletons();
    harness::TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    app = std::make_unique<harness::TestApp>(nullptr, options);
    app->manager().setDesignResolutionSize(1280, 720);
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("poker/poker.plist");
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("GameScene/game.plist");
    UserData::getInstance()->init();
    UserData::getInstance()->setAutoCompeleteSwitch(false);
    scene = engine::Scene::create();
    app->manager().runWithScene(scene);
    table = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    if (table == nullptr) {
      state.SkipWithError("the table could not be built");
      return;
    }
    scene->addChild(table);
    app->advance(2.5f);
  }
  ~DealtTable() {
    engine::TaskPool::getInstance().drain();
    app.reset();
    resetGameSingletons();
  }
  DealtTable(const DealtTable&) = delete;
  DealtTable& operator=(const DealtTable&) = delete;
};

void BM_CompletedMove(benchmark::State& state) {
  DealtTable dealt(state);
  if (dealt.table == nullptr) return;
  harness::TestApp* app = dealt.app.get();
  GameScene* table = dealt.table;

  // Mid-game: three cards parked in help cells, so the hints look at help
  // cards and the run limits are not the opening ones.
  for (unsigned long help = 1; help <= 3; ++help) {
    Poker* top = table->getFrountPoke(help + 3);
    if (top != nullptr) table->helpPoke(top, help, true);
  }
  app->advance(0.3f);

  // One card shuttles between columns 1 and 2; movePoke does not ask the
  // rules, so the same two moves repeat for ever.
  Poker* shuttle = table->getFrountPoke(1);
  int64_t moves = 0;
  double measured = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    table->movePoke(shuttle, 2, false);
    table->movePoke(shuttle, 1, false);
    const auto end = Clock::now();
    const double took = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(took);
    measured += took;
    moves += 2;
    // Housekeeping outside the measured time: the undo list would grow
    // without bound, the respacing actions need a frame to finish, and the
    // writer's queue is kept short.
    table->operationList.clear();
    table->operationStr.clear();
    app->step(harness::TestApp::kFrame);
    if (moves % 128 == 0) engine::TaskPool::getInstance().drain();
  }
  state.SetItemsProcessed(moves);
  if (moves > 0) state.counters["frame_pct"] = 100.0 * measured / static_cast<double>(moves) / kFrameBudget;
}

BENCHMARK(BM_CompletedMove)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The layout pass over the dealt table: the frame loop runs it before every
// touch it routes and once before drawing. frame_pct is one pass against a
// 60 Hz frame.
void BM_LayoutPassOnTheTable(benchmark::State& state) {
  DealtTable dealt(state);
  if (dealt.table == nullptr) return;
  int64_t passes = 0;
  double measured = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    engine::ui::Widget::layoutTree(dealt.scene);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    measured += took;
    ++passes;
  }
  if (passes > 0) state.counters["frame_pct"] = 100.0 * measured / static_cast<double>(passes) / kFrameBudget;
}

BENCHMARK(BM_LayoutPassOnTheTable)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
