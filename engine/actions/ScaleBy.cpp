/*
 * Scales a node relative to the scale it has when the action starts, by turning the factors into
 * the absolute ends that ScaleTo::update interpolates towards.
 */
#include "engine/actions/ScaleBy.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
  auto* action = new ScaleBy();
  action->initWithDuration(duration, factorX, factorY);
  action->factorX_ = factorX;
  action->factorY_ = factorY;
  action->autorelease();
  return action;
}

void ScaleBy::startWithTarget(Node* target) {
  // The base call has to come first because it reads startX_ and startY_. A start of 2 with factor
  // 1.5 then ends at 3, replacing the ends that create() passed in.
  ScaleTo::startWithTarget(target);
  endX_ = startX_ * factorX_;
  endY_ = startY_ * factorY_;
}

ScaleBy* ScaleBy::clone() const { return create(duration_, factorX_, factorY_); }

ScaleBy* ScaleBy::reverse() const {
  if (factorX_ == 0 || factorY_ == 0) {
    logWarning("ScaleBy::reverse: a scale by 0 cannot be undone");
    return nullptr;
  }
  return create(duration_, 1.0f / factorX_, 1.0f / factorY_);
}

}  // namespace engine
