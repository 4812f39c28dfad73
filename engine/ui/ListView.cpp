/*
 * Scrolls a column or row of widgets by moving one inner container, inner_, behind a clipped view.
 * Widgets added to the list become children of inner_ and are also held in items_, whose order
 * sets their places. Adding or removing an item places nothing: refreshLayout() sizes inner_ and
 * positions the items, so methods that jump, page or start a drag call it before they read
 * offsets. Drags, jumps and timed scrolls all end in setOffset(), which moves inner_ along one
 * axis and tells the scroll listener. At rest the offset lies between minOffset() and 0; only a
 * drag with bounce on pulls it further, and endDrag() then animates it back.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "engine/events/EventDispatcher.h"

namespace engine::ui {
namespace {

// Content pulled past an end moves at this fraction of the finger.
constexpr float kOverscrollResistance = 0.5f;
// Time the content takes to spring back after a pull past an end.
constexpr float kBounceBackSeconds = 0.2f;

// Fast at first, slow at the end: at t = 0.5 the result is 1 - 0.125 = 0.875, so seven eighths of
// the way is covered in half the time.
float easeOutCubic(float t) {
  const float u = 1.0f - t;
  return 1.0f - u * u * u;
}

}  // namespace

ListView::ListView() {
  touchEnabled_ = true;
  takeLayoutPass();
}

ListView::~ListView() = default;

ListView* ListView::create() {
  auto* w = new ListView();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

bool ListView::init() {
  if (!Layout::init()) return false;
  setClippingEnabled(true);
  inner_ = Layout::create();
  if (!inner_) return false;
  // With a corner anchor the container's position is its lower left corner, which the offset
  // arithmetic takes for granted.
  inner_->setAnchorPoint(Vec2(0, 0));
  // The base class's addChild is named on purpose: the list's own override sends children into
  // inner_, so it would try to make the container an item of itself.
  Layout::addChild(inner_.get(), 0);
  return true;
}

void ListView::setDirection(Direction direction) {
  if (direction_ == direction) return;
  direction_ = direction;
  stopAnimation();
  inner_->setPosition(Vec2(0, 0));
  // Zeroed sizes make the next refreshLayout() act as a first layout: the remembered gap comes out
  // as 0, so a vertical list opens at its top.
  laidOutView_ = laidOutInner_ = Size();
}

// --- items ----------------------------------------------------------------------

void ListView::pruneItems() const {
  // Items removed behind the list's back (removeFromParent on the item) drop
  // out of the list here.
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [this](const RefPtr<Widget>& w) { return w->getParent() != inner_.get(); }),
               items_.end());
}

void ListView::pushBackCustomItem(Widget* item) { insertCustomItem(item, static_cast<int>(getItemCount())); }

void ListView::insertCustomItem(Widget* item, int index) {
  if (!item) return;
  pruneItems();
  // The item leaves its old parent without cleanup, and `keep` holds it alive meanwhile. The
  // second prune drops its old entry, so `index` counts the list without the item: moving A to
  // index 2 in A, B, C first leaves B, C and then gives B, C, A.
  if (item->getParent()) {
    // Moving an item within this list (or from elsewhere) re-inserts it.
    RefPtr<Widget> keep(item);
    item->removeFromParentAndCleanup(false);
    pruneItems();
  }
  // A negative index inserts at the front, one past the end appends.
  const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), items_.size());
  // Until addChild() below has run the item's parent is not inner_, so a pruneItems() between
  // these two lines would drop it again.
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), RefPtr<Widget>(item));
  inner_->addChild(item, item->getLocalZOrder());
}

void ListView::removeItem(int index) {
  Widget* item = getItem(index);
  if (!item) return;
  // getItem() has just pruned the list, so `index` is valid for the erase. `keep` holds the item
  // alive until the container has let go of it, since erasing drops the list's own reference.
  RefPtr<Widget> keep(item);
  items_.erase(items_.begin() + index);
  inner_->removeChild(item, true);
}

void ListView::removeLastItem() { removeItem(static_cast<int>(getItemCount()) - 1); }

void ListView::removeAllItems() {
  pruneItems();
  // The items move to a local list first, so items_ is already empty while they are being
  // detached, and the local references keep them alive until the loop ends. Children of inner_
  // that are not widgets stay.
  std::vector<RefPtr<Widget>> old;
  old.swap(items_);
  for (const RefPtr<Widget>& item : old) inner_->removeChild(item.get(), true);
}

std::vector<Widget*> ListView::getItems() const {
  pruneItems();
  std::vector<Widget*> out;
  out.reserve(items_.size());
  for (const RefPtr<Widget>& w : items_) out.push_back(w.get());
  return out;
}

size_t ListView::getItemCount() const {
  pruneItems();
  return items_.size();
}

Widget* ListView::getItem(int index) const {
  pruneItems();
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int ListView::getIndex(const Widget* item) const {
  pruneItems();
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

Node* ListView::getChildByName(const std::string& name) const { return inner_->getChildByName(name); }
Node* ListView::getChildByTag(int tag) const { return inner_->getChildByTag(tag); }

void ListView::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }

void ListView::addChild(Node* child, int localZOrder) {
  if (!child) return;
  // The order is stored on the child first because insertCustomItem() reads it back from the item.
  // Only widgets become items; another node scrolls with the content but is given no place in the
  // column or row.
  child->setLocalZOrder(localZOrder);
  if (auto* w = dynamic_cast<Widget*>(child)) {
    pushBackCustomItem(w);
  } else {
    inner_->addChild(child, localZOrder);
  }
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
  if (!child) return;
  child->setTag(tag);
  addChild(child, localZOrder);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) return;
  child->setName(name);
  addChild(child, localZOrder);
}

void ListView::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  if (child->getParent() == inner_.get()) {
    inner_->removeChild(child, cleanup);
    pruneItems();
    return;
  }
  Layout::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
  // Empties the container but leaves inner_ itself attached, so the list can be filled again.
  items_.clear();
  inner_->removeAllChildrenWithCleanup(cleanup);
}

// --- layout -----------------------------------------------------------------------

void ListView::refreshLayout() {
  pruneItems();
  const Size view = getContentSize();
  float total = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Widget* w = items_[i].get();
    const Size s = w->getContentSize();
    // A negative scale mirrors an item but it still takes up room, hence the absolute value.
    // Margins go between items only: three items of 40 with a margin of 10 make 140.
    total += vertical() ? s.height * std::fabs(w->getScaleY()) : s.width * std::fabs(w->getScaleX());
    if (i + 1 < items_.size()) total += margin_;
  }
  // The container is never smaller than the view, so minOffset() cannot rise above 0, and short
  // content lies against the top or left edge: 60 of items in a view of 100 gives a container of
  // 100.
  const Size innerSize =
      vertical() ? Size(view.width, std::max(view.height, total)) : Size(std::max(view.width, total), view.height);

  // Keep what the user sees: a vertical list keeps its content's top edge
  // where it was relative to the view's top, a horizontal one its left edge.
  Vec2 pos = inner_->getPosition();
  // Offsets count from the bottom, so growing content would shift what is seen. View 100,
  // container 300, position -200: the gap at the top is 100 - (-200 + 300) = 0. When the container
  // grows to 400 the position becomes 100 - 0 - 400 = -300, still the top.
  if (vertical()) {
    const float gap = laidOutView_.height - (pos.y + laidOutInner_.height);
    pos.y = view.height - gap - innerSize.height;
  }
  laidOutView_ = view;
  laidOutInner_ = innerSize;
  if (inner_->getContentSize() != innerSize) inner_->setContentSize(innerSize);
  // The container's new size must be set by now, as clampOffset() reads it. During a drag or an
  // animation the offset may lie past an end, and clamping would cut the pull or the spring back
  // short.
  if (!dragging_ && !animating_) {
    if (vertical()) {
      pos.y = clampOffset(pos.y);
    } else {
      pos.x = clampOffset(pos.x);
    }
  }
  if (pos != inner_->getPosition()) inner_->setPosition(pos);
  notifyScroll();

  // Vertical lists fill downwards from the container's top. With a height of 300, a margin of 10
  // and a first item 40 high, the item covers 260 to 300, a centre anchor puts its position at
  // 280, and the cursor moves on to 250.
  float cursor = vertical() ? innerSize.height : 0;
  for (const RefPtr<Widget>& item : items_) {
    const Size s = item->getContentSize();
    const float w = s.width * std::fabs(item->getScaleX());
    const float h = s.height * std::fabs(item->getScaleY());
    const Vec2 a = item->getAnchorPoint();
    Vec2 p;
    if (vertical()) {
      p = {(innerSize.width - w) / 2 + a.x * w, cursor - h + a.y * h};
      cursor -= h + margin_;
    } else {
      p = {cursor + a.x * w, (innerSize.height - h) / 2 + a.y * h};
      cursor += w + margin_;
    }
    if (item->getPosition() != p) item->setPosition(p);
  }
}

Size ListView::getInnerContainerSize() const { return inner_->getContentSize(); }
Vec2 ListView::getInnerContainerPosition() const { return inner_->getPosition(); }

void ListView::setInnerContainerPosition(const Vec2& position) {
  // The first pass takes in size changes still waiting; otherwise the second would move the new
  // position along with them. The second brings the position back into range, which it does only
  // with no animation running, hence the stop.
  refreshLayout();
  stopAnimation();
  inner_->setPosition(position);
  refreshLayout();
}

// The offset that shows the top of a vertical list or the right end of a horizontal one: a view of
// 100 over content of 300 gives -200. Content that fits gives 0.
float ListView::minOffset() const {
  const Size view = getContentSize();
  const Size innerSize = inner_->getContentSize();
  return vertical() ? std::min(0.0f, view.height - innerSize.height) : std::min(0.0f, view.width - innerSize.width);
}

float ListView::offset() const { return vertical() ? inner_->getPositionY() : inner_->getPositionX(); }

// Does not clamp: a caller that must stay in range passes a clamped value, while a drag with
// bounce passes one beyond the ends.
void ListView::setOffset(float value) {
  if (vertical()) {
    inner_->setPositionY(value);
  } else {
    inner_->setPositionX(value);
  }
  notifyScroll();
}

void ListView::notifyScroll() {
  const float now = offset();
  const float range = minOffset();
  if (now == notifiedOffset_ && range == notifiedRange_) return;
  // Recorded before the listener runs, so a listener that calls back into the list without moving
  // it does not set off another call.
  notifiedOffset_ = now;
  notifiedRange_ = range;
  if (!scrollListener_) return;
  // The listener may replace itself.
  const std::function<void()> listener = scrollListener_;
  listener();
}

// A vertical list starts at its top, where the content is pushed down the
// furthest (the least offset); a horizontal one at its left, offset 0.
bool ListView::canScroll() const { return minOffset() < -kScrollEpsilon; }

// Back means towards the start: up in a vertical list, left in a horizontal one. The two axes test
// opposite ends because a vertical list starts at minOffset() and a horizontal one at 0.
bool ListView::canScrollBack() const {
  return vertical() ? offset() > minOffset() + kScrollEpsilon : offset() < -kScrollEpsilon;
}

bool ListView::canScrollOn() const {
  return vertical() ? offset() < -kScrollEpsilon : offset() > minOffset() + kScrollEpsilon;
}

void ListView::scrollByPage(bool forward, float seconds) {
  refreshLayout();
  // During an animation the page is counted from where it will end, so repeated calls add up
  // instead of starting from a half-way point.
  const float from = animating_ ? animTo_ : offset();
  const Size view = getContentSize();
  // Item extents along the axis in "distance from the content's start"
  // units, and the view's: both grow towards the end.
  const float span = vertical() ? view.height : view.width;
  const float innerLength = vertical() ? inner_->getContentSize().height : inner_->getContentSize().width;
  const float viewStart = vertical() ? innerLength - (span - from) : -from;
  const float viewEnd = viewStart + span;
  auto extent = [&](const Widget* item, float& near, float& far) {
    const Size s = item->getContentSize();
    const float w = s.width * std::fabs(item->getScaleX());
    const float h = s.height * std::fabs(item->getScaleY());
    const Vec2 a = item->getAnchorPoint();
    const Vec2 origin = item->getPosition() - Vec2(a.x * w, a.y * h);
    if (vertical()) {
      near = innerLength - (origin.y + h);
      far = innerLength - origin.y;
    } else {
      near = origin.x;
      far = origin.x + w;
    }
  };
  // Where the view's start should come to rest, in the same units.
  float start = forward ? innerLength - span : 0.0f;
  // Forward brings the first item cut off by the view's end to its start. With ten items of 30 in
  // a view of 100, at the top, the fourth covers 90 to 120, so start is 90 and the target offset
  // is 100 - (300 - 90) = -110.
  if (forward) {
    for (const RefPtr<Widget>& item : items_) {
      float near = 0, far = 0;
      extent(item.get(), near, far);
      if (far > viewEnd + kScrollEpsilon) {
        // Never stand still: an item longer than the view pages by a view.
        start = near > viewStart + kScrollEpsilon ? near : viewEnd;
        break;
      }
    }
  } else {
    // Backward looks from the end for the last item that begins before the view, and lines its far
    // edge up with the view's end. If that item reaches the view's end already, this would not
    // move back, so the view goes back by its own length.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      float near = 0, far = 0;
      extent(it->get(), near, far);
      if (near < viewStart - kScrollEpsilon) {
        start = far < viewEnd - kScrollEpsilon ? far - span : viewStart - span;
        break;
      }
    }
  }
  const float target = clampOffset(vertical() ? span - (innerLength - start) : -start);
  animateTo(target, seconds);
}

float ListView::clampOffset(float value) const { return std::clamp(value, minOffset(), 0.0f); }

// --- jumping and scrolling -----------------------------------------------------------

void ListView::jumpToTop() {
  // Content may have changed since the last layout, and minOffset() is only right for the
  // container's current size.
  refreshLayout();
  stopAnimation();
  if (vertical()) setOffset(minOffset());
}

void ListView::jumpToBottom() {
  refreshLayout();
  stopAnimation();
  if (vertical()) setOffset(0);
}

void ListView::jumpToLeft() {
  refreshLayout();
  stopAnimation();
  if (!vertical()) setOffset(0);
}

void ListView::jumpToRight() {
  refreshLayout();
  stopAnimation();
  if (!vertical()) setOffset(minOffset());
}

float ListView::itemOffsetFor(int index, Vec2 ratio, Vec2 itemAnchor) {
  refreshLayout();
  const Widget* item = getItem(index);
  if (!item) return offset();
  const Size s = item->getContentSize();
  const float w = s.width * std::fabs(item->getScaleX());
  const float h = s.height * std::fabs(item->getScaleY());
  const Vec2 a = item->getAnchorPoint();
  const Vec2 boxOrigin = item->getPosition() - Vec2(a.x * w, a.y * h);
  const Size view = getContentSize();
  // Solves for the offset that puts the chosen point of the item on the chosen point of the view.
  // View 100, item box from 150 to 180, both ratios 0.5: 50 - 165 = -115, then clamped to the
  // scroll range.
  if (vertical()) return clampOffset(ratio.y * view.height - (boxOrigin.y + itemAnchor.y * h));
  return clampOffset(ratio.x * view.width - (boxOrigin.x + itemAnchor.x * w));
}

void ListView::jumpToItem(int index, Vec2 positionRatioInView, Vec2 itemAnchorPoint) {
  if (!getItem(index)) return;
  const float target = itemOffsetFor(index, positionRatioInView, itemAnchorPoint);
  stopAnimation();
  setOffset(target);
}

void ListView::scrollToItem(int index, Vec2 positionRatioInView, Vec2 itemAnchorPoint, float seconds) {
  if (!getItem(index)) return;
  animateTo(itemOffsetFor(index, positionRatioInView, itemAnchorPoint), seconds);
}

void ListView::scrollToTop(float seconds) {
  refreshLayout();
  if (vertical()) animateTo(minOffset(), seconds);
}

void ListView::scrollToBottom(float seconds) {
  refreshLayout();
  if (vertical()) animateTo(0, seconds);
}

void ListView::scrollToLeft(float seconds) {
  refreshLayout();
  if (!vertical()) animateTo(0, seconds);
}

void ListView::scrollToRight(float seconds) {
  refreshLayout();
  if (!vertical()) animateTo(minOffset(), seconds);
}

void ListView::scrollBy(float dx, float dy) {
  refreshLayout();
  stopAnimation();
  float amount = vertical() ? dy : dx;
  // A horizontal list given only a vertical amount uses it with its sign turned: dy = 20 lowers
  // the offset by 20, towards the right end.
  if (!vertical() && dx == 0) amount = -dy;
  setOffset(clampOffset(offset() + amount));
}

void ListView::animateTo(float target, float seconds) {
  // Besides jumping at once, this keeps animTime_ above zero, which update() divides by.
  if (seconds <= 0) {
    stopAnimation();
    setOffset(target);
    return;
  }
  animating_ = true;
  animFrom_ = offset();
  animTo_ = target;
  animTime_ = seconds;
  animElapsed_ = 0;
  scheduleUpdate();
}

void ListView::stopAnimation() {
  if (!animating_) return;
  animating_ = false;
  unscheduleUpdate();
}

void ListView::update(float dt) {
  if (!animating_) {
    unscheduleUpdate();
    return;
  }
  animElapsed_ += dt;
  const float t = std::min(1.0f, animElapsed_ / animTime_);
  setOffset(animFrom_ + (animTo_ - animFrom_) * easeOutCubic(t));
  if (t >= 1.0f) stopAnimation();
}

// --- touches ------------------------------------------------------------------------

void ListView::beginDrag(Vec2 startPoint) {
  refreshLayout();
  stopAnimation();
  dragging_ = true;
  dragStart_ = startPoint;
  dragStartOffset_ = offset();
}

bool ListView::scrollsAlong(Vec2 delta) const {
  // A list whose content fits has nothing to move: the turn goes to the
  // list inside it (or, failing one along the turn, to the list under the
  // pointer).
  if (!canScroll()) return false;
  // The larger component decides and a tie counts as vertical: (3, -8) and (5, 5) both go to a
  // vertical list.
  const bool alongX = std::abs(delta.x) > std::abs(delta.y);
  return (direction_ == Direction::HORIZONTAL) == alongX;
}

void ListView::onTouchBegan(Vec2 point) {
  pressed_ = true;
  dragging_ = false;
  dragStart_ = point;
  Layout::onTouchBegan(point);
}

void ListView::onTouchMoved(Vec2 point) {
  if (!dragging_ && pressed_ && point.distance(dragStart_) > EventDispatcher::kScrollThreshold) {
    // The drag is measured from where the touch began, not from where it passed the threshold, so
    // the content catches up with the finger on the first step.
    const Vec2 start = dragStart_;
    beginDrag(start);
  }
  if (dragging_) {
    const Vec2 d = point - dragStart_;
    float target = dragStartOffset_ + (vertical() ? d.y : d.x);
    const float lo = minOffset();
    // Only the part beyond an end is slowed. With lo = -200, a target of 40 becomes 20 and one of
    // -260 becomes -230.
    if (bounce_) {
      if (target > 0) target *= kOverscrollResistance;
      if (target < lo) target = lo + (target - lo) * kOverscrollResistance;
    } else {
      target = std::clamp(target, lo, 0.0f);
    }
    setOffset(target);
  }
  Layout::onTouchMoved(point);
}

void ListView::endDrag() {
  pressed_ = false;
  if (!dragging_) return;
  dragging_ = false;
  const float clamped = clampOffset(offset());
  // Differs only after a pull past an end; within the range the content stays where it was let go.
  if (clamped != offset()) animateTo(clamped, kBounceBackSeconds);
}

void ListView::onTouchEnded(Vec2 point) {
  endDrag();
  Layout::onTouchEnded(point);
}

void ListView::onTouchCancelled(Vec2 point) {
  endDrag();
  Layout::onTouchCancelled(point);
}

void ListView::onExit() {
  // A drag flag left set would make later layouts skip their clamp, so a list that leaves mid-drag
  // is brought back into range by its next refreshLayout() instead of an animation.
  dragging_ = false;
  pressed_ = false;
  Layout::onExit();
}

// --- drawing -------------------------------------------------------------------------

void ListView::drawOverlay(DrawList& list, const AffineTransform& nodeToWorld) {
  if (!scrollBar_) return;
  const Size view = getContentSize();
  const Size innerSize = inner_->getContentSize();
  const float span = vertical() ? view.height : view.width;
  const float content = vertical() ? innerSize.height : innerSize.width;
  // Nothing to scroll means no bar. Past this point content is longer than the view, so the
  // division is sound and minOffset() is negative.
  if (content <= span || span <= 0) return;
  // The bar's share of the view equals the view's share of the content: 100 over 400 gives 25, but
  // never less than twice the bar's width.
  const float length = std::max(kScrollBarWidth * 2, span * span / content);
  const float lo = minOffset();
  // 0 at the start of the content (top or left), 1 at its end.
  const float progress = lo < 0 ? std::clamp(vertical() ? (offset() - lo) / -lo : offset() / lo, 0.0f, 1.0f) : 0;
  Color4B c = kScrollBarColor;
  // Adding 127 rounds to the nearest value: alpha 100 at opacity 50 gives 20, where plain division
  // would give 19.
  c.a = static_cast<uint8_t>((c.a * getDisplayedOpacity() + 127) / 255);
  Rect bar;
  if (vertical()) {
    const float top = view.height - progress * (view.height - length);
    bar = Rect(view.width - kScrollBarWidth - 1, top - length, kScrollBarWidth, length);
  } else {
    bar = Rect(progress * (view.width - length), 1, length, kScrollBarWidth);
  }
  appendSolidQuad(list, nodeToWorld, bar, c);
}

// --- clone ---------------------------------------------------------------------------

Widget* ListView::createCloneInstance() const { return ListView::create(); }

void ListView::copySpecialProperties(const Widget* model) {
  Layout::copySpecialProperties(model);
  const auto* m = dynamic_cast<const ListView*>(model);
  if (!m) return;
  direction_ = m->direction_;
  margin_ = m->margin_;
  scrollBar_ = m->scrollBar_;
  bounce_ = m->bounce_;
}

void ListView::copyClonedWidgetChildren(const Widget* model) {
  const auto* m = dynamic_cast<const ListView*>(model);
  if (!m) {
    Layout::copyClonedWidgetChildren(model);
    return;
  }
  for (Widget* item : m->getItems()) {
    if (Widget* c = item->clone()) pushBackCustomItem(c);
  }
  // The position is copied together with the sizes it was laid out for. With those sizes left at
  // zero, the copy's first layout would misread the gap at the top and lose the model's scroll
  // position.
  inner_->setPosition(m->inner_->getPosition());
  laidOutView_ = m->laidOutView_;
  laidOutInner_ = m->laidOutInner_;
}

}  // namespace engine::ui
