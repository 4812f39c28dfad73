/*
 * Implements the shared behaviour of widgets: touch handling, sizing, the layout pass and cloning.
 * Touches come in through the onTouch methods, which update the positions and the pressed look
 * before fireTouchEvent runs the listeners. Widgets that arrange themselves sit in one global
 * list, which layoutTree filters and sorts for a given tree. clone creates an instance through a
 * virtual method, then copies properties and widget children, with hooks for subclasses at each
 * step.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"

namespace engine::ui {

namespace {

// The widgets that arrange themselves, wherever they are (main thread only).
std::vector<Widget*>& arrangers() {
  // Holds plain pointers without owning them; the destructor takes a widget out again, so no entry
  // outlives its widget.
  static std::vector<Widget*> list;
  return list;
}

// The child indices from `root` down to `node`; false when `node` is not
// under `root` or something on the way (the root included) is hidden.
bool visiblePath(const Node* root, const Node* node, std::vector<size_t>& path) {
  path.clear();
  if (root == nullptr || !root->isVisible()) return false;
  // Climbs from the node to the root, so the indices come out deepest first and are reversed at
  // the end. For the root itself the path is empty.
  for (const Node* n = node; n != root; n = n->getParent()) {
    const Node* parent = n->getParent();
    if (parent == nullptr || !n->isVisible()) return false;
    const auto& kids = parent->getChildren();
    const auto at = std::find(kids.begin(), kids.end(), n);
    if (at == kids.end()) return false;
    path.push_back(static_cast<size_t>(at - kids.begin()));
  }
  std::reverse(path.begin(), path.end());
  return true;
}

}  // namespace

Widget::Widget() = default;
Widget::~Widget() {
  if (layoutPass_) {
    auto& list = arrangers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // A running node is held by its parent, so this only matters for a tree
  // torn down while on stage (the scene itself at the very end).
  if (EventDispatcher* d = EventDispatcher::existingInstance()) d->touchTargetExited(this);
}

void Widget::takeLayoutPass() {
  // The flag keeps a second call from listing the widget twice, and tells the destructor whether
  // there is an entry to remove.
  if (layoutPass_) return;
  layoutPass_ = true;
  arrangers().push_back(this);
}

Widget* Widget::create() {
  auto* w = new Widget();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

bool Widget::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  return true;
}

void Widget::addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
void Widget::addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

void Widget::setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }

void Widget::setEnabled(bool enabled) { enabled_ = enabled; }
void Widget::setBright(bool bright) { bright_ = bright; }
void Widget::setHighlighted(bool highlighted) { highlighted_ = highlighted; }

bool Widget::hitTest(const Vec2& worldPoint) const {
  // Testing in the widget's own space lets the plain rectangle hold for a moved, scaled or rotated
  // widget too.
  const Vec2 p = convertToNodeSpace(worldPoint);
  const Size s = getContentSize();
  return Rect(0, 0, s.width, s.height).containsPoint(p);
}

bool Widget::getClippingRectInWorld(Rect&) const { return false; }

bool Widget::touchStillInside(Vec2 point) const {
  if (!hitTest(point)) return false;
  // Being on the widget is not enough: a point over a part that some ancestor clips away counts as
  // outside.
  for (const Node* n = getParent(); n; n = n->getParent()) {
    if (const auto* w = dynamic_cast<const Widget*>(n)) {
      Rect clip;
      if (w->getClippingRectInWorld(clip) && !clip.containsPoint(point)) return false;
    }
  }
  return true;
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
  ignoreSize_ = ignore;
  if (ignore) setContentSize(getNaturalSize());
}

Size Widget::getNaturalSize() const { return getContentSize(); }

void Widget::adaptContentSize() {
  if (ignoreSize_) setContentSize(getNaturalSize());
}

void Widget::switchScale9(Scale9State& state, bool enabled) {
  // Repeating the current state must do nothing; a second "on" would overwrite ignoreBefore with
  // the false that the first one set.
  if (state.on == enabled) return;
  state.on = enabled;
  if (enabled) {
    state.ignoreBefore = ignoreSize_;
    ignoreContentAdaptWithSize(false);
  } else {
    ignoreContentAdaptWithSize(state.ignoreBefore);
  }
}

void Widget::setFlippedX(bool flipped) { flippedX_ = flipped; }
void Widget::setFlippedY(bool flipped) { flippedY_ = flipped; }

void Widget::fireTouchEvent(TouchEventType type) {
  // The handler may remove this widget (a dialog closing itself); keep it
  // alive until both listeners have run, and copy them in case one replaces
  // the other.
  RefPtr<Widget> keep(this);
  TouchCallback touch = touchCallback_;
  // A click is delivered only with ENDED, after the touch listener has heard it.
  ClickCallback click = type == TouchEventType::ENDED ? clickCallback_ : ClickCallback();
  if (touch) touch(this, type);
  if (click) click(this);
}

void Widget::press() {
  // Needed across both calls, since the BEGAN listener may already drop the widget.
  RefPtr<Widget> keep(this);
  const Size size = getContentSize();
  const Vec2 centre = convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
  onTouchBegan(centre);
  onTouchEnded(centre);
}

void Widget::onTouchBegan(Vec2 point) {
  touchBegan_ = touchMove_ = point;
  setHighlighted(true);
  fireTouchEvent(TouchEventType::BEGAN);
}

void Widget::onTouchMoved(Vec2 point) {
  touchMove_ = point;
  setHighlighted(touchStillInside(point));
  fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Vec2 point) {
  touchEnd_ = point;
  // Decided before any listener runs, because a listener may move the widget or take it off its
  // parent.
  const bool inside = touchStillInside(point);
  setHighlighted(false);
  // fireTouchEvent holds the widget only while it runs; this reference also covers
  // onReleasedInside after it.
  RefPtr<Widget> keep(this);
  if (inside) {
    fireTouchEvent(TouchEventType::ENDED);
    onReleasedInside();
  } else {
    fireTouchEvent(TouchEventType::CANCELED);
  }
}

void Widget::onTouchCancelled(Vec2 point) {
  touchEnd_ = point;
  setHighlighted(false);
  fireTouchEvent(TouchEventType::CANCELED);
}

void Widget::layoutTree(Node* root) {
  if (!root || arrangers().empty()) return;
  struct Due {
    // Child indices from the root down. Compared as vectors they give tree order with parents
    // first: {0}, {0, 2}, {1}.
    std::vector<size_t> path;
    RefPtr<Widget> widget;
  };
  std::vector<Due> due;
  std::vector<size_t> path;
  // Collected first and refreshed afterwards, because refreshLayout may create or destroy widgets
  // and so change the global list. The RefPtr keeps each collected widget alive until its turn.
  for (Widget* w : arrangers()) {
    if (visiblePath(root, w, path)) due.push_back({path, RefPtr<Widget>(w)});
  }
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.path < b.path; });
  for (const Due& d : due) {
    // An earlier one may have moved, hidden or dropped this one.
    if (d.widget->layoutPass_ && visiblePath(root, d.widget.get(), path)) d.widget->refreshLayout();
  }
}

void Widget::onEnter() {
  Node::onEnter();
  EventDispatcher::getInstance().touchTargetEntered(this);
}

void Widget::onExit() {
  if (EventDispatcher* d = EventDispatcher::existingInstance()) d->touchTargetExited(this);
  // Clears the pressed look, so a widget taken away in the middle of a touch does not come back
  // highlighted.
  setHighlighted(false);
  Node::onExit();
}

// --- clone ----------------------------------------------------------------------

Widget* Widget::clone() const {
  Widget* copy = createCloneInstance();
  if (!copy) return nullptr;
  // Properties go before children, so the copy already has its own size and look when the children
  // are added.
  copy->copyProperties(this);
  copy->copyClonedWidgetChildren(this);
  return copy;
}

// A subclass overrides this to clone as its own type; otherwise the copy is a plain Widget.
Widget* Widget::createCloneInstance() const { return Widget::create(); }

void Widget::copySpecialProperties(const Widget*) {}

void Widget::copyClonedWidgetChildren(const Widget* model) {
  for (Node* child : model->getChildren()) {
    // Children that are not widgets are left out of the copy.
    if (const auto* w = dynamic_cast<const Widget*>(child)) {
      if (Widget* c = w->clone()) addChild(c, c->getLocalZOrder());
    }
  }
}

void Widget::copyProperties(const Widget* model) {
  setName(model->getName());
  setTag(model->getTag());
  setLocalZOrder(model->getLocalZOrder());
  setPosition(model->getPosition());
  setAnchorPoint(model->getAnchorPoint());
  setScaleX(model->getScaleX());
  setScaleY(model->getScaleY());
  setRotation(model->getRotation());
  setVisible(model->isVisible());
  setOpacity(model->getOpacity());
  setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
  setColor(model->getColor());
  setCascadeColorEnabled(model->isCascadeColorEnabled());
  touchEnabled_ = model->touchEnabled_;
  swallowTouches_ = model->swallowTouches_;
  enabled_ = model->enabled_;
  bright_ = model->bright_;
  flippedX_ = model->flippedX_;
  flippedY_ = model->flippedY_;
  // Assigned directly, since ignoreContentAdaptWithSize(true) would resize at once, before
  // copySpecialProperties has brought the picture or text.
  ignoreSize_ = model->ignoreSize_;
  copySpecialProperties(model);
  // After the subclass's pictures, so a stretched picture keeps the model's size.
  setContentSize(model->getContentSize());
}

}  // namespace engine::ui
