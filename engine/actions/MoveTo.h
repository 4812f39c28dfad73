#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Vec2.h"

namespace engine {

// Moves the node from where it is when the action starts to `position`
// (parent space) over the duration.
class MoveTo : public ActionInterval {
 public:
  static MoveTo* create(float duration, const Vec2& position);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveTo* clone() const override;

  const Vec2& getEndPosition() const { return end_; }

 protected:
  MoveTo() = default;
  bool initWithDuration(float duration, const Vec2& position);

  Vec2 end_;
  Vec2 start_;
};

}  // namespace engine
