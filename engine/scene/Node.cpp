/*
 * Implements the scene tree: placement, inherited colour and opacity, ownership of children,
 * entering and leaving the stage, drawing order, and the forwarding of actions and timers. A
 * parent holds a reference to each child, while the child's link back is a plain pointer cleared
 * on removal. Transforms and child order are marked dirty by setters and rebuilt on demand;
 * displayed colour and opacity are pushed down at once. Lifecycle calls may run overrides that
 * change the tree, so those loops walk a snapshot of retained children and mostly recheck each one
 * before calling it.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/ActionRunner.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/NodeListeners.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {
namespace {

// Ties between equal z-orders are broken by arrival; one counter for the
// whole process keeps it strictly increasing however nodes move around.
uint64_t nextArrival() {
  static uint64_t counter = 0;
  return ++counter;
}

// Multiplies two 0..255 fractions and rounds to the nearest: 255 leaves the other value unchanged,
// and 128 with 128 gives (16384 + 127) / 255 = 64.
uint8_t mul255(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

Color3B mulColor(const Color3B& a, const Color3B& b) { return {mul255(a.r, b.r), mul255(a.g, b.g), mul255(a.b, b.b)}; }

}  // namespace

Node::Node() = default;

Node* Node::create() {
  Node* node = new Node();
  if (!node->init()) {
    // Deleted directly because the node has not been handed to autorelease yet. After
    // autorelease() the caller owns no reference, so a node that is to stay must be added to a
    // parent or retained.
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool Node::init() { return true; }

Node::~Node() {
  // A running node is held by its parent (or the scene manager); reaching
  // here while running means someone released a reference they did not own.
  assert(!running_);
  for (Node* child : children_) {
    // A child that someone else still retains outlives this node, so its parent link is cleared
    // before the reference is given up.
    child->parent_ = nullptr;
    child->release();
  }
  children_.clear();
  // The runner, the scheduler and the listeners know this node by its address, so their entries
  // must go before the memory does. The lookups used here can return null, and then there is
  // nothing to remove.
  if (ActionRunner* am = ActionRunner::current()) am->removeAllActionsFromTarget(this);
  if (Scheduler* s = Scheduler::existingInstance()) s->unscheduleAllForTarget(this);
  if (NodeListeners* l = NodeListeners::current()) l->removeListenersForTarget(this);
}

// --- geometry ------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
  // Setting the same value keeps the cached matrix; the other geometry setters do likewise.
  if (position_ == position) return;
  position_ = position;
  setTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
  if (anchor_ == anchor) return;
  anchor_ = anchor;
  setTransformDirty();
}

// The anchor is a fraction of the content size: (0.5, 0.5) on 100 x 40 gives (50, 20).
Vec2 Node::getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }

void Node::setContentSize(const Size& size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  // The size matters to the matrix through the anchor offset.
  setTransformDirty();
}

void Node::setScale(float scale) {
  if (scaleX_ == scale && scaleY_ == scale) return;
  scaleX_ = scaleY_ = scale;
  setTransformDirty();
}

void Node::setScale(float sx, float sy) {
  setScaleX(sx);
  setScaleY(sy);
}

void Node::setScaleX(float sx) {
  if (scaleX_ == sx) return;
  scaleX_ = sx;
  setTransformDirty();
}

void Node::setScaleY(float sy) {
  if (scaleY_ == sy) return;
  scaleY_ = sy;
  setTransformDirty();
}

void Node::setRotation(float degrees) {
  if (rotation_ == degrees) return;
  rotation_ = degrees;
  setTransformDirty();
}

void Node::setVisible(bool visible) { visible_ = visible; }

// --- transforms ----------------------------------------------------------------

const AffineTransform& Node::getNodeToParentTransform() const {
  if (transformDirty_) {
    // Factors apply to a point from right to left: shift the anchor to the origin, scale, rotate,
    // then move to the position. With size 100 x 40, anchor (0.5, 0.5), scale 2 and position (200,
    // 100), the corner (0, 0) becomes (-50, -20), then (-100, -40), then (100, 60). Changing the
    // order would make the node turn and scale about another point.
    const Vec2 anchorInPoints = getAnchorPointInPoints();
    AffineTransform t = AffineTransform::translation(position_.x, position_.y);
    if (rotation_ != 0) t = t * AffineTransform::rotation(rotation_);
    if (scaleX_ != 1 || scaleY_ != 1) t = t * AffineTransform::scaling(scaleX_, scaleY_);
    if (anchorInPoints.x != 0 || anchorInPoints.y != 0) {
      t = t * AffineTransform::translation(-anchorInPoints.x, -anchorInPoints.y);
    }
    transform_ = t;
    transformDirty_ = false;
  }
  return transform_;
}

AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }

AffineTransform Node::getNodeToWorldTransform() const {
  AffineTransform t = getNodeToParentTransform();
  // Each ancestor is multiplied on the left, so the root's transform applies last. Just the local
  // matrices are cached; the product is built anew on every call, so moving an ancestor needs no
  // notice to its descendants.
  for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
  return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  // The AR variants measure from the anchor point instead of the bottom-left corner, hence the
  // offset added here and subtracted in the inverse.
  return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
  // The result is in the parent's space, and children that stick out of the content size are not
  // counted.
  return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- colour and opacity ----------------------------------------------------------

uint8_t Node::parentDisplayedOpacity() const {
  // 255 is the neutral factor, used when there is no parent or the parent does not cascade.
  return parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255;
}

Color3B Node::parentDisplayedColor() const {
  return parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::white();
}

void Node::setOpacity(uint8_t opacity) {
  opacity_ = opacity;
  // opacity_ keeps the node's own value and displayedOpacity_ the product with the parent's, so a
  // later change above can be recomputed without loss. An own value of 128 under a parent showing
  // 128 displays 64.
  updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  displayedOpacity_ = mul255(opacity_, parentOpacity);
  // Without cascading, the children's values do not depend on this node, so the walk stops here.
  if (!cascadeOpacity_) return;
  for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
  if (cascadeOpacity_ == enabled) return;
  cascadeOpacity_ = enabled;
  // Switching off has to push 255 once; otherwise the children would keep the dimmed values from
  // before.
  const uint8_t toChildren = enabled ? displayedOpacity_ : 255;
  for (Node* child : children_) child->updateDisplayedOpacity(toChildren);
}

void Node::setColor(const Color3B& color) {
  color_ = color;
  updateDisplayedColor(parentDisplayedColor());
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
  displayedColor_ = mulColor(color_, parentColor);
  if (!cascadeColor_) return;
  for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool enabled) {
  if (cascadeColor_ == enabled) return;
  cascadeColor_ = enabled;
  // White is to colour what 255 is to opacity: multiplying by it changes nothing.
  const Color3B toChildren = enabled ? displayedColor_ : Color3B::white();
  for (Node* child : children_) child->updateDisplayedColor(toChildren);
}

// --- hierarchy -------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
  if (!child) {
    logError("Node::addChild: null child added to node '%s'", name_.c_str());
    return;
  }
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!child) {
    logError("Node::addChild: null child added to node '%s'", name_.c_str());
    return;
  }
  // Set before insertion, so the child's onEnter already sees its tag; the overload with a name
  // does the same.
  child->tag_ = tag;
  insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!child) {
    logError("Node::addChild: null child added to node '%s'", name_.c_str());
    return;
  }
  child->name_ = name;
  insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
  assert(child != this && "a node cannot be its own child");
  assert(!child->parent_ && "the child already has a parent; remove it first");
  // This is the parent's own reference, given back in detachChild or in the parent's destructor.
  child->retain();
  child->parent_ = this;
  child->localZOrder_ = localZOrder;
  child->orderOfArrival_ = nextArrival();
  children_.push_back(child);
  reorderDirty_ = true;
  // Inherited opacity and colour are settled before onEnter below, so code run there sees the
  // final values.
  child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
  child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
  // Entering comes last because it can run overrides, and by now the child is fully linked. Under
  // a parent that is off stage the child waits for the parent's onEnter.
  if (running_) {
    child->onEnter();
    // The child may have been removed again by its own onEnter.
    if (transitionFinished_ && child->parent_ == this) child->onEnterTransitionDidFinish();
  }
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child) return;
  const auto it = std::find(children_.begin(), children_.end(), child);
  // A node that is not a child of this one is ignored, so its real parent is left untouched.
  if (it == children_.end()) return;
  detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
  // Keep the child alive through onExit/cleanup even if they drop references.
  RefPtr<Node> hold(child);
  // The child leaves the stage while still linked, so onExit can reach its parent. Without cleanup
  // its timers and actions stay registered, paused, and resume if it is added again.
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  // onExit or cleanup may have changed the children: look the child up again.
  if (index >= children_.size() || children_[index] != child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    // A nested removal has already unlinked the child and released the parent's reference;
    // carrying on would release it twice.
    if (it == children_.end()) return;
    index = static_cast<size_t>(it - children_.begin());
  }
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  child->parent_ = nullptr;
  // With no parent the inherited factors return to neutral, so the detached subtree displays its
  // own opacity and colour.
  child->updateDisplayedOpacity(255);
  child->updateDisplayedColor(Color3B::white());
  child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  // Each removal may run user code (onExit overrides): work on a snapshot
  // and skip children that have already gone.
  std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
  for (const RefPtr<Node>& child : snapshot) {
    if (child->parent_ == this) removeChild(child.get(), cleanup);
  }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
  // getChildren() sorts first, so among children sharing a name the one lowest in drawing order is
  // found; the tag lookup works the same way.
  for (Node* child : getChildren()) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

Node* Node::getChildByTag(int tag) const {
  for (Node* child : getChildren()) {
    if (child->tag_ == tag) return child;
  }
  return nullptr;
}

const std::vector<Node*>& Node::getChildren() const {
  // Sorting is put off until someone asks for the order, so adding many children costs one sort.
  // The caller gets the live list, not a copy: adding or removing children while iterating over it
  // invalidates the iteration.
  if (reorderDirty_) const_cast<Node*>(this)->sortAllChildren();
  return children_;
}

Scene* Node::getScene() const {
  const Node* root = this;
  while (root->parent_) root = root->parent_;
  // Null when the topmost ancestor is not a Scene, as for a detached subtree.
  return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setLocalZOrder(int z) {
  if (localZOrder_ == z) return;
  if (parent_) {
    // Goes through the parent, whose list must be marked for sorting; without a parent the value
    // is just stored for a later addChild.
    parent_->reorderChild(this, z);
  } else {
    localZOrder_ = z;
  }
}

void Node::reorderChild(Node* child, int localZOrder) {
  if (!child || child->parent_ != this) return;
  child->localZOrder_ = localZOrder;
  // A fresh arrival number places the child after its siblings of equal z. Calling this with an
  // unchanged z therefore moves it to the end of its group.
  child->orderOfArrival_ = nextArrival();
  reorderDirty_ = true;
}

void Node::sortAllChildren() {
  if (!reorderDirty_) return;
  // std::sort does not keep the order of equal elements, but arrival numbers are distinct, so
  // there are no ties. Children given as (z, arrival) (0, 9), (-1, 12), (0, 5) end up as (-1, 12),
  // (0, 5), (0, 9).
  std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
    if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
    return a->orderOfArrival_ < b->orderOfArrival_;
  });
  reorderDirty_ = false;
}

// --- lifecycle -------------------------------------------------------------------

void Node::onEnter() {
  // Running first, so children added by a child's onEnter enter at once (and
  // are not in the snapshot below, so they do not enter twice).
  running_ = true;
  transitionFinished_ = false;
  // Starts the timers and actions that were registered paused while the node was off stage, before
  // any child enters.
  resume();
  std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
  for (const RefPtr<Node>& child : snapshot) {
    // running_ is checked again on each pass because a child's onEnter may take this node off
    // stage, and then the remaining children must not enter.
    if (child->parent_ == this && !child->running_ && running_) child->onEnter();
  }
}

void Node::onEnterTransitionDidFinish() {
  // Set before the walk, so a child added during it gets its own notice from insertChild.
  transitionFinished_ = true;
  std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
  for (const RefPtr<Node>& child : snapshot) {
    if (child->parent_ == this && child->running_) child->onEnterTransitionDidFinish();
  }
}

void Node::onExit() {
  // Cleared first, so a child added while the node is leaving does not enter.
  running_ = false;
  transitionFinished_ = false;
  // Timers and actions are paused, not dropped; cleanup() is what removes them.
  pause();
  std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
  for (const RefPtr<Node>& child : snapshot) {
    if (child->parent_ == this && child->running_) child->onExit();
  }
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  if (NodeListeners* l = NodeListeners::current()) l->removeListenersForTarget(this);
  std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
  // Covers the whole subtree, whether or not the children are running.
  for (const RefPtr<Node>& child : snapshot) child->cleanup();
}

// --- drawing ---------------------------------------------------------------------

void Node::visit(DrawList& list, const AffineTransform& parentToWorld) {
  // Hides the subtree as well, but does not pause its timers or actions.
  if (!visible_) return;
  visitChildrenAround(list, parentToWorld * getNodeToParentTransform());
}

void Node::visitChildrenAround(DrawList& list, const AffineTransform& nodeToWorld) {
  // The loop below stops at the first z that is not negative, so the list must be sorted by now.
  sortAllChildren();
  // Drawing must not change the tree; re-reading the size at least keeps a
  // misbehaving draw() from walking off the end.
  size_t i = 0;
  // Children with negative z are drawn behind the node's own picture and the rest over it: with z
  // of -1, 0 and 2 the order is -1, the node, 0, 2.
  for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(list, nodeToWorld);
  draw(list, nodeToWorld);
  for (; i < children_.size(); ++i) children_[i]->visit(list, nodeToWorld);
}

void Node::draw(DrawList&, const AffineTransform&) {}

// --- actions ---------------------------------------------------------------------

Action* Node::runAction(Action* action) {
  if (!action) {
    logError("Node::runAction: null action on node '%s' (a failed create?)", name_.c_str());
    return nullptr;
  }
  ActionRunner* runner = ActionRunner::obtain();
  assert(runner && "an action exists, so its runner can be made");
  // On a node off stage the action is added paused, and resume() in onEnter sets it going.
  runner->addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() {
  if (ActionRunner* am = ActionRunner::current()) am->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  if (!action) return;
  // The action alone identifies what to stop; this node is not passed on, unlike in the calls by
  // tag.
  if (ActionRunner* am = ActionRunner::current()) am->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  if (ActionRunner* am = ActionRunner::current()) am->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
  if (ActionRunner* am = ActionRunner::current()) am->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  ActionRunner* am = ActionRunner::current();
  return am ? am->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
  ActionRunner* am = ActionRunner::current();
  return am ? am->getNumberOfRunningActionsInTarget(this) : 0;
}

// --- scheduling --------------------------------------------------------------------

std::string Node::memberKeyFromBytes(const unsigned char* bytes, size_t n) {
  // Builds a text key from raw bytes, two hex digits each, so zero bytes survive: 0a ff becomes
  // "0aff" after the prefix. The control character in front sets these keys apart from ordinary
  // names.
  std::string key = "\x01member:";
  char hex[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    key += hex;
  }
  return key;
}

void Node::schedule(Callback callback, const std::string& key) { schedule(std::move(callback), 0.0f, key); }

void Node::schedule(Callback callback, float interval, const std::string& key) {
  schedule(std::move(callback), interval, kRepeatForever, 0.0f, key);
}

void Node::schedule(Callback callback, float interval, unsigned repeat, float delay, const std::string& key) {
  if (!callback) {
    logError("Node::schedule: empty call-back '%s' on node '%s'", key.c_str(), name_.c_str());
    return;
  }
  // Hold the node while calling out: the call-back may remove (and so
  // release) its own node.
  Callback wrapped = [this, cb = std::move(callback)](float dt) {
    RefPtr<Node> hold(this);
    cb(dt);
  };
  // The other overloads end here, so the empty check and the wrapper apply to them too. Like an
  // action, a timer set off stage starts paused.
  Scheduler::getInstance().schedule(std::move(wrapped), this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(Callback callback, float delay, const std::string& key) {
  // A repeat count of 0 means a single run, after the delay.
  schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
  if (Scheduler* s = Scheduler::existingInstance()) s->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
  Scheduler* s = Scheduler::existingInstance();
  return s && s->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
  if (Scheduler* s = Scheduler::existingInstance()) s->unscheduleAllForTarget(this);
}

void Node::scheduleUpdateWithPriority(int priority) {
  Scheduler::getInstance().scheduleUpdate(
      [this](float dt) {
        RefPtr<Node> hold(this);
        // Virtual, so the subclass's override is what runs; the reference above lets that override
        // remove its own node.
        update(dt);
      },
      this, priority, !running_);
}

void Node::unscheduleUpdate() {
  if (Scheduler* s = Scheduler::existingInstance()) s->unscheduleUpdate(this);
}

bool Node::isUpdateScheduled() const {
  Scheduler* s = Scheduler::existingInstance();
  return s && s->isUpdateScheduled(this);
}

void Node::update(float) {}

void Node::pause() {
  // Removal, queries and pausing use existingInstance(), which may be null; the calls that add
  // work use getInstance().
  if (Scheduler* s = Scheduler::existingInstance()) s->pauseTarget(this);
  if (ActionRunner* am = ActionRunner::current()) am->pauseTarget(this);
}

void Node::resume() {
  if (Scheduler* s = Scheduler::existingInstance()) s->resumeTarget(this);
  if (ActionRunner* am = ActionRunner::current()) am->resumeTarget(this);
}

}  // namespace engine
