/*
 * Times three operations on the settings store: rewriting one 2048-byte text, committing six
 * values as one batch, and reading back an integer. Each benchmark opens its own store in a
 * temporary directory and starts its clock only after that setup. Once the loop ends, the elapsed
 * time is turned into a per-operation share of a frame.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"

// Each benchmark reports `frame_share`: the wall-clock time of one operation
// divided by a 60 Hz frame (16.7 ms), so 0.01 is a hundredth of the budget.

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Owns the store and its directory for one benchmark call, so values from one call don't carry
// over to the next.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fc-storage-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    store_ = engine::SettingsStore::open(dir_ + "/settings.sqlite");
  }
  ~BenchStore() {
    // The store has to go before its directory, so the database isn't deleted while still open.
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;

  engine::SettingsStore& store() { return *store_; }

 private:
  std::string dir_;
  std::unique_ptr<engine::SettingsStore> store_;
};

using Clock = std::chrono::steady_clock;

void reportFrameShare(benchmark::State& state, Clock::time_point start) {
  const std::chrono::duration<double> elapsed = Clock::now() - start;
  // The floor of 1 keeps the division defined when nothing ran. For example, 1000 operations in
  // 0.5 s are 0.5 ms each, a share of 0.03.
  const auto operations = std::max<benchmark::IterationCount>(state.iterations(), 1);
  const double perOperation = elapsed.count() / static_cast<double>(operations);
  state.counters["frame_share"] = perOperation / kFrameSeconds;
}

// The saved game's longest texts (a column or the undo list) are about this size.
void BM_SetString2KB(benchmark::State& state) {
  BenchStore bench;
  if (!bench.store().isPersistent()) state.SkipWithError("no writable temporary directory");
  std::string value(2048, '0');
  int n = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    // Overwrites one digit and keeps the length at 2048: n = 2049 puts '9' at index 1.
    value[static_cast<size_t>(n % 2048)] = static_cast<char>('0' + n % 10);
    benchmark::DoNotOptimize(bench.store().setStringForKey("oprate_step", value));
    ++n;
  }
  reportFrameShare(state, start);
}
BENCHMARK(BM_SetString2KB)->UseRealTime();

void BM_CommitBatchOf6Keys(benchmark::State& state) {
  BenchStore bench;
  if (!bench.store().isPersistent()) state.SkipWithError("no writable temporary directory");
  int n = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    engine::SettingsBatch batch;
    // Four of the six values change with n; the state and the column text stay the same.
    batch.setIntegerForKey("save_game_state", 3)
        .setIntegerForKey("save_step", n)
        .setIntegerForKey("save_time", n * 2)
        .setIntegerForKey("save_score", n * 5)
        .setIntegerForKey("game_combo", n % 7)
        .setStringForKey("save_move0", "1,1,2|2,3,2|13,4,2|12,3,2|11,2,2");
    benchmark::DoNotOptimize(bench.store().commit(batch));
    ++n;
  }
  reportFrameShare(state, start);
}
BENCHMARK(BM_CommitBatchOf6Keys)->UseRealTime();

void BM_GetInteger(benchmark::State& state) {
  BenchStore bench;
  for (int i = 0; i < 60; ++i) bench.store().setIntegerForKey("key_" + std::to_string(i), i);
  // Built ahead of the clock, so the loop times the lookup without the string concatenation.
  const std::string key = "key_31";
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(bench.store().getIntegerForKey(key, -1));
  reportFrameShare(state, start);
}
BENCHMARK(BM_GetInteger)->UseRealTime();

}  // namespace
