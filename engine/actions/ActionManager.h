#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"

namespace engine {

class Action;
class Node;

// Owns the running actions of every node and steps them; the Scheduler calls
// update(dt) first thing every frame. Targets are not retained (a node drops
// its actions when it is destroyed) but are kept alive while their actions
// step, so a call-back may remove or release its own node.
//
// Safe from inside an action's call-back: adding actions (they take their
// first step next frame), removing any action (it is not stepped again), and
// removing or destroying nodes. A finishing action is detached before its last
// step, so its call-back sees it gone and may start a new action with the
// same tag; stopping the node's actions (removal with cleanup) still stops it,
// so the rest of a sequence does not run on a node that has been cleaned up.
class ActionManager {
 public:
  static ActionManager& getInstance();
  static ActionManager* existingInstance();
  static void destroyInstance();

  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Retains `action` and starts it on `target`. `paused` applies when the
  // target has no actions yet (a node passes !isRunning()).
  void addAction(Action* action, Node* target, bool paused);

  void removeAllActions();
  void removeAllActionsFromTarget(const Node* target);
  void removeAction(Action* action);
  void removeActionByTag(int tag, const Node* target);
  void removeAllActionsByTag(int tag, const Node* target);

  // The first running action with the tag, or null.
  Action* getActionByTag(int tag, const Node* target) const;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const;
  size_t getNumberOfRunningActions() const;
  // Whether the next update() steps anything (actions of paused targets wait).
  bool hasActiveActions() const;

  void pauseTarget(const Node* target);
  void resumeTarget(const Node* target);
  bool isTargetPaused(const Node* target) const;

  void update(float dt);

 private:
  ActionManager() = default;
  ~ActionManager();

  struct Element {
    Node* target = nullptr;
    bool paused = false;
    // Null slots are actions removed while stepping; compacted afterwards.
    std::vector<RefPtr<Action>> actions;
    // Added while stepping; they join `actions` after the frame's steps.
    std::vector<RefPtr<Action>> pending;
    // The detached action taking its last step (held by the stepping loop).
    Action* finishing = nullptr;
  };

  Element* find(const Node* target) const;
  Element& findOrAdd(Node* target, bool paused);
  void stopAndClear(std::vector<RefPtr<Action>>& actions, bool inPlace);
  void purge();

  std::vector<std::unique_ptr<Element>> elements_;
  int updating_ = 0;
};

}  // namespace engine
