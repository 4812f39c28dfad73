/*
 * Bends an inner action's progress with a cubic that rises past 1 and then comes back to it.
 */
#include "engine/actions/EaseBackOut.h"

#include <cmath>

#include "engine/actions/EaseBackIn.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// The customary overshoot: about 10 % past the end.
constexpr float kOvershoot = 1.70158f;

}  // namespace

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
  if (!action) {
    logError("EaseBackOut::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseBackOut();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

// Mirrors the ease-in curve through u = t - 1: at t = 0.5, u is -0.5 and the result about 1.088,
// so callers must accept progress above 1.
float EaseBackOut::ease(float t) const {
  const float u = t - 1;
  return u * u * ((kOvershoot + 1) * u + kOvershoot) + 1;
}

EaseBackOut* EaseBackOut::clone() const { return create(inner_->clone()); }

ActionEase* EaseBackOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseBackIn::create(r) : nullptr;
}

}  // namespace engine
