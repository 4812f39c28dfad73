#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Scales the node from its scale at start to the given one.
class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  ScaleTo* clone() const override;

 protected:
  ScaleTo() = default;
  bool initWithDuration(float duration, float scaleX, float scaleY);

  float endX_ = 1, endY_ = 1;
  float startX_ = 1, startY_ = 1;
};

}  // namespace engine
