#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "engine/app/SceneManager.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/Log.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "support/TestApp.h"

// What finding the damage costs on a dealt table: the real game's draw list
// (headless, 1280 x 720), set against the same list after one frame of a
// card drag, after a clock tick, and unchanged, on the real renderer (an
// offscreen GL context, for the labels' raster sizes). The figure to read is
// fit_in_16.7ms: how many such computations one 60 Hz frame would hold.
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct DealtTable {
  DealtTable() {
    UserData::destroyInstance();
    swCsvMgr::destroyInstance();
    host::HostBridge::destroyInstance();
    previousSink = engine::setLogSink([](engine::LogLevel level, const std::string& line) {
      if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %s\n", line.c_str());
    });
    harness::TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    app = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    app->advance(8.0f);  // the splash, the deal, every card landed
    base = app->manager().getLastDrawList();
    design = app->manager().getVisibleSize();

    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::SdlBackendConfig config;
    config.offscreen = true;
    config.width = 1280;
    config.height = 720;
    config.audio = false;
    config.frameInterval = 0;
    backend = engine::SdlBackend::create(config);
    if (backend) {
      backend->getGlRenderer().setReleasePixelsAfterUpload(false);
      backend->getGlRenderer().render(base, design);
    }
  }
  ~DealtTable() {
    backend.reset();
    app.reset();
    engine::setLogSink(std::move(previousSink));
    UserData::destroyInstance();
    swCsvMgr::destroyInstance();
    host::HostBridge::destroyInstance();
  }

  std::unique_ptr<harness::TestApp> app;
  std::unique_ptr<engine::SdlBackend> backend;
  engine::DrawList base;
  engine::Size design;
  engine::LogSink previousSink;
};

// The last card-sized picture drawn (a column's top card) moves as one
// frame of a drag would move it.
engine::DrawList dragged(const engine::DrawList& base) {
  engine::DrawList list = base;
  for (auto it = list.commands.rbegin(); it != list.commands.rend(); ++it) {
    auto* q = std::get_if<engine::QuadCommand>(&*it);
    if (q == nullptr || q->textureId == 0) continue;
    const float w = q->corners[3].x - q->corners[0].x, h = q->corners[3].y - q->corners[0].y;
    if (w >= 80 && h >= 110 && w < 200) {
      for (engine::Vec2& c : q->corners) c = c + engine::Vec2(7, -4);
      break;
    }
  }
  return list;
}

engine::DrawList ticked(const engine::DrawList& base) {
  engine::DrawList list = base;
  for (auto& cmd : list.commands) {
    if (auto* t = std::get_if<engine::TextCommand>(&cmd); t != nullptr && t->text.find("00:00") != std::string::npos) {
      t->text.replace(t->text.find("00:00"), 5, "00:01");
      break;
    }
  }
  return list;
}

// Each benchmark boots its own table: SDL allows one backend at a time, and
// the other benchmarks boot theirs.
template <typename Change>
void runDamage(benchmark::State& state, Change change) {
  DealtTable t;
  const engine::DrawList next = change(t.base);
  if (!t.backend) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  engine::GlRenderer& renderer = t.backend->getGlRenderer();
  t.backend->present();  // the base frame is the one on screen
  size_t rects = 0;
  long long pixels = 0;
  for (auto _ : state) {
    const auto damage = renderer.damageFor(next, t.design);
    rects = damage.size();
    pixels = 0;
    for (const auto& r : damage) pixels += r.area();
    benchmark::DoNotOptimize(rects);
  }
  state.counters["commands"] = static_cast<double>(next.commands.size());
  state.counters["rects"] = static_cast<double>(rects);
  state.counters["damaged_px"] = static_cast<double>(pixels);
  state.counters["share_of_window"] = static_cast<double>(pixels) / (1280.0 * 720.0);
  state.counters["fit_in_16.7ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}

void BM_DamageDraggedCard(benchmark::State& state) { runDamage(state, dragged); }
BENCHMARK(BM_DamageDraggedCard)->Unit(benchmark::kMicrosecond);

void BM_DamageClockTick(benchmark::State& state) { runDamage(state, ticked); }
BENCHMARK(BM_DamageClockTick)->Unit(benchmark::kMicrosecond);

void BM_DamageUnchanged(benchmark::State& state) {
  runDamage(state, [](const engine::DrawList& base) { return base; });
}
BENCHMARK(BM_DamageUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
