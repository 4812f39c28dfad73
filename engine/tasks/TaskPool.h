#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// One ordered I/O queue served by one worker thread. Tasks run one at a time
// in the order they were enqueued (across all submitting threads, the order
// in which enqueue took the queue's lock), so a later write never overtakes
// an earlier one.
//
// A task that throws is logged and skipped; the worker carries on. After
// shutdown() nothing is dropped: enqueue runs the task on the caller instead
// (and says so once in the log).
//
// The process-wide queue is getInstance(); separate instances are only for
// tests and tools.
class TaskPool {
 public:
  static TaskPool& getInstance();
  // The pool if one exists (null: none made yet, or destroyed).
  static TaskPool* existingInstance();
  // shutdown() + free. Undelivered main-thread callbacks are discarded: by
  // the time the engine tears down, nobody is left to receive them.
  static void destroyInstance();

  TaskPool();
  ~TaskPool();  // shutdown()
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Any thread, tasks included.
  void enqueue(std::function<void()> task);
  // `work` runs on the worker; `thenOnMain` (may be empty) is then queued for
  // the next runMainThreadCallbacks(). It is queued even when `work` threw,
  // so a caller waiting for an answer always gets one: `work` should leave
  // its result empty in that case.
  void enqueue(std::function<void()> work, std::function<void()> thenOnMain);

  // Blocks until every task enqueued before the call has finished. Must not
  // be called from a task (it would wait for itself).
  void drain();
  // Lets the worker finish everything queued (including tasks that queued
  // tasks meanwhile), then joins it. Idempotent.
  void shutdown();
  bool isShutDown() const;

  // Runs, on the calling thread, the main-thread halves whose work has
  // finished, in the order the work finished. Callbacks queued while this
  // runs wait for the next call. Returns how many ran.
  size_t runMainThreadCallbacks();

  // Tasks enqueued but not finished yet.
  size_t pendingTaskCount() const;
  // Main-thread halves waiting for runMainThreadCallbacks(). A task counts
  // as finished only once its half is queued, so a caller that finds no
  // task pending and then none of these has missed nothing.
  bool hasMainThreadCallbacks() const;
  // Called, on the worker's thread, each time a main-thread half is queued:
  // a main loop asleep until input wakes for it. Empty: nobody to wake.
  void setMainThreadWaker(std::function<void()> waker);
  // Whether the calling thread is this pool's worker.
  bool isWorkerThread() const;

 private:
  enum class State { Running, Stopping, Stopped };

  void workerLoop();
  void runGuarded(const std::function<void()>& fn, const char* what);
  void runInline(std::function<void()> work, std::function<void()> thenOnMain);

  struct Entry {
    std::function<void()> work;
    std::function<void()> thenOnMain;
  };

  mutable std::mutex mutex_;
  std::condition_variable wake_;      // worker: something queued, or stop
  std::condition_variable finished_;  // drainers: another task finished
  std::deque<Entry> queue_;
  uint64_t submitted_ = 0;
  uint64_t completed_ = 0;
  State state_ = State::Running;
  bool loggedInline_ = false;
  std::thread worker_;
  std::thread::id workerId_;
  std::mutex shutdownMutex_;  // serialises concurrent shutdown() calls

  mutable std::mutex callbackMutex_;
  std::vector<std::function<void()>> mainCallbacks_;
  std::function<void()> waker_;  // under callbackMutex_
};

}  // namespace engine
