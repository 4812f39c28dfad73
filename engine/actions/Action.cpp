#include "engine/actions/Action.h"

#include <typeinfo>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"

namespace engine {

Action::Action() {
  // A node hands its actions to whatever runner the scene's slot holds; the
  // first action made tells it how to make the manager.
  static const bool offered = (ActionManager::offerAsRunner(), true);
  (void)offered;
}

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
