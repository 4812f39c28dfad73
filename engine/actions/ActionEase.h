#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Wraps an interval action and only remaps its progress: the inner action
// sees ease(t) instead of t. Every ease keeps the end points (ease(0) = 0,
// ease(1) = 1); the back eases overshoot in between.
class ActionEase : public ActionInterval {
 public:
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionEase* clone() const override = 0;

  ActionInterval* getInnerAction() const { return inner_.get(); }
  virtual float ease(float t) const = 0;

 protected:
  ActionEase() = default;
  bool initWithAction(ActionInterval* action);

  RefPtr<ActionInterval> inner_;
};

}  // namespace engine
