#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

// Fades to transparent (from whatever opacity the node has at start).
class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float duration);

  FadeOut* clone() const override;
  FadeTo* reverse() const override;  // a FadeIn

 protected:
  FadeOut() = default;
};

}  // namespace engine
