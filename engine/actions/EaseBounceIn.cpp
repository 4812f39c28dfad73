/*
 * Plays an inner action with the bounces at its beginning by turning the EaseBounceOut curve
 * around; each of the two classes builds the other in reverse().
 */
#include "engine/actions/EaseBounceIn.h"

#include "engine/actions/EaseBounceOut.h"
#include "engine/base/Log.h"

namespace engine {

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

// Flipping both time and value keeps the end points at 0 and 1; t = 0.5 gives 1 - 0.765625 =
// 0.234375.
float EaseBounceIn::ease(float t) const { return 1.0f - EaseBounceOut::bounce(1.0f - t); }

EaseBounceIn* EaseBounceIn::clone() const { return create(inner_->clone()); }

ActionEase* EaseBounceIn::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseBounceOut::create(r) : nullptr;
}

}  // namespace engine
