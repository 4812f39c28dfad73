#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/ActionRunner.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

class Action;
class Node;

// Owns the running actions of every node and steps them; the Scheduler calls
// update(dt) first thing every frame. While it exists it is the nodes' action
// runner and the scheduler's leading step. Targets are not retained (a node drops
// its actions when it is destroyed) but are kept alive while their actions
// step, so a call-back may remove or release its own node.
//
// Safe from inside an action's call-back: adding actions (they take their
// first step next frame), removing any action (it is not stepped again), and
// removing or destroying nodes. A finishing action is detached before its last
// step, so its call-back sees it gone and may start a new action with the
// same tag; stopping the node's actions (removal with cleanup) still stops it,
// so the rest of a sequence does not run on a node that has been cleaned up.
class ActionManager final : public ActionRunner, public FrameStep {
 public:
  static ActionManager& getInstance();
  static ActionManager* existingInstance();
  static void destroyInstance();

  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Retains `action` and starts it on `target`. `paused` applies when the
  // target has no actions yet (a node passes !isRunning()).
  void addAction(Action* action, Node* target, bool paused) override;

  void removeAllActions();
  void removeAllActionsFromTarget(const Node* target) override;
  void removeAction(Action* action) override;
  void removeActionByTag(int tag, const Node* target) override;
  void removeAllActionsByTag(int tag, const Node* target) override;

  // The first running action with the tag, or null.
  Action* getActionByTag(int tag, const Node* target) const override;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const override;
  size_t getNumberOfRunningActions() const;
  // Whether the next update() steps anything (actions of paused targets wait).
  bool hasActiveActions() const;

  void pauseTarget(const Node* target) override;
  void resumeTarget(const Node* target) override;
  bool isTargetPaused(const Node* target) const;

  void update(float dt) override;
  bool hasWork() const override { return hasActiveActions(); }

  // Lets nodes make the manager when one first runs an action (each action
  // calls it as it is made: nothing can run before an action exists).
  static void offerAsRunner();

 private:
  ActionManager();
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
