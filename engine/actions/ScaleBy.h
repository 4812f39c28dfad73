#pragma once

#include "engine/actions/ScaleTo.h"

namespace engine {

// Multiplies the node's scale at start by the given factors.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float factor);
  static ScaleBy* create(float duration, float factorX, float factorY);

  void startWithTarget(Node* target) override;
  ScaleBy* clone() const override;
  // Divides by the factors; null when a factor is 0.
  ScaleBy* reverse() const override;

 protected:
  ScaleBy() = default;

  float factorX_ = 1, factorY_ = 1;
};

}  // namespace engine
