/*
 * Shapes an inner action's progress so that it first reaches the end early and then bounces
 * against it; the static bounce() also serves EaseBounceIn, which reverse() returns.
 */
#include "engine/actions/EaseBounceOut.h"

#include <cmath>

#include "engine/actions/EaseBounceIn.h"
#include "engine/base/Log.h"

namespace engine {

// Four parabolic arcs, each bounce a quarter the height of the one before.
float EaseBounceOut::bounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    // Shifting t to the arc's middle leaves ±0.5 / 2.75 at its two ends, where the square term is
    // 0.25; 0.25 + 0.75 = 1, so neighbouring arcs meet without a jump.
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
  if (!action) {
    logError("EaseBounceOut::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseBounceOut();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

float EaseBounceOut::ease(float t) const { return bounce(t); }

EaseBounceOut* EaseBounceOut::clone() const { return create(inner_->clone()); }

ActionEase* EaseBounceOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseBounceIn::create(r) : nullptr;
}

}  // namespace engine
