#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

// Removes the node from its parent (with cleanup unless told otherwise).
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool cleanup = true);

  void update(float t) override;
  RemoveSelf* clone() const override;

 protected:
  RemoveSelf() = default;

  bool cleanup_ = true;
};

}  // namespace engine
