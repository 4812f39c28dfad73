/*
 * Completes on its first step: willFinishWith() is true for any dt, so ActionManager detaches the
 * action before update(1) runs.
 */
#include "engine/actions/ActionInstant.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float) {
  done_ = true;
  update(1.0f);
}

bool ActionInstant::willFinishWith(float) const { return true; }

ActionInstant* ActionInstant::reverse() const {
  Action::reverse();
  return nullptr;
}

}  // namespace engine
