/*
 * Makes the target node visible whatever progress value update gets, does nothing without a
 * target, and reverses into a Hide.
 */
#include "engine/actions/Show.h"

#include "engine/actions/Hide.h"
#include "engine/scene/Node.h"

namespace engine {

Show* Show::create() {
  auto* action = new Show();
  action->autorelease();
  return action;
}

void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Show* Show::clone() const { return create(); }

ActionInstant* Show::reverse() const { return Hide::create(); }

}  // namespace engine
