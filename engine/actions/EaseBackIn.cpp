/*
 * Remaps an interval action's progress with a cubic that dips below zero before rising to 1.
 */
#include "engine/actions/EaseBackIn.h"

#include <cmath>

#include "engine/actions/EaseBackOut.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// The customary overshoot: about 10 % past the end.
constexpr float kOvershoot = 1.70158f;

}  // namespace

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
  if (!action) {
    logError("EaseBackIn::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseBackIn();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

// Negative until t is about 0.63: ease(0.5) = 0.25 * (1.35079 - 1.70158), about -0.088, so the
// inner action first backs away from its start.
float EaseBackIn::ease(float t) const { return t * t * ((kOvershoot + 1) * t - kOvershoot); }

EaseBackIn* EaseBackIn::clone() const { return create(inner_->clone()); }

// Null when the inner action has no reverse.
ActionEase* EaseBackIn::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseBackOut::create(r) : nullptr;
}

}  // namespace engine
