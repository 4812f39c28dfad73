/*
 * Runs searches on one background thread and holds the newest result for polling. Callers and
 * run() share a one-job slot and an answer under mutex_, which is released during the search so
 * that submit() and cancel() need not wait for it to end.
 */
#include "game/table/SolverWorker.h"

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<uint64_t> gStarted{0};
std::atomic<uint64_t> gCancelled{0};

}  // namespace

uint64_t SolverWorker::searchesStarted() { return gStarted.load(); }
uint64_t SolverWorker::searchesCancelled() { return gCancelled.load(); }

SolverWorker::~SolverWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.reset();
    cancelRunning_ = true;
  }
  wake_.notify_all();
  // Joined with the lock released: run() has to take mutex_ again after a search before it can see
  // stopping_.
  if (thread_.joinable()) thread_.join();
}

void SolverWorker::submit(uint64_t job, const solver::Position& position, const solver::Budget& budget) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = Job{job, position, budget};
    answer_.reset();
    if (running_ != 0) cancelRunning_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_all();
}

void SolverWorker::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.reset();
  answer_.reset();
  if (running_ != 0) cancelRunning_ = true;
}

std::optional<SolverWorker::Answer> SolverWorker::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Answer> out = std::move(answer_);
  answer_.reset();
  return out;
}

void SolverWorker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
    if (stopping_) return;
    Job job = std::move(*waiting_);
    waiting_.reset();
    running_ = job.id;
    // Cleared in the same locked stretch that sets running_, so a cancel arriving once the search
    // is under way is not wiped out.
    cancelRunning_ = false;
    lock.unlock();

    ++gStarted;
    solver::Result result = solver::solve(job.position, job.budget, &cancelRunning_);
#ifdef __GLIBC__
    // A long search freed tens of megabytes in this thread's arena; the
    // allocator would otherwise keep them for a search that may never come.
    malloc_trim(0);
#endif

    lock.lock();
    running_ = 0;
    // A search may finish before it notices the flag, so the verdict alone does not decide: a
    // submit or cancel made meanwhile drops the answer too.
    if (result.verdict == solver::Verdict::Cancelled) {
      ++gCancelled;
    } else if (!waiting_.has_value() && !cancelRunning_) {
      answer_ = Answer{job.id, std::move(result)};
    }
  }
}
