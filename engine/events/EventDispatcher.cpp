/*
 * Routes touches, wheel scrolls, keys and named events to the nodes and callbacks registered for
 * them. Touch and wheel input walks the live trees topmost first through walkTopmostFirst, and a
 * touch then keeps the targets found at its start until it ends or a scroller claims it. Keys go
 * to listeners ranked by the draw order of their owners, while custom events go by name in order
 * of registration. Handlers may change listeners, touches or the tree while they run, so the
 * dispatch code works on copies and looks entries up again by id before using them.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/events/TouchTarget.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

EventDispatcher* gInstance = nullptr;

// Children in draw order, copied: a walk may run handlers that change the tree.
std::vector<Node*> childrenInDrawOrder(const Node* node) { return node->getChildren(); }

TouchTarget* targetOf(Node* node) { return dynamic_cast<TouchTarget*>(node); }

}  // namespace

// Clip rectangles in force while walking down a tree.
struct EventDispatcher::ClipState {
  bool clipped = false;
  Rect rect;
  bool contains(Vec2 p) const { return !clipped || rect.containsPoint(p); }
  // Returns a new state and leaves this one alone, so a clip holds for one subtree and not for its
  // siblings. Nested clips narrow: x from 0 to 100 with an inner 50 to 150 leaves 50 to 100.
  ClipState enter(const TouchTarget& t) const {
    Rect r;
    if (!t.getClippingRectInWorld(r)) return *this;
    ClipState next;
    next.clipped = true;
    next.rect = clipped ? rect.intersection(r) : r;
    return next;
  }
};

// Walks the tree topmost first (the reverse of the draw order) and calls
// `visit` for every visible touch target whose clip area holds the point;
// stops when it returns true.
template <typename F>
bool EventDispatcher::walkTopmostFirst(Node* node, Vec2 point, const ClipState& clip, F& visit) {
  if (!node->isVisible()) return false;
  TouchTarget* target = targetOf(node);
  const ClipState inner = target ? clip.enter(*target) : clip;
  const std::vector<Node*> kids = childrenInDrawOrder(node);
  // Children with z >= 0 draw after (above) their parent.
  size_t i = kids.size();
  // Relies on the children being sorted by z. With z values -1, 0 and 2 this loop visits 2 and 0,
  // the node itself comes next, and the last loop carries on from the same i to visit -1.
  for (; i > 0 && kids[i - 1]->getLocalZOrder() >= 0; --i) {
    if (walkTopmostFirst(kids[i - 1], point, inner, visit)) return true;
  }
  // The node is tested against the clip of its ancestors; its own clipping rectangle, in `inner`,
  // binds only its children.
  if (target && clip.contains(point) && visit(node, target)) return true;
  for (; i > 0; --i) {
    if (walkTopmostFirst(kids[i - 1], point, inner, visit)) return true;
  }
  return false;
}

bool EventDispatcher::takesTouches(const TouchTarget& t) { return t.isTouchEnabled() && t.isEnabled(); }

EventDispatcher& EventDispatcher::getInstance() {
  if (!gInstance) gInstance = new EventDispatcher();
  return *gInstance;
}

EventDispatcher* EventDispatcher::existingInstance() { return gInstance; }

void EventDispatcher::destroyInstance() {
  delete gInstance;
  gInstance = nullptr;
}

EventDispatcher::EventDispatcher() { setCurrent(this); }

EventDispatcher::~EventDispatcher() { setCurrent(nullptr); }

// --- stage bookkeeping --------------------------------------------------------

void EventDispatcher::touchTargetEntered(Node* target) {
  // Entering twice keeps one entry, so a target's place in the list, and with it the order of the
  // roots, is set by its first entry.
  if (std::find(liveTargets_.begin(), liveTargets_.end(), target) == liveTargets_.end()) {
    liveTargets_.push_back(target);
  }
}

void EventDispatcher::touchTargetExited(Node* target) {
  liveTargets_.erase(std::remove(liveTargets_.begin(), liveTargets_.end(), target), liveTargets_.end());
}

// Climbs from each live target to the top of its tree and lists each root once, in the order in
// which their targets entered. Touch and scroll walks try the roots in this order and stop at the
// first that ends the walk.
std::vector<Node*> EventDispatcher::liveRoots() const {
  std::vector<Node*> roots;
  for (Node* n : liveTargets_) {
    while (n->getParent()) n = n->getParent();
    if (std::find(roots.begin(), roots.end(), n) == roots.end()) roots.push_back(n);
  }
  return roots;
}

// --- touches --------------------------------------------------------------------

EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
  // The pointer leads into touches_, so it must be fetched again after any handler has run, since
  // a handler may begin or end touches.
  for (ActiveTouch& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

Node* EventDispatcher::findTouchTarget(Vec2 point) const {
  Node* found = nullptr;
  auto pick = [&](Node* node, TouchTarget* target) {
    if (!takesTouches(*target) || !target->hitTest(point)) return false;
    found = node;
    return true;
  };
  for (Node* root : liveRoots()) {
    if (walkTopmostFirst(root, point, ClipState{}, pick)) break;
  }
  return found;
}

// Moves and ends for an id that has no recorded touch do nothing, which covers touches that began
// on no target.
void EventDispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 point) {
  switch (phase) {
    case TouchPhase::Began:
      touchBegan(id, point);
      break;
    case TouchPhase::Moved:
      if (ActiveTouch* t = findTouch(id)) touchMoved(*t, point);
      break;
    case TouchPhase::Ended:
      touchFinished(id, point, false);
      break;
    case TouchPhase::Cancelled:
      touchFinished(id, point, true);
      break;
  }
}

void EventDispatcher::touchBegan(int id, Vec2 point) {
  // A touch id that never ended (a lost release) is closed first, so its
  // targets do not stay pressed.
  if (findTouch(id)) touchFinished(id, point, true);
  // Watchers hear of every touch that begins, even one that hits nothing. They run before the
  // targets are collected, so the walk below sees whatever they changed in the tree.
  notifyTouchWatchers();

  ActiveTouch touch;
  touch.id = id;
  touch.start = point;
  auto collect = [&](Node* node, TouchTarget* target) {
    if (!takesTouches(*target) || !target->hitTest(point)) return false;
    touch.targets.push_back(Held{node, target});
    // Returning false lets the walk go on to what lies beneath, so a touch can hold several
    // targets, topmost first. The first target that swallows touches is the last one added.
    return target->isSwallowTouches();
  };
  for (Node* root : liveRoots()) {
    if (walkTopmostFirst(root, point, ClipState{}, collect)) break;
  }
  if (touch.targets.empty()) return;

  // The scrollers from the first target up may claim the touch once it
  // becomes a drag (a scroller that is the target itself scrolls on its own).
  for (Node* n = touch.targets.front().node.get(); n; n = n->getParent()) {
    TouchTarget* t = targetOf(n);
    if (t && t->isScrollContainer()) touch.scrollers.push_back(Held{n, t});
  }

  // Copy the targets out before calling anyone: a handler may start another
  // touch or end this one.
  const std::vector<Held> targets = touch.targets;
  // Recorded before the handlers run, so that a handler which ends or cancels this touch finds it.
  touches_.push_back(std::move(touch));
  for (const Held& h : targets) {
    if (h.node->isRunning()) h.target->onTouchBegan(point);
  }
}

void EventDispatcher::touchMoved(ActiveTouch& touchRef, Vec2 point) {
  // Copied because the cancel and claim handlers below may change touches_ and leave touchRef
  // dangling; from there on the touch is reached by id.
  const int id = touchRef.id;
  if (!touchRef.scrolling.node && !touchRef.scrollers.empty() && point.distance(touchRef.start) > kScrollThreshold) {
    // The innermost scroller that scrolls along the drag takes it; if none
    // does, the innermost one.
    const Vec2 d = point - touchRef.start;
    Held chosen = touchRef.scrollers.front();
    for (const Held& scroller : touchRef.scrollers) {
      if (scroller.node->isRunning() && scroller.target->scrollsAlong(d)) {
        chosen = scroller;
        break;
      }
    }
    // Set even when the chosen scroller is already a target, so the choice is made once per touch.
    // In that case nothing is cancelled and all targets go on receiving moves.
    touchRef.scrolling = chosen;
    const bool chosenIsTarget =
        std::find(touchRef.targets.begin(), touchRef.targets.end(), chosen) != touchRef.targets.end();
    if (!chosenIsTarget && chosen.node->isRunning()) {
      std::vector<Held> cancelled;
      // The targets are swapped out before any handler runs, leaving the scroller as the only one
      // to get later moves. Each former target that still runs gets a cancel and no end.
      cancelled.swap(touchRef.targets);
      touchRef.targets.push_back(chosen);
      const Vec2 start = touchRef.start;
      for (const Held& h : cancelled) {
        if (h.node->isRunning()) h.target->onTouchCancelled(point);
      }
      // The scroller drags from where the touch began, so the content
      // follows the finger without a jump.
      chosen.target->claimTouch(start);
    }
  }
  ActiveTouch* touch = findTouch(id);
  if (!touch) return;  // a handler ended it
  // The scroller that has just claimed the touch gets this move too. If the touch began at y = 100
  // and is now at 130, it is claimed at 100 and then moved to 130, so the full 30 counts.
  const std::vector<Held> targets = touch->targets;
  for (const Held& h : targets) {
    if (h.node->isRunning()) h.target->onTouchMoved(point);
  }
}

void EventDispatcher::touchFinished(int id, Vec2 point, bool cancelled) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const ActiveTouch& t) { return t.id == id; });
  if (it == touches_.end()) return;
  // Take the touch out first: the handlers may begin a new one.
  ActiveTouch touch = std::move(*it);
  touches_.erase(it);
  for (const Held& h : touch.targets) {
    // A target that has left the stage, perhaps through an earlier handler in this loop, gets
    // neither an end nor a cancel.
    if (!h.node->isRunning()) continue;
    if (cancelled) {
      h.target->onTouchCancelled(point);
    } else {
      h.target->onTouchEnded(point);
    }
  }
}

void EventDispatcher::cancelAllTouches() {
  // touchFinished removes the front touch before it calls handlers, so each pass shortens the
  // list; touches begun by those handlers are cancelled as well.
  while (!touches_.empty()) {
    const ActiveTouch& t = touches_.front();
    const Vec2 last = t.targets.empty() ? t.start : t.targets.front().target->getTouchMovePosition();
    touchFinished(t.id, last, true);
  }
}

// Finds the topmost enabled scroll container under the point, then climbs from it to the first one
// that scrolls along (dx, dy). If an inner list answers no and the one around it yes, the outer
// list scrolls; if none does, the wheel goes to the one first found. False means that no container
// was hit.
bool EventDispatcher::dispatchScroll(Vec2 point, float dx, float dy) {
  Node* found = nullptr;
  TouchTarget* target = nullptr;
  auto pick = [&](Node* node, TouchTarget* t) {
    if (!t->isScrollContainer() || !t->isEnabled() || !t->hitTest(point)) return false;
    found = node;
    target = t;
    return true;
  };
  for (Node* root : liveRoots()) {
    if (walkTopmostFirst(root, point, ClipState{}, pick)) break;
  }
  if (!found) return false;
  for (Node* n = found; n; n = n->getParent()) {
    TouchTarget* t = targetOf(n);
    if (t && t->isScrollContainer() && t->isEnabled() && t->scrollsAlong(Vec2(dx, dy))) {
      target = t;
      break;
    }
  }
  target->scrollByWheel(dx, dy);
  return true;
}

void EventDispatcher::notifyTouchWatchers() {
  // Working from a list of ids lets observers add or remove watchers freely; one added during the
  // round is first called at the next touch.
  std::vector<ListenerId> ids;
  for (const TouchWatcher& w : touchWatchers_) ids.push_back(w.id);
  for (ListenerId wid : ids) {
    // Looked up again: an earlier observer may have removed this one.
    auto it = std::find_if(touchWatchers_.begin(), touchWatchers_.end(),
                           [wid](const TouchWatcher& w) { return w.id == wid; });
    if (it == touchWatchers_.end() || !it->owner->isRunning()) continue;
    // Holds the owner while its observer runs, and the observer is copied, because the call may
    // remove both.
    RefPtr<Node> keep(it->owner);
    TouchObserver observer = it->observer;
    observer();
  }
}

// --- keyboard -------------------------------------------------------------------

EventDispatcher::ListenerId EventDispatcher::addKeyboardListener(Node* owner, KeyCallback callback) {
  // The plain callback gets a "released" flag, the opposite of KeyInput's pressed: a key going
  // down passes false. Answering false here means such a listener never stops the key from
  // reaching others.
  return addKeyEventListener(owner, [cb = std::move(callback)](const KeyInput& k) {
    cb(k.key, !k.pressed);
    return false;
  });
}

EventDispatcher::ListenerId EventDispatcher::addKeyEventListener(Node* owner, KeyEventCallback callback) {
  assert(owner);
  // One counter serves key, touch and custom listeners, so an id is not shared between the kinds.
  const ListenerId id = nextId_++;
  keyListeners_.push_back({id, owner, std::move(callback)});
  return id;
}

EventDispatcher::ListenerId EventDispatcher::addTouchObserver(Node* owner, TouchObserver observer) {
  assert(owner);
  const ListenerId id = nextId_++;
  touchWatchers_.push_back({id, owner, std::move(observer)});
  return id;
}

// During a dispatch the entry stays in the list with a null owner, which dispatchKey skips and
// keyboardListenerCount leaves out. It is erased once the outermost dispatch ends. An unknown id
// changes nothing.
void EventDispatcher::removeKeyboardListener(ListenerId id) {
  for (KeyListener& l : keyListeners_) {
    if (l.id == id) l.owner = nullptr;  // swept after any dispatch in progress
  }
  if (keyDispatchDepth_ == 0) sweepKeyListeners();
}

void EventDispatcher::removeListenersForTarget(Node* owner) {
  for (KeyListener& l : keyListeners_) {
    if (l.owner == owner) l.owner = nullptr;
  }
  // Touch watchers can be erased at once, even in the middle of a round, as notifyTouchWatchers
  // holds only ids between calls. Custom listeners have no owner and must be removed by id or
  // name.
  touchWatchers_.erase(std::remove_if(touchWatchers_.begin(), touchWatchers_.end(),
                                      [owner](const TouchWatcher& w) { return w.owner == owner; }),
                       touchWatchers_.end());
  if (keyDispatchDepth_ == 0) sweepKeyListeners();
}

void EventDispatcher::sweepKeyListeners() {
  keyListeners_.erase(std::remove_if(keyListeners_.begin(), keyListeners_.end(),
                                     [](const KeyListener& l) { return l.owner == nullptr; }),
                      keyListeners_.end());
}

size_t EventDispatcher::keyboardListenerCount() const {
  return static_cast<size_t>(std::count_if(keyListeners_.begin(), keyListeners_.end(),
                                           [](const KeyListener& l) { return l.owner != nullptr; }));
}

void EventDispatcher::dispatchKey(KeyCode key, bool released, unsigned modifiers) {
  dispatchKey(KeyInput{key, !released, modifiers});
}

void EventDispatcher::dispatchKey(const KeyInput& event) {
  // Rank the running owners by draw order: one walk of each live tree
  // numbers its nodes; later-drawn owners hear the key first.
  std::unordered_map<const Node*, size_t> drawIndex;
  size_t counter = 0;
  std::vector<Node*> roots;
  for (const KeyListener& l : keyListeners_) {
    if (!l.owner || !l.owner->isRunning()) continue;
    Node* n = l.owner;
    while (n->getParent()) n = n->getParent();
    if (std::find(roots.begin(), roots.end(), n) == roots.end()) roots.push_back(n);
  }
  std::function<void(Node*)> number = [&](Node* n) {
    const std::vector<Node*> kids = childrenInDrawOrder(n);
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) number(kids[i]);
    // A node is numbered after its children with negative z and before the rest. A parent with
    // children at z -1 and 0 gives 0 to the first child, 1 to itself and 2 to the second, so the
    // second child hears the key first and the first child last.
    drawIndex[n] = counter++;
    for (; i < kids.size(); ++i) number(kids[i]);
  };
  for (Node* r : roots) number(r);

  struct Pending {
    ListenerId id;
    size_t order;
  };
  std::vector<Pending> pending;
  for (const KeyListener& l : keyListeners_) {
    if (!l.owner || !l.owner->isRunning()) continue;
    pending.push_back({l.id, drawIndex[l.owner]});
  }
  // Stable, so several listeners of one owner, which share an order value, keep the order in which
  // they were added.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Pending& a, const Pending& b) { return a.order > b.order; });

  // A callback may dispatch another key; the depth count keeps the inner call from sweeping
  // entries while the outer one is still under way.
  ++keyDispatchDepth_;
  for (const Pending& p : pending) {
    // Look the listener up again: an earlier one may have removed it or its owner.
    auto it =
        std::find_if(keyListeners_.begin(), keyListeners_.end(), [&](const KeyListener& l) { return l.id == p.id; });
    if (it == keyListeners_.end() || !it->owner || !it->owner->isRunning()) continue;
    RefPtr<Node> keep(it->owner);
    KeyEventCallback cb = it->callback;  // the listener may go while it runs
    // A callback that returns true takes the key, and listeners ranked below it do not hear it.
    if (cb(event)) break;
  }
  --keyDispatchDepth_;
  if (keyDispatchDepth_ == 0) sweepKeyListeners();
}

// --- custom events ----------------------------------------------------------------

EventDispatcher::ListenerId EventDispatcher::addCustomEventListener(const std::string& name, CustomCallback callback) {
  const ListenerId id = nextId_++;
  customListeners_.push_back({id, name, std::move(callback)});
  return id;
}

void EventDispatcher::removeCustomEventListener(ListenerId id) {
  customListeners_.erase(std::remove_if(customListeners_.begin(), customListeners_.end(),
                                        [id](const CustomListener& l) { return l.id == id; }),
                         customListeners_.end());
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
  customListeners_.erase(std::remove_if(customListeners_.begin(), customListeners_.end(),
                                        [&](const CustomListener& l) { return l.name == name; }),
                         customListeners_.end());
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
  // The ids are fixed before the first call: listeners added by a callback wait for the next
  // event, and removed ones are skipped. No callback can stop the event, and each gets the same
  // userData pointer.
  std::vector<ListenerId> ids;
  for (const CustomListener& l : customListeners_) {
    if (l.name == name) ids.push_back(l.id);
  }
  for (ListenerId id : ids) {
    auto it = std::find_if(customListeners_.begin(), customListeners_.end(),
                           [id](const CustomListener& l) { return l.id == id; });
    if (it == customListeners_.end()) continue;
    CustomCallback cb = it->callback;
    cb(userData);
  }
}

}  // namespace engine
