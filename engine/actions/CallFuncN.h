#pragma once

#include <functional>

#include "engine/actions/ActionInstant.h"

namespace engine {

class Node;

// Calls a function once with the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> function);

  void update(float t) override;
  CallFuncN* clone() const override;
  CallFuncN* reverse() const override;

 protected:
  CallFuncN() = default;

  std::function<void(Node*)> function_;
};

}  // namespace engine
