#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

// A scrolling list of widgets, one after another from the top (vertical) or
// from the left (horizontal), centred across the list, with a margin
// between them. The items hang in an inner container that moves inside the
// list's rectangle; the list clips them to that rectangle (clipping is on by
// default), so an item scrolled out of view is neither drawn nor touchable.
//
// Scrolling: dragging the list, or dragging further than
// EventDispatcher::kScrollThreshold from where a touch on an item began
// (the item then gets CANCELED), moves the content with the finger; the
// mouse wheel calls scrollBy. With bounce on, the content may be pulled past
// its ends and springs back on release; with bounce off it stops at the ends.
//
// Like every panel it anchors at its bottom-left corner.
class ListView : public Layout {
 public:
  enum class Direction { VERTICAL, HORIZONTAL };

  static ListView* create();
  bool init() override;

  void setDirection(Direction direction);
  Direction getDirection() const { return direction_; }

  // Items are retained by the list. Adding a widget with addChild also makes
  // it the last item; other nodes added with addChild hang in the inner
  // container without taking part in the layout.
  void pushBackCustomItem(Widget* item);
  // index past the end appends.
  void insertCustomItem(Widget* item, int index);
  void removeItem(int index);
  void removeLastItem();
  void removeAllItems();
  std::vector<Widget*> getItems() const;
  size_t getItemCount() const;
  // Null when out of range.
  Widget* getItem(int index) const;
  // -1 when not an item of this list.
  int getIndex(const Widget* item) const;

  void setItemsMargin(float margin) { margin_ = margin; }
  float getItemsMargin() const { return margin_; }
  void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
  bool isScrollBarEnabled() const { return scrollBar_; }
  void setBounceEnabled(bool enabled) { bounce_ = enabled; }
  bool isBounceEnabled() const { return bounce_; }

  // The first item at the top (vertical) or the left (horizontal) edge, or
  // the last at the bottom or the right edge.
  void jumpToTop();
  void jumpToBottom();
  void jumpToLeft();
  void jumpToRight();
  // Puts the point itemAnchorPoint (0..1 of the item's box) of item `index`
  // at positionRatioInView (0..1 of the list's rectangle, from its
  // bottom-left), as far as the content allows.
  void jumpToItem(int index, Vec2 positionRatioInView, Vec2 itemAnchorPoint);
  // The same, moving there over `seconds` (eased).
  void scrollToItem(int index, Vec2 positionRatioInView, Vec2 itemAnchorPoint, float seconds = 1.0f);
  void scrollToTop(float seconds);
  void scrollToBottom(float seconds);
  void scrollToLeft(float seconds);
  void scrollToRight(float seconds);
  // Moves the content by (dx, dy) design units along the list's direction,
  // within its ends. A horizontal list takes a vertical-only amount as a
  // move to the left (so the wheel turned towards the user shows later items
  // in either direction).
  void scrollBy(float dx, float dy);
  bool isScrolling() const { return dragging_ || animating_; }
  // Whether the content runs past the view, and whether it can still move
  // towards its start (top or left) or its end (bottom or right).
  bool canScroll() const;
  bool canScrollBack() const;
  bool canScrollOn() const;
  // One view further towards the end (forward) or the start, over
  // `seconds`: the first item not wholly in view comes to the near edge, so
  // a page never skips an item. A press during the move pages on from where
  // the move is going.
  void scrollByPage(bool forward, float seconds);
  // Called whenever the content moves or its extent changes, so controls
  // that show where the list stands (page arrows) can follow a drag, the
  // wheel and a change of items alike. One listener; empty removes it.
  void setScrollListener(std::function<void()> listener) { scrollListener_ = std::move(listener); }

  // The inner container's position: (0, 0) shows its bottom-left corner at
  // the list's bottom-left corner.
  void setInnerContainerPosition(const Vec2& position);
  Vec2 getInnerContainerPosition() const;
  Size getInnerContainerSize() const;
  Layout* getInnerContainer() const { return inner_.get(); }

  // Lays the items out now. The frame's layout pass does it before every
  // touch and every draw, so sizes changed after adding an item are picked up.
  void refreshLayout() override;

  // Search the items (and other nodes in the inner container), not the
  // list's own children. Direct children only, as for Node.
  Node* getChildByName(const std::string& name) const;
  Node* getChildByTag(int tag) const;

  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;

  void update(float dt) override;
  void onExit() override;

  // Scroll bar look.
  static constexpr float kScrollBarWidth = 4.0f;
  static constexpr Color4B kScrollBarColor{52, 65, 87, 160};
  // Content within this much of an end (design units) stands at that end.
  static constexpr float kScrollEpsilon = 0.5f;

 protected:
  ListView();
  ~ListView() override;

  void onTouchBegan(Vec2 point) override;
  void onTouchMoved(Vec2 point) override;
  void onTouchEnded(Vec2 point) override;
  void onTouchCancelled(Vec2 point) override;
  bool isScrollContainer() const override { return true; }
  bool scrollsAlong(Vec2 delta) const override;
  // A touch that began on an item drags the list from where it began.
  void claimTouch(Vec2 startPoint) override { beginDrag(startPoint); }
  void scrollByWheel(float dx, float dy) override { scrollBy(dx, dy); }

  void drawOverlay(DrawList& list, const AffineTransform& nodeToWorld) override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;
  void copyClonedWidgetChildren(const Widget* model) override;

 private:
  bool vertical() const { return direction_ == Direction::VERTICAL; }
  void pruneItems() const;
  // Range of the inner container's position along the scroll axis.
  float minOffset() const;
  float offset() const;
  void setOffset(float value);
  float clampOffset(float value) const;
  void stopAnimation();
  void animateTo(float target, float seconds);
  void beginDrag(Vec2 startPoint);
  void endDrag();
  float itemOffsetFor(int index, Vec2 positionRatioInView, Vec2 itemAnchorPoint);
  void notifyScroll();

  RefPtr<Layout> inner_;
  mutable std::vector<RefPtr<Widget>> items_;
  Direction direction_ = Direction::VERTICAL;
  float margin_ = 0;
  bool scrollBar_ = true;
  bool bounce_ = false;
  Size laidOutView_;
  Size laidOutInner_;

  bool pressed_ = false;  // the list itself took a touch
  bool dragging_ = false;
  Vec2 dragStart_;
  float dragStartOffset_ = 0;

  bool animating_ = false;
  float animFrom_ = 0;
  float animTo_ = 0;
  float animTime_ = 0;
  float animElapsed_ = 0;

  std::function<void()> scrollListener_;
  float notifiedOffset_ = 0;
  float notifiedRange_ = 0;
};

}  // namespace engine::ui
