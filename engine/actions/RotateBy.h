#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Turns the node by `degrees` (clockwise positive) over the duration.
class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float degrees);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateBy* clone() const override;
  RotateBy* reverse() const override;

 protected:
  RotateBy() = default;
  bool initWithDuration(float duration, float degrees);

  float delta_ = 0;
  float start_ = 0;
};

}  // namespace engine
