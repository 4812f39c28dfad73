/*
 * Runs a stored callable on update whatever the progress value; an empty callable is skipped, and
 * reverse() is just a copy.
 */
#include "engine/actions/CallFunc.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> function) {
  auto* action = new CallFunc();
  action->function_ = std::move(function);
  action->autorelease();
  return action;
}

void CallFunc::update(float) {
  if (function_) function_();
}

CallFunc* CallFunc::clone() const { return create(function_); }

CallFunc* CallFunc::reverse() const { return clone(); }

}  // namespace engine
