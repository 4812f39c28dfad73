#pragma once

#include <functional>

#include "engine/actions/ActionInstant.h"

namespace engine {

// Calls a function once (inside a sequence: when reached).
class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> function);

  void update(float t) override;
  CallFunc* clone() const override;
  CallFunc* reverse() const override;

 protected:
  CallFunc() = default;

  std::function<void()> function_;
};

}  // namespace engine
