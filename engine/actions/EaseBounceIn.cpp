#include "engine/actions/EaseBounceIn.h"

#include <cmath>

#include "engine/actions/EaseBounceOut.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// Four parabolic arcs, each bounce a quarter the height of the one before.
float bounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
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

}  // namespace

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
  if (!action) {
    logError("EaseBounceIn::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseBounceIn();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

float EaseBounceIn::ease(float t) const {
  return 1.0f - bounceOut(1.0f - t);
}

EaseBounceIn* EaseBounceIn::clone() const { return create(inner_->clone()); }

ActionEase* EaseBounceIn::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseBounceOut::create(r) : nullptr;
}

}  // namespace engine
