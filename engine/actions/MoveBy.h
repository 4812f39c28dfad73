#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Vec2.h"

namespace engine {

// Moves the node by `delta` over the duration. Relative moves stack: several
// MoveBys (or a move and a drag) on one node add up, because each step adds
// the change since its previous step rather than setting an absolute point.
class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Vec2& delta);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  MoveBy* clone() const override;
  MoveBy* reverse() const override;

  const Vec2& getDelta() const { return delta_; }

 protected:
  MoveBy() = default;
  bool initWithDuration(float duration, const Vec2& delta);

  Vec2 delta_;
  Vec2 startPosition_;
  Vec2 previousPosition_;
};

}  // namespace engine
