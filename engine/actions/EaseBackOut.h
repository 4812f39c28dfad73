#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: overshoots the end a little and settles back (overshoot 1.70158).
class EaseBackOut : public ActionEase {
 public:
  static EaseBackOut* create(ActionInterval* action);

  float ease(float t) const override;
  EaseBackOut* clone() const override;
  ActionEase* reverse() const override;  // EaseBackIn of the inner action's reverse

 protected:
  EaseBackOut() = default;
};

}  // namespace engine
