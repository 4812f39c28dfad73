#include "engine/actions/ActionEase.h"

namespace engine {

bool ActionEase::initWithAction(ActionInterval* action) {
  inner_ = action;
  ActionInterval::initWithDuration(action->getDuration());
  return true;
}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  if (target_) inner_->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) {
  // The end points are exact, so an eased move lands on its target.
  inner_->update(t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : ease(t));
}

}  // namespace engine
