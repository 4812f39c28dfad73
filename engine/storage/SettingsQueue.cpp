/*
 * Holds committed batches in a deque and drains it from the front into a SettingsFile. A batch
 * leaves only once it has landed, been refused for good, or been reported lost at close. A running
 * count of changes goes along for the log and outlives partial drains.
 */
#include "engine/storage/SettingsQueue.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/SettingsFile.h"

namespace engine {

std::string SettingsQueue::describe(const Operations& ops, size_t failedAt) {
  if (ops.size() == 1) return "key '" + ops[0].key + "'";
  std::string what = "a batch of " + std::to_string(ops.size()) + " changes";
  // failedAt counts from 1, so change 3 is ops[2]; 0 has no key to name.
  if (failedAt > 0) what += " (at change " + std::to_string(failedAt) + ", key '" + ops[failedAt - 1].key + "')";
  return what;
}

void SettingsQueue::push(Operations ops) {
  since_ += ops.size();
  batches_.push_back(std::move(ops));
}

void SettingsQueue::writeTo(SettingsFile& file, std::chrono::steady_clock::time_point deadline, const char* name) {
  if (batches_.empty()) return;
  while (!batches_.empty()) {
    // Recomputed for each batch, so all of them share one deadline; once it has passed, the count
    // is zero or negative.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const SettingsFile::Attempt attempt = file.write(batches_.front(), static_cast<int>(left.count()));
    if (attempt.ok()) {
      batches_.pop_front();
      continue;
    }
    // The batch stays at the front, so the next call retries it first and order holds.
    if (!SettingsFile::isRefusalCode(attempt.code)) return;
    // It was accepted once and the reads have seen it; only the file never
    // will. Dropping it keeps it from holding back everything after it.
    logError("SettingsStore: %s: dropped %s that had waited: %s", name,
             describe(batches_.front(), attempt.failedAt).c_str(), attempt.fault.c_str());
    // Batches that landed stay counted until the queue drains: with 3 and 2 pushed and only the
    // first written, since_ stays 5, and a later call logs 5. Dropped changes are taken out.
    since_ -= std::min(since_, batches_.front().size());
    batches_.pop_front();
  }
  logInfo("SettingsStore: %s: wrote the %zu changes that had waited", name, since_);
  since_ = 0;
}

void SettingsQueue::reportLost(const char* name) {
  if (batches_.empty()) return;
  size_t changes = 0;
  std::vector<std::string> keys;
  for (const auto& batch : batches_) {
    changes += batch.size();
    for (const auto& op : batch) {
      // Keeps first-seen order; a key changed twice counts as two changes but is named once.
      if (std::find(keys.begin(), keys.end(), op.key) == keys.end()) keys.push_back(op.key);
    }
  }
  std::string named;
  for (size_t i = 0; i < keys.size() && i < 12; ++i) named += (i > 0 ? ", " : "") + keys[i];
  // With 15 distinct keys, 12 are named and the line ends in "and 3 more".
  if (keys.size() > 12) named += ", and " + std::to_string(keys.size() - 12) + " more";
  logError("SettingsStore: %s: closing with %zu changes in %zu batches that could not be written; lost: %s", name,
           changes, batches_.size(), named.c_str());
  batches_.clear();
}

}  // namespace engine
