#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/storage/SettingsBatch.h"

namespace engine {

class SettingsFile;

// The changes a settings store's reads already see and its file does not yet
// hold, oldest first, each batch as it was committed. They reach the file in
// that order, each batch still one transaction, so a win's statistics and
// its finished save land together; the first batch the file will not take
// holds back everything behind it. Used under the store's write lock.
class SettingsQueue {
 public:
  using Operations = std::vector<SettingsBatch::Operation>;

  bool empty() const { return batches_.empty(); }
  void push(Operations ops);

  // Writes what waits, oldest first, until a batch fails for the file's
  // state (a lock, a full disk), waiting on a lock no later than `deadline`.
  // A batch the file refuses for what it is can never land: it is dropped,
  // with a log line, so that it holds back nothing. `name` names the file in
  // the log.
  void writeTo(SettingsFile& file, std::chrono::steady_clock::time_point deadline, const char* name);
  // Changes pushed since the queue was last empty, for the log.
  size_t changesWaiting() const { return since_; }
  // At close: names what could never be written, in the log, and forgets it.
  void reportLost(const char* name);

  // "key 'k'", or "a batch of n changes (at change i, key 'k')": what a log
  // line names for a batch that failed at its failedAt-th change (0: at its
  // start or its end).
  static std::string describe(const Operations& ops, size_t failedAt);

 private:
  std::deque<Operations> batches_;
  size_t since_ = 0;
};

}  // namespace engine
