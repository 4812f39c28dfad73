/*
 * Maps overall progress onto consecutive runs of one inner action, stopping and restarting it
 * between runs. completed_ counts finished runs; while it is below times_, the inner action is
 * started.
 */
#include "engine/actions/Repeat.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) {
    logError("Repeat::create: null action (a failed create?)");
    return nullptr;
  }
  auto* repeat = new Repeat();
  repeat->initWithAction(action, times);
  repeat->autorelease();
  return repeat;
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
  inner_ = action;
  times_ = times;
  ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
  return true;
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  completed_ = 0;
  if (times_ > 0) inner_->startWithTarget(target);
}

// Stops the inner action only if a run is open, then marks all runs finished so that it isn't
// stopped twice.
void Repeat::stop() {
  if (completed_ < times_) inner_->stop();
  completed_ = times_;
  ActionInterval::stop();
}

void Repeat::update(float t) {
  const float d = inner_->getDuration();
  const float now = t >= 1.0f ? duration_ : t * duration_;
  while (completed_ < times_ && target_) {
    const float runStart = d * static_cast<float>(completed_);
    const bool lastRun = completed_ + 1 == times_;
    // With d = 1 and three runs, t = 0.5 gives now = 1.5: the first run finishes and the second
    // gets 0.5. At t >= 1 the last run always finishes, whatever the rounding.
    if (!(lastRun && t >= 1.0f) && d > 0 && now < runStart + d - kTimeEpsilon) {
      inner_->update(std::clamp((now - runStart) / d, 0.0f, 1.0f));
      return;
    }
    inner_->update(1.0f);
    if (!target_) return;  // stopped by a call-back
    inner_->stop();
    ++completed_;
    if (completed_ < times_) inner_->startWithTarget(target_);
  }
}

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
  FiniteTimeAction* r = inner_->reverse();
  return r ? create(r, times_) : nullptr;
}

}  // namespace engine
