#include "engine/actions/MoveBy.h"

#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
  auto* action = new MoveBy();
  action->initWithDuration(duration, delta);
  action->autorelease();
  return action;
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
  ActionInterval::initWithDuration(duration);
  delta_ = delta;
  return true;
}

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startPosition_ = previousPosition_ = target->getPosition();
}

void MoveBy::update(float t) {
  if (!target_) return;
  // Whatever moved the node since our last step (another move, a drag)
  // shifts our path along with it.
  const Vec2 current = target_->getPosition();
  startPosition_ += current - previousPosition_;
  const Vec2 next = startPosition_ + delta_ * t;
  target_->setPosition(next);
  previousPosition_ = next;
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }

MoveBy* MoveBy::reverse() const { return create(duration_, -delta_); }

}  // namespace engine
