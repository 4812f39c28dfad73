/*
 * Runs per-frame updates and interval timers from one update() call, keeping each kind in a
 * running list and a pending list. While updating_ is above zero the running lists keep their
 * length and order: a removal only sets the entry's dead flag, and an addition goes to a pending
 * list. purge() then drops the dead, merges the pending and sorts the updates, at the end of the
 * outermost update() or at once for a removal made outside a frame. Lookups read both lists and
 * skip the dead, so a change made by a call-back shows immediately. Pauses are kept apart from the
 * entries, as a set of target addresses.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"

namespace engine {
namespace {

// A function-local static is set up on first use, so the slot is valid even when another file's
// static initialiser asks for the scheduler.
Scheduler*& instanceSlot() {
  static Scheduler* instance = nullptr;
  return instance;
}

// Kept outside the instance and not owned: it survives destroyInstance() and applies to the next
// scheduler created.
FrameStep* gLeadingStep = nullptr;

}  // namespace

Scheduler& Scheduler::getInstance() {
  Scheduler*& slot = instanceSlot();
  if (!slot) slot = new Scheduler();
  return *slot;
}

Scheduler* Scheduler::existingInstance() { return instanceSlot(); }

void Scheduler::destroyInstance() {
  Scheduler*& slot = instanceSlot();
  assert((!slot || slot->updating_ == 0) && "the scheduler cannot be destroyed from its own call-back");
  delete slot;
  slot = nullptr;
}

Scheduler::~Scheduler() = default;

void Scheduler::setLeadingStep(FrameStep* step) { gLeadingStep = step; }

// Skipping dead timers lets a key be scheduled again while its removed predecessor still waits for
// purge(); searching the pending list keeps two schedules in one frame from making duplicates.
Scheduler::Timer* Scheduler::findTimer(const std::string& key, const void* target) const {
  for (const auto* list : {&timers_, &pendingTimers_}) {
    for (const auto& t : *list) {
      if (!t->dead && t->target == target && t->key == key) return t.get();
    }
  }
  return nullptr;
}

Scheduler::UpdateEntry* Scheduler::findUpdate(const void* target) const {
  for (const auto* list : {&updates_, &pendingUpdates_}) {
    for (const auto& u : *list) {
      if (!u->dead && u->target == target) return u.get();
    }
  }
  return nullptr;
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
  if (!callback) {
    logError("Scheduler::schedule: empty call-back for key '%s'", key.c_str());
    return;
  }
  if (interval < 0) interval = 0;
  // The time already elapsed stays: at 0.8 s into a 1 s interval, a change to 0.5 s makes the
  // timer due on the next update.
  if (Timer* existing = findTimer(key, target)) {
    existing->interval = static_cast<double>(interval);
    return;
  }
  // The pause covers the whole target, so true also halts its other call-backs, while false does
  // not lift an earlier pause.
  if (paused) pausedTargets_.insert(target);
  auto timer = std::make_unique<Timer>();
  timer->target = target;
  timer->key = key;
  timer->callback = std::move(callback);
  timer->interval = static_cast<double>(interval);
  timer->delay = static_cast<double>(std::max(0.0f, delay));
  timer->waitingForDelay = delay > 0;
  timer->repeat = repeat;
  (updating_ ? pendingTimers_ : timers_).push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
  Timer* timer = findTimer(key, target);
  if (!timer) return;
  // During a frame this timer's own call-back may be the caller, so the object must outlive this
  // method; purge() frees it later.
  timer->dead = true;
  needsPurge_ = true;
  if (!updating_) purge();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
  return findTimer(key, target) != nullptr;
}

float Scheduler::getInterval(const std::string& key, const void* target) const {
  const Timer* timer = findTimer(key, target);
  return timer ? static_cast<float>(timer->interval) : -1.0f;
}

void Scheduler::scheduleUpdate(Callback callback, void* target, int priority, bool paused) {
  if (!callback) {
    logError("Scheduler::scheduleUpdate: empty call-back");
    return;
  }
  if (UpdateEntry* existing = findUpdate(target)) {
    if (existing->priority != priority) {
      existing->priority = priority;
      // Sorting in mid-frame would move entries under update()'s index and skip or repeat some, so
      // the new priority counts from the next frame.
      needsPurge_ = true;  // purge re-sorts
      if (!updating_) purge();
    }
    return;
  }
  if (paused) pausedTargets_.insert(target);
  auto entry = std::make_unique<UpdateEntry>();
  entry->target = target;
  entry->callback = std::move(callback);
  entry->priority = priority;
  // Breaks ties between equal priorities in purge(); it is kept when only the priority changes.
  entry->order = nextOrder_++;
  if (updating_) {
    pendingUpdates_.push_back(std::move(entry));
    needsPurge_ = true;
    return;
  }
  updates_.push_back(std::move(entry));
  needsPurge_ = true;
  purge();
}

void Scheduler::unscheduleUpdate(const void* target) {
  UpdateEntry* entry = findUpdate(target);
  if (!entry) return;
  entry->dead = true;
  needsPurge_ = true;
  if (!updating_) purge();
}

bool Scheduler::isUpdateScheduled(const void* target) const { return findUpdate(target) != nullptr; }

void Scheduler::unscheduleAllForTarget(const void* target) {
  for (auto* list : {&timers_, &pendingTimers_}) {
    for (auto& t : *list) {
      if (t->target == target) t->dead = true;
    }
  }
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& u : *list) {
      if (u->target == target) u->dead = true;
    }
  }
  // Targets are known by address alone: a pause left behind would also hold a new object created
  // at the same address.
  pausedTargets_.erase(target);
  needsPurge_ = true;
  if (!updating_) purge();
}

void Scheduler::unscheduleAll() {
  for (auto* list : {&timers_, &pendingTimers_}) {
    for (auto& t : *list) t->dead = true;
  }
  for (auto* list : {&updates_, &pendingUpdates_}) {
    for (auto& u : *list) u->dead = true;
  }
  pausedTargets_.clear();
  needsPurge_ = true;
  if (!updating_) purge();
}

void Scheduler::pauseTarget(const void* target) { pausedTargets_.insert(target); }

void Scheduler::resumeTarget(const void* target) { pausedTargets_.erase(target); }

bool Scheduler::isTargetPaused(const void* target) const { return pausedTargets_.count(target) != 0; }

size_t Scheduler::getScheduledCount() const {
  size_t n = 0;
  for (const auto* list : {&timers_, &pendingTimers_}) {
    n += static_cast<size_t>(std::count_if(list->begin(), list->end(), [](const auto& t) { return !t->dead; }));
  }
  for (const auto* list : {&updates_, &pendingUpdates_}) {
    n += static_cast<size_t>(std::count_if(list->begin(), list->end(), [](const auto& u) { return !u->dead; }));
  }
  return n;
}

double Scheduler::timeToNextCall() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // Scaled time does not advance, so no timer comes due; returning here also keeps the division
  // below away from zero.
  if (timeScale_ <= 0) return kNever;
  if (gLeadingStep != nullptr && gLeadingStep->hasWork()) return 0;
  for (const auto* list : {&updates_, &pendingUpdates_}) {
    for (const auto& u : *list) {
      if (!u->dead && !pausedTargets_.count(u->target)) return 0;
    }
  }
  double soonest = kNever;
  for (const auto* list : {&timers_, &pendingTimers_}) {
    for (const auto& t : *list) {
      if (t->dead || pausedTargets_.count(t->target)) continue;
      const double due = t->waitingForDelay ? t->delay : t->interval;
      if (due <= 0) return 0;
      // Example: interval 1, elapsed 0.4 and time scale 2 leave about 0.6 scaled seconds, returned
      // as about 0.3 real ones.
      soonest = std::min(soonest, std::max(0.0, due - kTimeEpsilon - t->elapsed));
    }
  }
  return soonest / static_cast<double>(timeScale_);
}

void Scheduler::fireTimer(Timer& timer, double dt) {
  ++calls_;
  ++timer.timesExecuted;
  // The first call is not a repeat: with repeat 2, the counts 1 and 2 pass and the third call
  // marks the timer dead; repeat 0 gives a single call.
  if (timer.repeat != kRepeatForever && timer.timesExecuted > timer.repeat) {
    // Marked before the call, so a call-back asking isScheduled about itself
    // on its last run sees the truth, and may schedule the key again.
    timer.dead = true;
    needsPurge_ = true;
  }
  // The callable lives in the timer, which is only freed by purge(), after
  // the frame: a call-back unscheduling itself keeps running safely.
  timer.callback(static_cast<float>(dt));
}

void Scheduler::update(float dt) {
  const double step = static_cast<double>(dt) * static_cast<double>(timeScale_);
  // A counter rather than a flag, so an update() nested in a call-back does not purge the lists
  // the outer loops are walking.
  ++updating_;

  if (gLeadingStep != nullptr) {
    // Asked before the step, because stepping may finish the last work and hasWork() would then
    // deny that anything ran.
    if (gLeadingStep->hasWork()) ++calls_;
    gLeadingStep->update(static_cast<float>(step));
  }

  // Index loops over lists that only grow after the frame (additions wait
  // in the pending lists), so call-backs may schedule and unschedule freely.
  for (size_t i = 0; i < updates_.size(); ++i) {
    UpdateEntry& u = *updates_[i];
    // Tested right before the call, so an earlier call-back in this frame can still stop this one.
    // Timers do the same below, before adding time, so a paused timer gains none.
    if (u.dead || pausedTargets_.count(u.target)) continue;
    ++calls_;
    u.callback(static_cast<float>(step));
  }

  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& t = *timers_[i];
    if (t.dead || pausedTargets_.count(t.target)) continue;
    t.elapsed += step;
    if (t.waitingForDelay) {
      if (t.elapsed + kTimeEpsilon < t.delay) continue;
      // The excess counts towards the first interval, but is not used until the next frame: with
      // delay 0.5, interval 0.1 and a 0.7 s frame, one call receives 0.5 and about 0.2 stays.
      t.elapsed -= t.delay;
      t.waitingForDelay = false;
      fireTimer(t, t.delay);
      continue;
    }
    // Must come before the catch-up loop, where subtracting a zero interval would never bring
    // elapsed below the deadline.
    if (t.interval <= 0) {
      const double since = t.elapsed;
      t.elapsed = 0;
      fireTimer(t, since);
      continue;
    }
    // Death and pause are checked again on each round, as the call-back may cause either. Example:
    // interval 1 and a 7.5 s step fire five times, leaving 2.5, which fmod cuts to 0.5.
    int fired = 0;
    while (!t.dead && fired < kMaxCatchUp && t.elapsed + kTimeEpsilon >= t.interval &&
           !pausedTargets_.count(t.target)) {
      // The remainder carries over (it may be a hair below zero after the
      // epsilon), so the cadence does not drift with the frame rate.
      t.elapsed -= t.interval;
      ++fired;
      fireTimer(t, t.interval);
    }
    // After a long stall drop what the bound did not catch up.
    if (fired == kMaxCatchUp && t.elapsed >= t.interval) t.elapsed = std::fmod(t.elapsed, t.interval);
  }

  --updating_;
  // The pending lists are checked too, because schedule() does not set needsPurge_ when it adds a
  // timer during a frame.
  if (!updating_ && (needsPurge_ || !pendingTimers_.empty() || !pendingUpdates_.empty())) purge();
}

void Scheduler::purge() {
  assert(!updating_);
  auto deadTimer = [](const std::unique_ptr<Timer>& t) { return t->dead; };
  auto deadUpdate = [](const std::unique_ptr<UpdateEntry>& u) { return u->dead; };
  // Erasing keeps the survivors' order and the pending timers go behind them, so timers_ stays in
  // order of scheduling without a sort.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), deadTimer), timers_.end());
  for (auto& t : pendingTimers_) {
    // A timer both added and removed within one frame is dropped here without ever having run.
    if (!t->dead) timers_.push_back(std::move(t));
  }
  pendingTimers_.clear();
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(), deadUpdate), updates_.end());
  for (auto& u : pendingUpdates_) {
    if (!u->dead) updates_.push_back(std::move(u));
  }
  pendingUpdates_.clear();
  // Lower priorities run first: entries with priorities 0, 0, -1 and orders 0, 1, 2 end up as
  // orders 2, 0, 1.
  std::stable_sort(updates_.begin(), updates_.end(), [](const auto& a, const auto& b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->order < b->order;
  });
  needsPurge_ = false;
}

}  // namespace engine
