#include "game/table/SolverWorker.h"

#include <chrono>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<uint64_t> gStarted{0};
std::atomic<uint64_t> gCancelled{0};

// The hold shared by every worker: whether searches wait at their start,
// and the cancel flags of those waiting now.
struct HoldGate {
  std::mutex mutex;
  std::condition_variable changed;
  int holds = 0;
  std::vector<const std::atomic<bool>*> waiting;
};

HoldGate& gate() {
  static HoldGate g;
  return g;
}

// Returns once no Hold is left or the search is cancelled.
void passGate(const std::atomic<bool>& cancel) {
  HoldGate& g = gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  if (g.holds == 0) return;
  g.waiting.push_back(&cancel);
  g.changed.notify_all();
  g.changed.wait(lock, [&] { return g.holds == 0 || cancel.load(); });
  std::erase(g.waiting, &cancel);
  g.changed.notify_all();
}

// A flag set outside the gate's lock is seen by a search waiting there only
// once the gate is told.
void wakeGate() {
  HoldGate& g = gate();
  { std::lock_guard<std::mutex> lock(g.mutex); }
  g.changed.notify_all();
}

}  // namespace

uint64_t SolverWorker::searchesStarted() { return gStarted.load(); }
uint64_t SolverWorker::searchesCancelled() { return gCancelled.load(); }

SolverWorker::Hold::Hold() {
  std::lock_guard<std::mutex> lock(gate().mutex);
  ++gate().holds;
}

SolverWorker::Hold::~Hold() { release(); }

void SolverWorker::Hold::release() {
  if (released_) return;
  released_ = true;
  {
    std::lock_guard<std::mutex> lock(gate().mutex);
    --gate().holds;
  }
  gate().changed.notify_all();
}

bool SolverWorker::Hold::waitForSearch(double seconds) {
  HoldGate& g = gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  return g.changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    for (const std::atomic<bool>* cancel : g.waiting) {
      if (!cancel->load()) return true;
    }
    return false;
  });
}

SolverWorker::~SolverWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.reset();
    cancelRunning_ = true;
  }
  wakeGate();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SolverWorker::cancelRunningSearch() {
  cancelRunning_ = true;
  wakeGate();
}

void SolverWorker::submit(uint64_t job, const solver::Position& position, const solver::Budget& budget,
                          solver::Collection collection) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = Job{job, position, budget, collection};
    answer_.reset();
    if (running_ != 0) cancelRunningSearch();
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_all();
}

void SolverWorker::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.reset();
  answer_.reset();
  if (running_ != 0) cancelRunningSearch();
  idle_.notify_all();
}

std::optional<SolverWorker::Answer> SolverWorker::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Answer> out = std::move(answer_);
  answer_.reset();
  return out;
}

bool SolverWorker::waitUntilIdle(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [this] { return !waiting_.has_value() && running_ == 0; });
}

void SolverWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
    if (stopping_) return;
    Job job = std::move(*waiting_);
    waiting_.reset();
    running_ = job.id;
    cancelRunning_ = false;
    lock.unlock();

    ++gStarted;
    passGate(cancelRunning_);
    solver::Result result = solver::solve(job.position, job.budget, &cancelRunning_, job.collection);
#ifdef __GLIBC__
    // A long search freed tens of megabytes in this thread's arena; the
    // allocator would otherwise keep them for a search that may never come.
    malloc_trim(0);
#endif

    lock.lock();
    running_ = 0;
    if (result.verdict == solver::Verdict::Cancelled) {
      ++gCancelled;
    } else if (!waiting_.has_value() && !cancelRunning_) {
      answer_ = Answer{job.id, std::move(result)};
    }
    idle_.notify_all();
  }
}
