#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: lands and bounces a few times, shrinking, at the end.
class EaseBounceOut : public ActionEase {
 public:
  static EaseBounceOut* create(ActionInterval* action);

  float ease(float t) const override;
  // The bounce curve itself (0 → 1 in four arcs), shared with the ease-in.
  static float bounce(float t);
  EaseBounceOut* clone() const override;
  ActionEase* reverse() const override;  // EaseBounceIn of the inner action's reverse

 protected:
  EaseBounceOut() = default;
};

}  // namespace engine
