/*
 * Eases an inner action with the first quarter of a cosine wave, and hands over to EaseSineOut
 * when reversed.
 */
#include "engine/actions/EaseSineIn.h"

#include <cmath>

#include "engine/actions/EaseSineOut.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

}  // namespace

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
  if (!action) {
    logError("EaseSineIn::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseSineIn();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

float EaseSineIn::ease(float t) const { return 1.0f - std::cos(t * kHalfPi); }

EaseSineIn* EaseSineIn::clone() const { return create(inner_->clone()); }

ActionEase* EaseSineIn::reverse() const {
  ActionInterval* r = inner_->reverse();
  // An inner action that gives no reverse yields null here, without reaching the error that
  // create() logs for null.
  return r ? EaseSineOut::create(r) : nullptr;
}

}  // namespace engine
