#include "engine/tasks/TaskPool.h"

#include <cassert>
#include <exception>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}

TaskPool*& instancePointer() {
  static TaskPool* pool = nullptr;
  return pool;
}

}  // namespace

TaskPool& TaskPool::getInstance() {
  std::lock_guard lock(instanceMutex());
  TaskPool*& pool = instancePointer();
  if (pool == nullptr) pool = new TaskPool();
  return *pool;
}

TaskPool* TaskPool::existingInstance() {
  std::lock_guard lock(instanceMutex());
  return instancePointer();
}

void TaskPool::destroyInstance() {
  TaskPool* pool = nullptr;
  {
    std::lock_guard lock(instanceMutex());
    pool = instancePointer();
  }
  if (pool == nullptr) return;
  // Shut down while the instance is still published: a task that reaches for
  // getInstance() during the final drain must find this pool (and queue its
  // follow-up here), not start a new one.
  pool->shutdown();
  {
    std::lock_guard lock(instanceMutex());
    instancePointer() = nullptr;
  }
  delete pool;
}

TaskPool::TaskPool() {
  std::lock_guard lock(mutex_);
  worker_ = std::thread([this] { workerLoop(); });
  workerId_ = worker_.get_id();
}

TaskPool::~TaskPool() { shutdown(); }

void TaskPool::enqueue(std::function<void()> task) { enqueue(std::move(task), {}); }

void TaskPool::enqueue(std::function<void()> work, std::function<void()> thenOnMain) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Stopped) {
      queue_.push_back(Entry{std::move(work), std::move(thenOnMain)});
      ++submitted_;
      wake_.notify_one();
      return;
    }
  }
  runInline(std::move(work), std::move(thenOnMain));
}

void TaskPool::runInline(std::function<void()> work, std::function<void()> thenOnMain) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = !loggedInline_;
    loggedInline_ = true;
  }
  if (first) logWarning("TaskPool: enqueue after shutdown; running tasks on the caller's thread");
  if (work) runGuarded(work, "task");
  if (thenOnMain) {
    std::lock_guard lock(callbackMutex_);
    mainCallbacks_.push_back(std::move(thenOnMain));
    if (waker_) waker_();
  }
}

void TaskPool::drain() {
  std::unique_lock lock(mutex_);
  assert(std::this_thread::get_id() != workerId_ && "TaskPool::drain called from a task");
  if (std::this_thread::get_id() == workerId_) return;
  const uint64_t target = submitted_;
  finished_.wait(lock, [&] { return completed_ >= target; });
}

void TaskPool::shutdown() {
  std::lock_guard serial(shutdownMutex_);
  {
    std::lock_guard lock(mutex_);
    assert(std::this_thread::get_id() != workerId_ && "TaskPool::shutdown called from a task");
    if (state_ == State::Stopped || std::this_thread::get_id() == workerId_) return;
    state_ = State::Stopping;
    wake_.notify_one();
  }
  if (worker_.joinable()) worker_.join();
}

bool TaskPool::isShutDown() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Stopped;
}

size_t TaskPool::runMainThreadCallbacks() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(callbackMutex_);
    ready.swap(mainCallbacks_);
  }
  for (const auto& callback : ready) runGuarded(callback, "main-thread callback");
  return ready.size();
}

bool TaskPool::hasMainThreadCallbacks() const {
  std::lock_guard lock(callbackMutex_);
  return !mainCallbacks_.empty();
}

void TaskPool::setMainThreadWaker(std::function<void()> waker) {
  std::lock_guard lock(callbackMutex_);
  waker_ = std::move(waker);
}

size_t TaskPool::pendingTaskCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(submitted_ - completed_);
}

bool TaskPool::isWorkerThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == workerId_;
}

void TaskPool::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return !queue_.empty() || state_ != State::Running; });
    if (queue_.empty()) {
      // Stopping with nothing left. Flipping to Stopped under the same lock
      // that enqueue takes means a task either made it into the queue (and
      // ran above) or will run inline: none falls in between.
      state_ = State::Stopped;
      finished_.notify_all();
      return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    if (entry.work) runGuarded(entry.work, "task");
    if (entry.thenOnMain) {
      std::lock_guard callbackLock(callbackMutex_);
      mainCallbacks_.push_back(std::move(entry.thenOnMain));
      // Under the lock, so a waker being taken away is never called after.
      if (waker_) waker_();
    }
    // Destroy the task's captures before counting it done, so a drainer that
    // wakes up may free whatever they referred to.
    entry = Entry{};
    lock.lock();
    ++completed_;
    finished_.notify_all();
  }
}

void TaskPool::runGuarded(const std::function<void()>& fn, const char* what) {
  try {
    fn();
  } catch (const std::exception& e) {
    logError("TaskPool: a %s threw: %s", what, e.what());
  } catch (...) {
    logError("TaskPool: a %s threw a non-standard exception", what);
  }
}

}  // namespace engine
