#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

// Work stepped once a frame ahead of every call-back: the running actions.
// They are built on the node tree, which is built on the scheduler, so they
// hand themselves in here (Scheduler::setLeadingStep) instead of the
// scheduler reaching up for them.
class FrameStep {
 public:
  virtual void update(float dt) = 0;
  // Whether the next update() would change anything: while it would, the
  // frame loop may not sleep.
  virtual bool hasWork() const = 0;

 protected:
  ~FrameStep() = default;
};

// Runs time-driven call-backs on the frame loop. The scene manager calls
// update(dt) once per frame; it steps the leading step (the actions) first,
// then the per-frame updates (by priority, then in order of scheduling), then
// the interval call-backs (in order of scheduling).
//
// Call-backs belong to a target (any object address, usually a Node) under a
// key. Scheduling, unscheduling, pausing and resuming are all allowed from
// inside a call-back, including a call-back unscheduling itself: removals take
// effect at once (a removed call-back is not called again, not even later in
// the same frame), additions wait for the next frame.
//
// Time: interval 0 means every frame, and each call receives the time since
// the previous one (the frame's dt). A call-back with a longer interval fires
// once per elapsed interval (at most kMaxCatchUp times in one frame, after a
// stall; the rest of the stall is dropped) and each call receives the time it
// accounts for: the interval (the delay, for a delayed first call). The
// remainder carries into the next frame, so the cadence does not drift. Times
// within kTimeEpsilon of a deadline count as reached, so sixty 1/60 s frames
// make exactly one second despite float rounding.
class Scheduler {
 public:
  using Callback = std::function<void(float)>;
  static constexpr unsigned kRepeatForever = ~0u;
  static constexpr int kMaxCatchUp = 5;
  static constexpr double kTimeEpsilon = 1e-5;

  static Scheduler& getInstance();
  // The instance if one exists (no creation): for destructors running late.
  static Scheduler* existingInstance();
  static void destroyInstance();

  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // What update() steps first, for every scheduler there is; null: nothing.
  // The action manager sets itself while it exists.
  static void setLeadingStep(FrameStep* step);

  void update(float dt);

  // repeat: further calls after the first (kRepeatForever: no end); delay:
  // time before the first call (0: the first call comes after one interval).
  // When `target`/`key` is already scheduled, only its interval changes.
  // `paused` applies when the target has no pause state yet.
  void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                const std::string& key);
  void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
  }
  void unschedule(const std::string& key, const void* target);
  bool isScheduled(const std::string& key, const void* target) const;
  // Interval of a scheduled call-back (negative when there is none).
  float getInterval(const std::string& key, const void* target) const;

  // The per-frame update of a target (one per target; a second call changes
  // nothing but the priority).
  void scheduleUpdate(Callback callback, void* target, int priority, bool paused);
  void unscheduleUpdate(const void* target);
  bool isUpdateScheduled(const void* target) const;

  // Removes everything the target has scheduled and forgets its pause state.
  void unscheduleAllForTarget(const void* target);
  void unscheduleAll();

  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;

  // Multiplies every dt (1 = real time).
  void setTimeScale(float scale) { timeScale_ = scale; }
  float getTimeScale() const { return timeScale_; }

  size_t getScheduledCount() const;
  // Seconds of unscaled time until update() would call anything: 0 while the
  // leading step has work (an action runs) or a per-frame update (or a call-back every frame) is
  // scheduled, infinity when nothing is. Paused targets do not count. A
  // frame loop with nothing else to do may sleep this long.
  double timeToNextCall() const;
  // Grows with every call-back fired and every update that stepped actions:
  // whoever compares it across an update knows whether anything ran.
  uint64_t getCallCount() const { return calls_; }

 private:
  Scheduler() = default;
  ~Scheduler();

  struct Timer {
    void* target = nullptr;
    std::string key;
    Callback callback;
    double interval = 0;
    double elapsed = 0;
    double delay = 0;
    bool waitingForDelay = false;
    unsigned repeat = kRepeatForever;
    unsigned timesExecuted = 0;
    bool dead = false;
  };
  struct UpdateEntry {
    void* target = nullptr;
    Callback callback;
    int priority = 0;
    uint64_t order = 0;
    bool dead = false;
  };

  Timer* findTimer(const std::string& key, const void* target) const;
  UpdateEntry* findUpdate(const void* target) const;
  void fireTimer(Timer& timer, double dt);
  void purge();

  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<std::unique_ptr<Timer>> pendingTimers_;  // scheduled during update
  std::vector<std::unique_ptr<UpdateEntry>> updates_;  // sorted by (priority, order)
  std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
  std::unordered_set<const void*> pausedTargets_;
  uint64_t nextOrder_ = 0;
  float timeScale_ = 1.0f;
  uint64_t calls_ = 0;
  int updating_ = 0;
  bool needsPurge_ = false;
};

}  // namespace engine
