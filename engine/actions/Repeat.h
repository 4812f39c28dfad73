#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs an action `times` times in a row, restarting it from the node's state
// at the end of each run (leftover time carries into the next run).
class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Repeat* clone() const override;
  Repeat* reverse() const override;

  unsigned getTimes() const { return times_; }
  FiniteTimeAction* getInnerAction() const { return inner_.get(); }

 protected:
  Repeat() = default;
  bool initWithAction(FiniteTimeAction* action, unsigned times);

  RefPtr<FiniteTimeAction> inner_;
  unsigned times_ = 0;
  unsigned completed_ = 0;
};

}  // namespace engine
