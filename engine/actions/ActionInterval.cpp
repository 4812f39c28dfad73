/*
 * Turns summed frame times into progress for update(). startWithTarget() resets the sum, so an
 * action can run again from 0 after stop().
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

bool ActionInterval::initWithDuration(float duration) {
  if (duration < 0) {
    logWarning("ActionInterval: negative duration %g taken as 0", static_cast<double>(duration));
    duration = 0;
  }
  duration_ = duration;
  return true;
}

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
  stepped_ = false;
}

// Returning 1 early also avoids dividing by a zero duration. With duration 0.3, elapsed 0.15 gives
// 0.5.
float ActionInterval::progressAt(float elapsed) const {
  if (duration_ <= kTimeEpsilon || elapsed >= duration_ - kTimeEpsilon) return 1.0f;
  return std::clamp(elapsed / duration_, 0.0f, 1.0f);
}

void ActionInterval::step(float dt) {
  elapsed_ += dt;
  stepped_ = true;
  update(progressAt(elapsed_));
}

// Without stepped_, a zero duration would count as done before its first update(1).
bool ActionInterval::isDone() const { return stepped_ && elapsed_ >= duration_ - kTimeEpsilon; }

// The same float sum step() will make, so the prediction cannot disagree
// with the outcome.
bool ActionInterval::willFinishWith(float dt) const { return elapsed_ + dt >= duration_ - kTimeEpsilon; }

ActionInterval* ActionInterval::reverse() const {
  Action::reverse();
  return nullptr;
}

}  // namespace engine
