#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/FiniteTimeAction.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs an action again and again until stopped; never done. Leftover time
// carries into the next run, up to kMaxRunsPerStep runs in one frame (an
// instant or very short inner action runs once per frame).
class RepeatForever : public Action {
 public:
  static constexpr int kMaxRunsPerStep = 8;

  static RepeatForever* create(FiniteTimeAction* action);

  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  RepeatForever* clone() const override;
  RepeatForever* reverse() const override;

  FiniteTimeAction* getInnerAction() const { return inner_.get(); }

 protected:
  RepeatForever() = default;
  bool initWithAction(FiniteTimeAction* action);

  RefPtr<FiniteTimeAction> inner_;
  float elapsed_ = 0;  // within the current run
};

}  // namespace engine
