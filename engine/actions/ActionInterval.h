#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

// An action spread over its duration: each step adds dt to the elapsed time
// and calls update() with the progress elapsed / duration, clamped to 1. A
// zero-duration interval reaches 1 on its first step. Elapsed times within
// kTimeEpsilon of the duration count as the end, so eighteen 1/60 s frames
// finish a 0.3 s action despite float rounding.
class ActionInterval : public FiniteTimeAction {
 public:
  static constexpr float kTimeEpsilon = 1e-5f;

  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  bool willFinishWith(float dt) const override;

  float getElapsed() const { return elapsed_; }

  ActionInterval* clone() const override = 0;
  ActionInterval* reverse() const override;

 protected:
  ActionInterval() = default;
  // Sets the duration; a negative duration is a bug.
  bool initWithDuration(float duration);
  // Progress after `elapsed` seconds, clamped to [0, 1].
  float progressAt(float elapsed) const;

  float elapsed_ = 0.0f;
  bool stepped_ = false;
};

}  // namespace engine
