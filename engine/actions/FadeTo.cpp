/*
 * Fades linearly between the opacity read at start and a fixed end value, so one action can start
 * from different opacities.
 */
#include "engine/actions/FadeTo.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  auto* action = new FadeTo();
  action->initWithDuration(duration, opacity);
  action->autorelease();
  return action;
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
  ActionInterval::initWithDuration(duration);
  to_ = opacity;
  return true;
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}

void FadeTo::update(float t) {
  if (!target_) return;
  // Eases may overshoot: keep the value a valid opacity.
  const float value = std::round(static_cast<float>(from_) + (static_cast<float>(to_) - from_) * t);
  // The clamp must come before the cast, as an out-of-range float to uint8_t is undefined: 0 to
  // 255 at t = 1.2 gives 306, stored as 255.
  target_->setOpacity(static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f)));
}

FadeTo* FadeTo::clone() const { return create(duration_, to_); }

}  // namespace engine
