#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <SDL_opengles2.h>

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

// A whole frame of a drag on the offscreen renderer, the driver's
// rasteriser threads included (process CPU): the eighth column's top card,
// lifted (the table's own list with the card held), carried round a circle
// in steps like a pointer's at 30 moves a second, each frame found, drawn
// and finished. `layers` is how many times a damaged pixel is drawn.
void BM_DrawDragFrame(benchmark::State& state) {
  DealtTable t;
  if (!t.backend) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  const engine::Vec2 card(1151, 720 - 470);
  t.app->touch(engine::TouchPhase::Began, card);
  t.app->touch(engine::TouchPhase::Moved, card + engine::Vec2(-60, 20));
  const engine::DrawList held = t.app->manager().getLastDrawList();
  t.app->touch(engine::TouchPhase::Ended, card + engine::Vec2(-60, 20));
  // The held card is drawn last: its face and what lies on it.
  size_t face = held.commands.size();
  for (size_t k = held.commands.size(); k-- > 0;) {
    const auto* q = std::get_if<engine::QuadCommand>(&held.commands[k]);
    if (q != nullptr && q->corners[3].x - q->corners[0].x >= 80 && q->corners[3].y - q->corners[0].y >= 110) {
      face = k;
      break;
    }
  }
  constexpr int kSteps = 94;  // one turn of the circle
  std::vector<engine::DrawList> frames;
  for (int i = 0; i < kSteps; ++i) {
    engine::DrawList list = held;
    const float a = static_cast<float>(i) / 15.0f;
    const engine::Vec2 to(-300 + 250 * std::cos(a), -60 + 150 * std::sin(a));
    for (size_t k = face; k < list.commands.size(); ++k) {
      if (auto* q = std::get_if<engine::QuadCommand>(&list.commands[k])) {
        for (engine::Vec2& c : q->corners) c = c + to;
      }
    }
    frames.push_back(std::move(list));
  }
  engine::GlRenderer& renderer = t.backend->getGlRenderer();
  renderer.render(frames.back(), t.design);
  glFinish();
  size_t i = 0;
  long long layered = 0, damaged = 0;
  for (auto _ : state) {
    renderer.render(frames[i++ % frames.size()], t.design);
    layered += renderer.getLastStats().quadPixels;
    damaged += renderer.getLastStats().damagedPixels;
    t.backend->present();
    glFinish();
  }
  state.counters["commands"] = static_cast<double>(held.commands.size());
  state.counters["damaged_px"] = static_cast<double>(damaged) / static_cast<double>(state.iterations());
  state.counters["layers"] = damaged > 0 ? static_cast<double>(layered) / static_cast<double>(damaged) : 0.0;
}
BENCHMARK(BM_DrawDragFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A whole clock tick on the offscreen renderer: the table's list with the
// time one second on, a label never drawn before (as every tick's is),
// found, drawn and finished.
void BM_DrawClockTick(benchmark::State& state) {
  DealtTable t;
  if (!t.backend) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  size_t at = std::string::npos;
  size_t label = 0;
  for (size_t k = 0; k < t.base.commands.size() && at == std::string::npos; ++k) {
    if (const auto* text = std::get_if<engine::TextCommand>(&t.base.commands[k])) {
      at = text->text.find("00:00");
      label = k;
    }
  }
  if (at == std::string::npos) {
    state.SkipWithError("no clock on the table");
    return;
  }
  engine::GlRenderer& renderer = t.backend->getGlRenderer();
  engine::DrawList list = t.base;
  int second = 0;
  for (auto _ : state) {
    ++second;
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", second / 60 % 100, second % 60);
    std::get<engine::TextCommand>(list.commands[label]).text.replace(at, 5, time);
    renderer.render(list, t.design);
    t.backend->present();
    glFinish();
  }
  state.counters["damaged_px"] = static_cast<double>(renderer.getLastStats().damagedPixels);
}
BENCHMARK(BM_DrawClockTick)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The frames of one automatic hint (a framed card gliding to where it may go
// and fading) on the offscreen renderer, each found, drawn and finished: the
// first column's top card tapped, then the table left alone until the hint
// has shown. The time is a frame's; `layers` as in BM_DrawDragFrame.
void BM_DrawHintFrames(benchmark::State& state) {
  DealtTable t;
  if (!t.backend) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  t.app->tap(engine::Vec2(115, 720 - 500));
  t.app->advance(7.5f);
  std::vector<engine::DrawList> frames;
  for (int i = 0; i < 120; ++i) {
    t.app->frames(1);
    const engine::DrawList& list = t.app->manager().getLastDrawList();
    if (frames.empty() || !(list == frames.back())) frames.push_back(list);
  }
  if (frames.size() < 10) {
    state.SkipWithError("no hint showed");
    return;
  }
  engine::GlRenderer& renderer = t.backend->getGlRenderer();
  renderer.render(frames.back(), t.design);
  glFinish();
  size_t i = 0;
  long long layered = 0, damaged = 0;
  for (auto _ : state) {
    renderer.render(frames[i++ % frames.size()], t.design);
    layered += renderer.getLastStats().quadPixels;
    damaged += renderer.getLastStats().damagedPixels;
    t.backend->present();
    glFinish();
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["damaged_px"] = static_cast<double>(damaged) / static_cast<double>(state.iterations());
  state.counters["layers"] = damaged > 0 ? static_cast<double>(layered) / static_cast<double>(damaged) : 0.0;
}
BENCHMARK(BM_DrawHintFrames)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
