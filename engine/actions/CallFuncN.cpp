/*
 * Hands the current target to a stored callable on update; an empty callable is skipped, and
 * reverse() is just a copy.
 */
#include "engine/actions/CallFuncN.h"

namespace engine {

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
  auto* action = new CallFuncN();
  action->function_ = std::move(function);
  action->autorelease();
  return action;
}

void CallFuncN::update(float) {
  if (function_) function_(target_);
}

CallFuncN* CallFuncN::clone() const { return create(function_); }

CallFuncN* CallFuncN::reverse() const { return clone(); }

}  // namespace engine
