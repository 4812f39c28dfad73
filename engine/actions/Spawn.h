#pragma once

#include <initializer_list>
#include <type_traits>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Runs its actions side by side; it lasts as long as the longest. Each action
// ends at its own duration and is not touched after that.
class Spawn : public ActionInterval {
 public:
  // Same argument rules as Sequence::create.
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  static Spawn* create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(std::vector<FiniteTimeAction*>(actions));
  }
  template <typename... Ts>
  requires(sizeof...(Ts) >= 2 &&
           (std::is_convertible_v<Ts, FiniteTimeAction*> && ...)) static Spawn* create(Ts... actions) {
    return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
  }

  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Spawn* clone() const override;
  Spawn* reverse() const override;

 protected:
  Spawn() = default;
  bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

  struct Track {
    RefPtr<FiniteTimeAction> action;
    bool finished = false;
  };
  std::vector<Track> tracks_;
};

}  // namespace engine
