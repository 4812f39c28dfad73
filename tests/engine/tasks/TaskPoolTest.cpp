/*
 * Checks a task queue served by one worker thread, whose tasks may carry a second half that waits
 * for runMainThreadCallbacks. Tasks write mostly to plain locals captured by reference, so results
 * are read only once drain, shutdown or destroyInstance has returned, or once the task has run
 * inline. One test uses the shared instance and destroys it at the end; the others build their own
 * pool.
 */
#include "engine/tasks/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/LogCapture.h"

namespace {

using engine::TaskPool;

TEST(TaskPoolTest, tasksFromSeveralThreadsRunOneAtATimeInEachThreadsOrder) {
  constexpr int kThreads = 6;
  constexpr int kPerThread = 400;
  TaskPool pool;
  std::vector<std::pair<int, int>> ran;  // (thread, sequence); worker only
  // Number of tasks currently inside their body. fetch_add returns the value before the addition,
  // so anything but 0 means another task is still in progress.
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};

  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        pool.enqueue([&, t, i] {
          if (running.fetch_add(1) != 0) overlaps.fetch_add(1);
          ran.emplace_back(t, i);
          // Gives other threads a chance to run between the two counter updates, which makes an
          // overlap more likely to show.
          std::this_thread::yield();
          running.fetch_sub(1);
        });
      }
    });
  }
  // Producers must finish first: drain only covers what is already queued, and all 2400 tasks have
  // to be in before ran is read.
  for (auto& p : producers) p.join();
  pool.drain();

  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(overlaps.load(), 0);
  // next[t] is the sequence number expected from thread t. Threads may interleave freely, so
  // (0,0), (1,0), (0,1) passes, while (0,1) ahead of (0,0) fails.
  std::vector<int> next(kThreads, 0);
  for (const auto& [t, i] : ran) {
    ASSERT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t << "'s tasks ran out of order";
    ++next[static_cast<size_t>(t)];
  }
}

TEST(TaskPoolTest, drainWaitsForEverythingQueuedBeforeIt) {
  TaskPool pool;
  std::vector<int> order;
  std::atomic<bool> aboutToDrain{false};
  std::atomic<bool> release{false};
  // The first task holds the worker until well after the main thread has
  // gone into drain, so a drain that returned early would find tasks unrun.
  pool.enqueue([&] {
    while (!release.load()) std::this_thread::yield();
    order.push_back(0);
  });
  for (int i = 1; i < 50; ++i) pool.enqueue([&order, i] { order.push_back(i); });
  std::thread releaser([&] {
    while (!aboutToDrain.load()) std::this_thread::yield();
    // The flag is raised just before drain is called, so these yields give the main thread time to
    // get inside it. The expectations hold whatever the timing; the delay only makes an early
    // return easier to catch.
    for (int i = 0; i < 20000; ++i) std::this_thread::yield();
    release.store(true);
  });
  // The blocked first task counts as pending too: 1 + 49 = 50. It cannot finish before this check,
  // because its release waits for aboutToDrain.
  EXPECT_EQ(pool.pendingTaskCount(), 50u);
  aboutToDrain.store(true);
  pool.drain();
  releaser.join();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
  EXPECT_EQ(pool.pendingTaskCount(), 0u);
}

TEST(TaskPoolTest, shutdownRunsQueuedTasksIncludingOnesQueuedByTasks) {
  TaskPool pool;
  int plain = 0;
  bool followUp = false;
  for (int i = 0; i < 500; ++i) pool.enqueue([&plain] { ++plain; });
  // The inner task is queued from the worker, possibly when shutdown has already begun, and must
  // still run before shutdown returns.
  pool.enqueue([&] { pool.enqueue([&followUp] { followUp = true; }); });
  pool.shutdown();
  EXPECT_TRUE(pool.isShutDown());
  EXPECT_EQ(plain, 500);
  EXPECT_TRUE(followUp);
}

TEST(TaskPoolTest, enqueueAfterShutdownRunsInlineAndLogsOnce) {
  harness::LogCapture log;
  TaskPool pool;
  pool.shutdown();
  std::vector<std::thread::id> where;
  // With the pool shut down, each task runs on the calling thread before enqueue returns, so where
  // can be read without a drain.
  for (int i = 0; i < 3; ++i) pool.enqueue([&where] { where.push_back(std::this_thread::get_id()); });
  ASSERT_EQ(where.size(), 3u);
  for (const auto& id : where) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(log.lines().size(), 1u);
  pool.shutdown();  // a second shutdown is harmless
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(TaskPoolTest, throwingTaskIsLoggedAndTheWorkerCarriesOn) {
  harness::LogCapture log;
  TaskPool pool;
  std::vector<int> ran;
  pool.enqueue([&ran] { ran.push_back(1); });
  pool.enqueue([] { throw std::runtime_error("disk on fire"); });
  // An int is not a std::exception, so it has no what() text; the log line is recognised by
  // "non-standard" instead.
  pool.enqueue([] { throw 42; });
  pool.enqueue([&ran] { ran.push_back(2); });
  pool.drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].text.find("disk on fire"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[1].text.find("non-standard"), std::string::npos) << lines[1].text;
}

