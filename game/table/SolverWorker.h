#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "game/table/PositionSolver.h"

// The table's solver thread: one position at a time, the newest wins. It is
// its own thread, not the saved game's ordered queue, so a long search never
// holds up a save. Submitting a new position cancels the search running;
// only the newest job's answer is kept. The thread starts with the first
// job, so a table that never asks never has one.
class SolverWorker {
 public:
  SolverWorker() = default;
  ~SolverWorker();
  SolverWorker(const SolverWorker&) = delete;
  SolverWorker& operator=(const SolverWorker&) = delete;

  struct Answer {
    uint64_t job = 0;
    solver::Result result;
  };

  void submit(uint64_t job, const solver::Position& position, const solver::Budget& budget,
              solver::Collection collection = solver::Collection::Optional);
  // Drops the waiting job and stops the running one; no answer comes.
  void cancel();
  // The newest job's answer once it is there (once).
  std::optional<Answer> take();
  // Blocks until nothing waits and nothing runs, or `seconds` of real time
  // have passed (false then): a virtual clock can then step in lockstep with
  // the searches, each of them taking no time of its own.
  bool waitUntilIdle(double seconds);
  // Searches begun by every worker of the process, and those cut short by
  // a cancel: what tests look at to see that work was, or was not, done.
  static uint64_t searchesStarted();
  static uint64_t searchesCancelled();

  // While a Hold lives, every search of every worker waits at its start as
  // a long search would run, until the Hold is released or the search is
  // cancelled: "a search is running" becomes a state a test sets instead of
  // a race with the library's speed.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void release();
    // Blocks until a search not yet cancelled is held, or `seconds` of real
    // time have passed (false then).
    bool waitForSearch(double seconds = 30.0);

   private:
    bool released_ = false;
  };

 private:
  struct Job {
    uint64_t id = 0;
    solver::Position position;
    solver::Budget budget;
    solver::Collection collection = solver::Collection::Optional;
  };
  void run();
  // Sets the running search's cancel flag and wakes it if a Hold keeps it.
  void cancelRunningSearch();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<Job> waiting_;
  std::optional<Answer> answer_;
  uint64_t running_ = 0;  // the job being searched, 0 for none
  bool stopping_ = false;
  std::atomic<bool> cancelRunning_{false};
  std::thread thread_;
};
