/*
 * Interpolates from the position read at start to a fixed end point. The path is absolute, so a
 * position set by other code in between is overwritten at the next update.
 */
#include "engine/actions/MoveTo.h"

#include "engine/scene/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  auto* action = new MoveTo();
  action->initWithDuration(duration, position);
  action->autorelease();
  return action;
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
  ActionInterval::initWithDuration(duration);
  end_ = position;
  return true;
}

// Reading the position here, not in create(), lets a queued move begin wherever earlier ones left
// the node.
void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void MoveTo::update(float t) {
  if (!target_) return;
  // t == 1 lands exactly on the end point, whatever the float rounding.
  target_->setPosition(t == 1.0f ? end_ : start_ + (end_ - start_) * t);
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }

}  // namespace engine
