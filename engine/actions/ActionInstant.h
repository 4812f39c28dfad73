#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

// An action that happens at once: its first step calls update(1) and it is done.
class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }
  bool willFinishWith(float dt) const override;

  ActionInstant* clone() const override = 0;
  ActionInstant* reverse() const override;

 protected:
  ActionInstant() = default;

  bool done_ = false;
};

}  // namespace engine
