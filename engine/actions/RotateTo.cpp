/*
 * Turns the node to an absolute angle the shorter way round, choosing the direction anew at each
 * start.
 */
#include "engine/actions/RotateTo.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) {
  auto* action = new RotateTo();
  action->initWithDuration(duration, degrees);
  action->autorelease();
  return action;
}

bool RotateTo::initWithDuration(float duration, float degrees) {
  ActionInterval::initWithDuration(duration);
  end_ = degrees;
  return true;
}

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = std::fmod(target->getRotation(), 360.0f);
  // From 350 to 10 the difference is -340, which becomes +20, so the turn ends at 370, the same
  // heading as 10. Exactly 180 either way is kept.
  float delta = std::fmod(end_ - start_, 360.0f);
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  delta_ = delta;
}

void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

}  // namespace engine
