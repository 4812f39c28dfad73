#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Turns the node to an absolute rotation (degrees, clockwise) the short way round.
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float duration, float degrees);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  RotateTo* clone() const override;

 protected:
  RotateTo() = default;
  bool initWithDuration(float duration, float degrees);

  float end_ = 0;
  float start_ = 0;
  float delta_ = 0;
};

}  // namespace engine
