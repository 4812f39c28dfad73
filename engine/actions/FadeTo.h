#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace engine {

// Changes the node's own opacity from its value at start to `opacity`.
class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  FadeTo* clone() const override;

  uint8_t getEndOpacity() const { return to_; }

 protected:
  FadeTo() = default;
  bool initWithDuration(float duration, uint8_t opacity);

  uint8_t to_ = 255;
  uint8_t from_ = 255;
};

}  // namespace engine
