#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: slow start, 1 - cos(t * pi / 2).
class EaseSineIn : public ActionEase {
 public:
  static EaseSineIn* create(ActionInterval* action);

  float ease(float t) const override;
  EaseSineIn* clone() const override;
  ActionEase* reverse() const override;  // EaseSineOut of the inner action's reverse

 protected:
  EaseSineIn() = default;
};

}  // namespace engine
