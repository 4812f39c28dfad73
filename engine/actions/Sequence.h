#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs its actions one after the other. The time a step leaves over in the
// frame that finishes it goes to the next step, so a 0.3 s move followed by
// a call-back calls back in the frame that crosses 0.3 s; instant steps run
// as soon as they are reached.
class Sequence : public ActionInterval {
 public:
  // Null for an empty list or a null action (a failed create), with a log
  // line; a single trailing null is allowed and ignored.
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
  }
  template <typename... Ts>
  requires(sizeof...(Ts) >= 2 &&
           (std::is_convertible_v<Ts, FiniteTimeAction*> && ...)) static Sequence* create(Ts... actions) {
    return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
  }

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Sequence* clone() const override;
  Sequence* reverse() const override;

  size_t getActionCount() const { return actions_.size(); }

 protected:
  Sequence() = default;
  bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

  std::vector<RefPtr<FiniteTimeAction>> actions_;
  size_t current_ = 0;
  float currentStart_ = 0;  // where the current step begins in the sequence's time
  bool currentStarted_ = false;
};

}  // namespace engine
