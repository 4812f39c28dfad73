#include <benchmark/benchmark.h>

#include "game/dialogs/SplashTitle.h"

// The splash's title line composed on the CPU (letters, rim, cream line,
// shadow, gold), at the densities a desktop window has. It runs once a start,
// for each of the two lines; `pixels` is the picture it makes.
namespace {

void BM_SplashTitleLine(benchmark::State& state) {
  const float density = static_cast<float>(state.range(0));
  size_t pixels = 0;
  for (auto _ : state) {
    const engine::Image line = splashtitle::drawLine("FreeCell", 76, 420, density);
    pixels = line.pixels.size() / 4;
    benchmark::DoNotOptimize(line.pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_SplashTitleLine)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
