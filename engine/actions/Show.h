#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

// Makes the node visible.
class Show : public ActionInstant {
 public:
  static Show* create();

  void update(float t) override;
  Show* clone() const override;
  ActionInstant* reverse() const override;  // a Hide

 protected:
  Show() = default;
};

}  // namespace engine
