#pragma once

#include "engine/base/Rect.h"
#include "engine/base/Vec2.h"

namespace engine {

class EventDispatcher;

// A node that takes touches, as the event dispatcher sees it. The dispatcher
// routes: it walks the tree topmost first, keeps each touch with the targets
// that took it and hands a drag to a scroller that claims it. The target
// decides: whether a point is on it, whether it takes touches now, whether
// it swallows them and whether it scrolls along a drag. The UI's widgets are
// the targets; the dispatcher knows no widget. Points are world (design)
// units.
class TouchTarget {
 protected:
  // Virtual although never deleted through this: the dispatcher, a friend,
  // could reach it.
  virtual ~TouchTarget() = default;

 private:
  friend class EventDispatcher;

  virtual bool isTouchEnabled() const = 0;
  // A disabled target takes no touches and no wheel.
  virtual bool isEnabled() const = 0;
  // A target that takes a touch keeps it from every target below.
  virtual bool isSwallowTouches() const = 0;
  virtual bool hitTest(const Vec2& worldPoint) const = 0;
  // The visible area of a target that clips what it holds: hit tests of its
  // descendants respect it.
  virtual bool getClippingRectInWorld(Rect& out) const = 0;
  // Where the current or last touch on it was.
  virtual Vec2 getTouchMovePosition() const = 0;

  virtual void onTouchBegan(Vec2 point) = 0;
  virtual void onTouchMoved(Vec2 point) = 0;
  virtual void onTouchEnded(Vec2 point) = 0;
  virtual void onTouchCancelled(Vec2 point) = 0;

  // A scroller may claim a touch that began on one of its descendants once
  // it turns into a drag.
  virtual bool isScrollContainer() const = 0;
  virtual bool scrollsAlong(Vec2 delta) const = 0;
  virtual void claimTouch(Vec2 startPoint) = 0;
  virtual void scrollByWheel(float dx, float dy) = 0;
};

}  // namespace engine
