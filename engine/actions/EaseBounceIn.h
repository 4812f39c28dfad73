#pragma once

#include "engine/actions/ActionEase.h"

namespace engine {

// Ease: bounces off the start like a dropped ball in reverse.
class EaseBounceIn : public ActionEase {
 public:
  static EaseBounceIn* create(ActionInterval* action);

  float ease(float t) const override;
  EaseBounceIn* clone() const override;
  ActionEase* reverse() const override;  // EaseBounceOut of the inner action's reverse

 protected:
  EaseBounceIn() = default;
};

}  // namespace engine
