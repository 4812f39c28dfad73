/*
 * Drives an inner action from frame time, finishing and restarting it whenever a run's duration
 * has passed. A call-back may stop this action in mid-step, so target_ is checked again after the
 * inner update.
 */
#include "engine/actions/RepeatForever.h"

#include <cmath>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"

namespace engine {

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
  if (!action) {
    logError("RepeatForever::create: null action (a failed create?)");
    return nullptr;
  }
  auto* repeat = new RepeatForever();
  repeat->initWithAction(action);
  repeat->autorelease();
  return repeat;
}

bool RepeatForever::initWithAction(FiniteTimeAction* action) {
  inner_ = action;
  return true;
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  // Without a target the inner action isn't running, so a repeated stop does not reach it.
  if (target_) inner_->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  constexpr float eps = ActionInterval::kTimeEpsilon;
  const float d = inner_->getDuration();
  elapsed_ += dt;
  for (int runs = 0; target_; ++runs) {
    if (d > eps && elapsed_ < d - eps) {
      inner_->update(elapsed_ / d);
      return;
    }
    inner_->update(1.0f);
    if (!target_) return;  // stopped by a call-back
    inner_->stop();
    inner_->startWithTarget(target_);
    // Such a run uses up no time, so looping on would only repeat it; the leftover is dropped.
    if (d <= eps) {
      elapsed_ = 0;
      return;
    }
    elapsed_ -= d;
    // With d = 0.25 and 2.625 elapsed, eight runs leave 0.625, which fmod cuts to 0.125.
    if (runs + 1 >= kMaxRunsPerStep) {
      elapsed_ = std::fmod(elapsed_, d);
      return;
    }
  }
}

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
  FiniteTimeAction* r = inner_->reverse();
  return r ? create(r) : nullptr;
}

}  // namespace engine
