/*
 * Keeps one element for each node that has actions and steps those actions in order on each
 * update(). A non-zero updating_ marks a step in progress: additions then go to the pending list,
 * removals leave null slots, and a dropped element just loses its target. purge() does the real
 * erasing and merging, and returns at once until the outermost update() has finished. The single
 * instance is made on demand, registers as the nodes' runner and the scheduler's leading step, and
 * withdraws from both when destroyed.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// Returned by reference so destroyInstance() can empty it; a later getInstance() then makes a
// fresh manager.
ActionManager*& instanceSlot() {
  static ActionManager* instance = nullptr;
  return instance;
}

}  // namespace

ActionManager& ActionManager::getInstance() {
  ActionManager*& slot = instanceSlot();
  if (!slot) slot = new ActionManager();
  return *slot;
}

ActionManager* ActionManager::existingInstance() { return instanceSlot(); }

void ActionManager::destroyInstance() {
  ActionManager*& slot = instanceSlot();
  assert((!slot || slot->updating_ == 0) && "the action manager cannot be destroyed while stepping");
  delete slot;
  slot = nullptr;
}

ActionManager::ActionManager() {
  setCurrent(this);
  Scheduler::setLeadingStep(this);
}

// Actions are stopped first, while this manager is still registered as the current runner.
ActionManager::~ActionManager() {
  removeAllActions();
  Scheduler::setLeadingStep(nullptr);
  setCurrent(nullptr);
}

// Hands over a function, not an instance: the manager is built when that function is first called.
void ActionManager::offerAsRunner() {
  setMaker([]() -> ActionRunner& { return getInstance(); });
}

// A dropped element has a null target, so a live node never matches one that still waits for
// purge().
ActionManager::Element* ActionManager::find(const Node* target) const {
  for (const auto& e : elements_) {
    if (e->target == target) return e.get();
  }
  return nullptr;
}

ActionManager::Element& ActionManager::findOrAdd(Node* target, bool paused) {
  if (Element* e = find(target)) return *e;
  auto e = std::make_unique<Element>();
  e->target = target;
  e->paused = paused;
  // Elements live behind unique_ptr, so growing this vector in mid-step leaves the Element pointer
  // held by update() valid.
  elements_.push_back(std::move(e));
  return *elements_.back();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  assert(action && target);
  // Action::stop() clears the target, so an action that has finished or been removed may be added
  // again.
  assert(!action->getTarget() && "the action is already running; clone() it to run it twice");
  Element& e = findOrAdd(target, paused);
  (updating_ ? e.pending : e.actions).emplace_back(action);
  action->startWithTarget(target);
}

// With inPlace the emptied slots stay as nulls, so the index in update() keeps its meaning.
// Pending lists are not walked there and can be cleared outright.
void ActionManager::stopAndClear(std::vector<RefPtr<Action>>& actions, bool inPlace) {
  for (RefPtr<Action>& slot : actions) {
    if (!slot) continue;
    // Out of the list before stop(), so nothing sees a stopped action listed.
    RefPtr<Action> a = std::move(slot);
    slot = nullptr;
    a->stop();
  }
  if (!inPlace) actions.clear();
}

void ActionManager::removeAllActions() {
  for (auto& e : elements_) {
    stopAndClear(e->actions, updating_ != 0);
    stopAndClear(e->pending, false);
    // The finishing action has already left the list and is reachable only through this pointer,
    // which is cleared before stop() so that a removal made from there does not find it again.
    if (e->finishing) std::exchange(e->finishing, nullptr)->stop();
    e->target = nullptr;
  }
  purge();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
  Element* e = find(target);
  if (!e) return;
  // While stepping, the loop still walks this element's slots: empty them in
  // place and let purge() drop the element after the frame.
  stopAndClear(e->actions, updating_ != 0);
  stopAndClear(e->pending, false);
  if (e->finishing) std::exchange(e->finishing, nullptr)->stop();
  e->target = nullptr;
  purge();
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  for (auto& e : elements_) {
    if (e->finishing == action) {
      std::exchange(e->finishing, nullptr)->stop();
      return;
    }
    for (auto* list : {&e->actions, &e->pending}) {
      for (RefPtr<Action>& slot : *list) {
        if (slot.get() != action) continue;
        // This reference keeps the action alive through stop() once its slot is empty.
        RefPtr<Action> a = std::move(slot);
        slot = nullptr;
        a->stop();
        purge();
        return;
      }
    }
  }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
  if (tag == Action::kInvalidTag) return;
  if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

// Each pass empties the slot it found, so the next search reaches the next match and the loop ends
// when none is left.
void ActionManager::removeAllActionsByTag(int tag, const Node* target) {
  if (tag == Action::kInvalidTag) return;
  while (Action* a = getActionByTag(tag, target)) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  if (tag == Action::kInvalidTag) return nullptr;
  const Element* e = find(target);
  if (!e) return nullptr;
  for (const auto* list : {&e->actions, &e->pending}) {
    for (const RefPtr<Action>& a : *list) {
      if (a && a->getTag() == tag) return a.get();
    }
  }
  return nullptr;
}

// Null slots are skipped: three slots with one emptied in mid-step count as 2. A finishing action
// is not counted, but pending ones are.
size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  const Element* e = find(target);
  if (!e) return 0;
  size_t n = 0;
  for (const auto* list : {&e->actions, &e->pending}) {
    n += static_cast<size_t>(
        std::count_if(list->begin(), list->end(), [](const RefPtr<Action>& a) { return static_cast<bool>(a); }));
  }
  return n;
}

size_t ActionManager::getNumberOfRunningActions() const {
  size_t n = 0;
  for (const auto& e : elements_) {
    if (e->target) n += getNumberOfRunningActionsInTarget(e->target);
  }
  return n;
}

bool ActionManager::hasActiveActions() const {
  for (const auto& e : elements_) {
    if (e->target && !e->paused && getNumberOfRunningActionsInTarget(e->target) > 0) return true;
  }
  return false;
}

void ActionManager::pauseTarget(const Node* target) {
  if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
  if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
  const Element* e = find(target);
  return e && e->paused;
}

void ActionManager::update(float dt) {
  // A counter rather than a flag: an update() entered from a call-back brings it back to 1, not 0,
  // so its purge() leaves the outer loop's lists alone.
  ++updating_;
  // Elements are only erased by purge() after the frame, and actions added
  // meanwhile wait in `pending`, so these index loops stay valid whatever the
  // call-backs do.
  for (size_t ei = 0; ei < elements_.size(); ++ei) {
    Element* e = elements_[ei].get();
    if (!e->target || e->paused) continue;
    // A call-back may remove or release its own node; keep it alive until
    // its actions have finished stepping.
    RefPtr<Node> hold(e->target);
    // If a call-back at index 0 removes the action at 1, the one at 2 stays at 2 and still gets
    // its step; erasing at once would shift it.
    for (size_t ai = 0; ai < e->actions.size(); ++ai) {
      // Checked again before each action, since the previous step may have dropped or paused this
      // node.
      if (!e->target || e->paused) break;
      RefPtr<Action> a = e->actions[ai];
      if (!a) continue;
      if (a->willFinishWith(dt)) {
        // Detach first: the last step may run a call-back that starts a new
        // action on this node or stops all of them.
        e->actions[ai] = nullptr;
        e->finishing = a.get();
        a->step(dt);
        e->finishing = nullptr;
        a->stop();
        continue;
      }
      a->step(dt);
      // The slot no longer matches if the step removed this action, which has then been stopped
      // already.
      if (a->isDone() && e->actions[ai] == a) {
        e->actions[ai] = nullptr;
        a->stop();
      }
    }
  }
  --updating_;
  purge();
}

void ActionManager::purge() {
  if (updating_) return;
  for (auto& e : elements_) {
    auto& list = e->actions;
    list.erase(std::remove_if(list.begin(), list.end(), [](const RefPtr<Action>& a) { return !a; }), list.end());
    if (!e->target) {
      stopAndClear(e->pending, false);
      continue;
    }
    // Appended behind the surviving actions, so stepping follows the order of adding.
    for (RefPtr<Action>& a : e->pending) list.push_back(std::move(a));
    e->pending.clear();
  }
  elements_.erase(
      std::remove_if(elements_.begin(), elements_.end(),
                     [](const auto& e) { return !e->target || (e->actions.empty() && e->pending.empty()); }),
      elements_.end());
}

}  // namespace engine
