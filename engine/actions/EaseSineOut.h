#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: fast start slowing into the end, sin(t * pi / 2).
class EaseSineOut : public ActionEase {
 public:
  static EaseSineOut* create(ActionInterval* action);

  float ease(float t) const override;
  EaseSineOut* clone() const override;
  ActionEase* reverse() const override;  // EaseSineIn of the inner action's reverse

 protected:
  EaseSineOut() = default;
};

}  // namespace engine
