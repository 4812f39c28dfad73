#pragma once

#include "engine/actions/Action.h"

namespace engine {

// An action with a known duration in seconds (0 for instant actions).
class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }
  void setDuration(float duration) { duration_ = duration; }

  FiniteTimeAction* clone() const override = 0;
  FiniteTimeAction* reverse() const override;

 protected:
  FiniteTimeAction() = default;

  float duration_ = 0.0f;
};

}  // namespace engine
