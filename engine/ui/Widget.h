#pragma once

#include <functional>
#include <string>

#include "engine/base/Vec2.h"
#include "engine/events/TouchTarget.h"
#include "engine/scene/Node.h"

namespace engine::ui {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

// Base of the UI widgets: a node that can take touches. The event dispatcher
// gives a touch to the topmost touch-enabled widget under the finger; the
// widget reports BEGAN, MOVED and, on release, ENDED when the finger is still
// on it, else CANCELED. Widgets anchor at their centre.
class Widget : public Node, public TouchTarget {
 public:
  using TouchEventType = ui::TouchEventType;
  enum class TextureResType { LOCAL, PLIST };
  using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
  using ClickCallback = std::function<void(Ref* sender)>;

  static Widget* create();
  bool init() override;

  // One touch listener and one click listener (a click is an ENDED); adding
  // replaces. An empty function removes.
  void addTouchEventListener(TouchCallback callback);
  void addClickEventListener(ClickCallback callback);
  bool hasTouchListeners() const { return static_cast<bool>(touchCallback_) || static_cast<bool>(clickCallback_); }

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const override { return touchEnabled_; }
  // On by default: a touch this widget takes reaches nothing below it.
  void setSwallowTouches(bool swallow) { swallowTouches_ = swallow; }
  bool isSwallowTouches() const override { return swallowTouches_; }
  // A disabled widget takes no touches (they reach what lies below).
  void setEnabled(bool enabled);
  bool isEnabled() const override { return enabled_; }
  // The bright look is the normal one; not bright shows the disabled look.
  void setBright(bool bright);
  bool isBright() const { return bright_; }
  // Pressed look, set while a touch is on the widget.
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }

  // A press from the keyboard: what a tap at the widget's centre would give
  // it (BEGAN, then ENDED and the release-inside step), whatever lies on top.
  void press();

  // World (design) coordinates of the current or last touch.
  Vec2 getTouchBeganPosition() const { return touchBegan_; }
  Vec2 getTouchMovePosition() const override { return touchMove_; }
  Vec2 getTouchEndPosition() const { return touchEnd_; }

  // Whether a world point lies in the widget's content rectangle.
  bool hitTest(const Vec2& worldPoint) const override;
  // Widgets that clip their children (list views, clipping panels) give the
  // visible area in world space; hit tests of their descendants respect it.
  bool getClippingRectInWorld(Rect& out) const override;

  // With true the widget takes the natural size of what it shows (an image
  // widget its picture's); with false its content size stays and the
  // picture is stretched to it.
  virtual void ignoreContentAdaptWithSize(bool ignore);
  bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }

  void setFlippedX(bool flipped);
  bool isFlippedX() const { return flippedX_; }
  void setFlippedY(bool flipped);
  bool isFlippedY() const { return flippedY_; }

  // A deep copy of the visual properties, name, tag and widget children; not
  // the touch or click listeners. Autoreleased. Subclasses that the engine
  // does not know clone as a plain Widget with their widget children.
  Widget* clone() const;

  // Brings up to date what the widget arranges itself (a list view places
  // its items). The frame loop runs the layout pass before it routes a touch
  // and before it draws, so hit tests and drawing see the arrangement as it
  // is now; code that needs it sooner may call this itself.
  virtual void refreshLayout() {}
  // The layout pass over a tree: refreshLayout on every visible widget that
  // arranges itself (see takeLayoutPass), parents before their children, in
  // the order of the tree. Invisible subtrees wait until shown. It costs
  // nothing for the rest of the tree, so it may run before every touch and
  // every frame.
  static void layoutTree(Node* root);

  void onEnter() override;
  void onExit() override;

 protected:
  Widget();
  ~Widget() override;
  // A subclass that overrides refreshLayout asks for the layout pass here
  // (in its constructor): the pass visits only the widgets that asked.
  void takeLayoutPass();

  // Touch protocol driven by the event dispatcher; points are world space.
  void onTouchBegan(Vec2 point) override;
  void onTouchMoved(Vec2 point) override;
  void onTouchEnded(Vec2 point) override;
  void onTouchCancelled(Vec2 point) override;
  // Called after ENDED inside the widget (check boxes toggle here).
  virtual void onReleasedInside() {}

  // A widget that scrolls what it holds (a list view) may claim a touch that
  // began on one of its descendants once the finger has moved further than
  // EventDispatcher::kScrollThreshold: the descendants get CANCELED and the
  // scroller the rest of the touch. Of the scrollers around the touch, the
  // innermost that scrolls along the drag claims it, else the innermost one.
  bool isScrollContainer() const override { return false; }
  // Whether a drag by `delta` runs the way this widget scrolls.
  bool scrollsAlong(Vec2 /*delta*/) const override { return false; }
  // The claimed touch, which began at `startPoint`, is this widget's now.
  void claimTouch(Vec2 /*startPoint*/) override {}
  // The mouse wheel over a scroller, in design units.
  void scrollByWheel(float /*dx*/, float /*dy*/) override {}
  // Whether, at release, the finger is still on the widget (inside every
  // clipping ancestor as well).
  bool touchStillInside(Vec2 point) const;

  void fireTouchEvent(TouchEventType type);

  virtual Widget* createCloneInstance() const;
  // Copies what is particular to the subclass (pictures, text...).
  virtual void copySpecialProperties(const Widget* model);
  // Copies the children of `model` into this clone; a list view copies its items.
  virtual void copyClonedWidgetChildren(const Widget* model);
  void copyProperties(const Widget* model);

  // The size of what the widget shows (its picture, its text); plain
  // widgets have none of their own and keep their content size.
  virtual Size getNaturalSize() const;
  // Takes the natural size when adapting to the content (ignoreSize true).
  void adaptContentSize();
  // Whether a picture widget draws nine-sliced, and whether it followed its
  // picture's size before it did.
  struct Scale9State {
    bool on = false;
    bool ignoreBefore = true;
  };
  // Nine-slice only makes sense at a size of one's own: turning it on stops
  // the widget following its picture; turning it off again restores whether
  // it followed before.
  void switchScale9(Scale9State& state, bool enabled);

  bool touchEnabled_ = false;
  bool swallowTouches_ = true;
  bool layoutPass_ = false;
  bool enabled_ = true;
  bool bright_ = true;
  bool highlighted_ = false;
  bool ignoreSize_ = false;
  bool flippedX_ = false;
  bool flippedY_ = false;
  Vec2 touchBegan_, touchMove_, touchEnd_;
  TouchCallback touchCallback_;
  ClickCallback clickCallback_;
};

}  // namespace engine::ui
