#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: pulls back a little before moving (overshoot 1.70158).
class EaseBackIn : public ActionEase {
 public:
  static EaseBackIn* create(ActionInterval* action);

  float ease(float t) const override;
  EaseBackIn* clone() const override;
  ActionEase* reverse() const override;  // EaseBackOut of the inner action's reverse

 protected:
  EaseBackIn() = default;
};

}  // namespace engine
