#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/TaskPool.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"
#include "game/table/PositionSolver.h"
#include "support/TestApp.h"

// The solver on the classic deals 1 to 1000 under the standard rules, side by
// side with the library's own command-line solver on the same deals, the
// same preset and the same iteration limit, in the same run. Each search runs in a child process
// of its own, so its peak resident memory is its own (the empty child's is
// subtracted). Counters: median and 99th percentile of the time (ms) and of
// the peak memory (MB), and the share of deals answered within the budget.
//
// Then the longest frame of the table while a search runs on the worker,
// against the 16.7 ms frame budget: the main thread never waits for it.
// (bench/VerdictBench.cpp measures the verdict over every classic deal.)
namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameBudget = 1.0 / 60.0;
constexpr int kDeals = 1000;

struct Sample {
  double seconds = 0;
  double megabytes = 0;
  bool answered = false;
};

// Runs `work` in a child; its exit status 0 means answered within the budget.
template <typename Work>
Sample inChild(Work work, long baselineKb) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(work());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Sample s;
  s.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  s.megabytes = static_cast<double>(std::max(0L, usage.ru_maxrss - baselineKb)) / 1024.0;
  s.answered = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return s;
}

solver::Position dealt(int n) {
  solver::Position p;
  const auto cards = numbereddeal::dealtOrder(n);
  for (size_t k = 0; k < cards.size(); ++k) p.columns[k % 8].push_back(cards[k]);
  return p;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

void report(benchmark::State& state, const std::vector<Sample>& samples, const char* prefix) {
  std::vector<double> ms, mb;
  int answered = 0;
  for (const Sample& s : samples) {
    ms.push_back(s.seconds * 1000);
    mb.push_back(s.megabytes);
    answered += s.answered ? 1 : 0;
  }
  const std::string p = prefix;
  state.counters[p + "_ms_median"] = percentile(ms, 0.5);
  state.counters[p + "_ms_p99"] = percentile(ms, 0.99);
  state.counters[p + "_mb_median"] = percentile(mb, 0.5);
  state.counters[p + "_mb_p99"] = percentile(mb, 0.99);
  state.counters[p + "_answered_pct"] = 100.0 * answered / static_cast<double>(samples.size());
}

void BM_SolverOnDeals1To1000(benchmark::State& state) {
  // The empty child's own peak, to subtract.
  rusage usage{};
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  wait4(pid, &status, 0, &usage);
  const long emptyKb = usage.ru_maxrss;
  const bool haveCli = std::system(
                           "command -v fc-solve >/dev/null 2>&1 && "
                           "command -v make-microsoft-freecell-board >/dev/null 2>&1") == 0;

  for (auto _ : state) {
    std::vector<Sample> ours, cli;
    for (int n = 1; n <= kDeals; ++n) {
      ours.push_back(inChild(
          [n] {
            const solver::Result r =
                solver::solve(dealt(n), {SolveController::SOLVE_MAX_ITERATIONS, SolveController::SOLVE_MAX_SECONDS});
            return r.verdict == solver::Verdict::Winnable || r.verdict == solver::Verdict::NotWinnable ? 0 : 1;
          },
          emptyKb));
      if (haveCli) {
        cli.push_back(inChild(
            [n] {
              const std::string command = "make-microsoft-freecell-board -t " + std::to_string(n) +
                                          " | FREECELL_SOLVER_QUIET=1 exec fc-solve -l abra-kadabra -mi " +
                                          std::to_string(SolveController::SOLVE_MAX_ITERATIONS) +
                                          " | grep -q -e 'This game is solveable' -e 'I could not solve'";
              execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
              return 127;
            },
            0));
      }
    }
    report(state, ours, "lib");
    if (haveCli) report(state, cli, "cli");
  }
}

BENCHMARK(BM_SolverOnDeals1To1000)->Iterations(1)->Unit(benchmark::kSecond);

// The longest frame of a dealt table while the worker searches deal 1941
// under the table's collection (lost that way: about a second to prove it):
// frame_pct is that frame against a 60 Hz frame.
void BM_LongestFrameWhileSolving(benchmark::State& state) {
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
  harness::TestApp::Options options;
  options.width = 1280;
  options.height = 720;
  auto app = std::make_unique<harness::TestApp>(nullptr, options);
  app->manager().setDesignResolutionSize(1280, 720);
  engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("poker/poker.plist");
  engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile("GameScene/game.plist");
  UserData::getInstance()->init();
  engine::Scene* scene = engine::Scene::create();
  app->manager().runWithScene(scene);
  GameScene* table = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
  if (table == nullptr) {
    state.SkipWithError("the table could not be built");
    return;
  }
  scene->addChild(table);

  double longest = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    table->startDeal(1941);
    app->advance(2.5f);
    while (!table->solve.solveRunning) app->step(harness::TestApp::kFrame);
    while (table->solve.solveRunning) {
      const auto start = Clock::now();
      app->step(harness::TestApp::kFrame);
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
      ++frames;
    }
  }
  state.counters["frames_while_solving"] = static_cast<double>(frames);
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["frame_pct"] = 100.0 * longest / kFrameBudget;
  engine::TaskPool::getInstance().drain();
  app.reset();
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
}

BENCHMARK(BM_LongestFrameWhileSolving)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
