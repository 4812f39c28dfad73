#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

// Fades to full opacity (from whatever opacity the node has at start).
class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float duration);

  FadeIn* clone() const override;
  FadeTo* reverse() const override;  // a FadeOut

 protected:
  FadeIn() = default;
};

}  // namespace engine