TEST(TaskPoolTest, mainThreadHalvesRunOnlyInsideRunMainThreadCallbacks) {
  TaskPool pool;
  std::vector<std::string> events;  // main-thread halves only
  std::vector<int> results(3, 0);
  std::vector<std::thread::id> callbackThreads;
  for (int i = 0; i < 3; ++i) {
    // The work half stores 10, 20 and 30 on the worker; the second half reads the same slot later,
    // which shows that it follows its own work.
    pool.enqueue([&results, i] { results[static_cast<size_t>(i)] = (i + 1) * 10; },
                 [&, i] {
                   callbackThreads.push_back(std::this_thread::get_id());
                   events.push_back("done " + std::to_string(results[static_cast<size_t>(i)]));
                 });
  }
  // Waits for the work halves only. The callbacks stay queued, so events must still be empty here.
  pool.drain();
  EXPECT_TRUE(events.empty()) << "a main-thread half ran before it was asked for";
  EXPECT_EQ(pool.runMainThreadCallbacks(), 3u);
  EXPECT_EQ(events, (std::vector<std::string>{"done 10", "done 20", "done 30"}));
  for (const auto& id : callbackThreads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(pool.runMainThreadCallbacks(), 0u);
  EXPECT_EQ(events.size(), 3u);
}

TEST(TaskPoolTest, mainThreadHalfStillRunsWhenTheWorkThrew) {
  harness::LogCapture log;
  TaskPool pool;
  bool answered = false;
  pool.enqueue([] { throw std::runtime_error("decode failed"); }, [&answered] { answered = true; });
  pool.drain();
  // The exception ends the work half but does not cancel its callback, so a caller waiting for an
  // answer still gets one.
  EXPECT_EQ(pool.runMainThreadCallbacks(), 1u);
  EXPECT_TRUE(answered);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(TaskPoolTest, callbackQueuedFromACallbackWaitsForTheNextRound) {
  TaskPool pool;
  int rounds = 0;
  pool.enqueue([] {},
               [&] {
                 ++rounds;
                 pool.enqueue([] {}, [&rounds] { ++rounds; });
                 // Makes the new callback ready while the current round is still running. The
                 // round must nevertheless return 1 and leave it for the next call.
                 pool.drain();
               });
  pool.drain();
  EXPECT_EQ(pool.runMainThreadCallbacks(), 1u);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(pool.runMainThreadCallbacks(), 1u);
  EXPECT_EQ(rounds, 2);
}

TEST(TaskPoolTest, sharedInstanceIsRecreatedAfterDestroyAndFlushesOnDestroy) {
  TaskPool& first = TaskPool::getInstance();
  EXPECT_EQ(&first, &TaskPool::getInstance());
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) first.enqueue([&ran] { ran.fetch_add(1); });
  // A task reaching for the shared pool during the final drain lands in the
  // same queue and still runs.
  first.enqueue([&ran] { TaskPool::getInstance().enqueue([&ran] { ran.fetch_add(1000); }); });
  TaskPool::destroyInstance();
  // 100 single increments plus 1000 from the task queued during the final drain.
  EXPECT_EQ(ran.load(), 1100);
  TaskPool& second = TaskPool::getInstance();
  EXPECT_FALSE(second.isShutDown());
  bool ranOnSecond = false;
  second.enqueue([&ranOnSecond] { ranOnSecond = true; });
  second.drain();
  EXPECT_TRUE(ranOnSecond);
  // Leaves no shared pool behind for later tests in the same process.
  TaskPool::destroyInstance();
}

TEST(TaskPoolTest, isWorkerThreadTellsTheWorkerFromTheCaller) {
  TaskPool pool;
  bool insideTask = false;
  pool.enqueue([&] { insideTask = pool.isWorkerThread(); });
  pool.drain();
  EXPECT_TRUE(insideTask);
  EXPECT_FALSE(pool.isWorkerThread());
}

}  // namespace
