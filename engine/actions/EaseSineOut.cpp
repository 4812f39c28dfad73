/*
 * Eases an inner action along the first quarter of a sine wave, the counterpart that EaseSineIn
 * builds in its reverse().
 */
#include "engine/actions/EaseSineOut.h"

#include <cmath>

#include "engine/actions/EaseSineIn.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

}  // namespace

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
  if (!action) {
    logError("EaseSineOut::create: null action (a failed create?)");
    return nullptr;
  }
  auto* wrapped = new EaseSineOut();
  wrapped->initWithAction(action);
  wrapped->autorelease();
  return wrapped;
}

// The slope falls to zero as t nears 1; at a third of the time, sin(30 degrees) already gives half
// the way.
float EaseSineOut::ease(float t) const { return std::sin(t * kHalfPi); }

EaseSineOut* EaseSineOut::clone() const { return create(inner_->clone()); }

ActionEase* EaseSineOut::reverse() const {
  ActionInterval* r = inner_->reverse();
  return r ? EaseSineIn::create(r) : nullptr;
}

}  // namespace engine
