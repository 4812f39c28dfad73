/*
 * Default action behaviour: stop() clears only the current target, and since isDone() is true
 * while willFinishWith() is false, the manager drops such an action after its first step.
 */
#include "engine/actions/Action.h"

#include <typeinfo>

#include "engine/base/Log.h"

namespace engine {

Action* Action::reverse() const {
  logWarning("Action::reverse: %s has no reverse", typeid(*this).name());
  return nullptr;
}

void Action::startWithTarget(Node* target) {
  target_ = target;
  originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

bool Action::isDone() const { return true; }

bool Action::willFinishWith(float) const { return false; }

}  // namespace engine
