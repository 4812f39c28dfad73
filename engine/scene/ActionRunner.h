#pragma once

#include <cstddef>

namespace engine {

class Action;
class Node;

// What runs a node's actions. The actions are built on the node tree (an
// action moves a node), so the tree reaches them through this interface
// instead of including them: the actions' ActionManager implements it and
// sits in the slot while it exists.
class ActionRunner {
 public:
  // The runner in the slot, or null.
  static ActionRunner* current();
  // The runner in the slot, made first when there is none. Null only while
  // no action was ever made, when there is nothing to run.
  static ActionRunner* obtain();

  virtual void addAction(Action* action, Node* target, bool paused) = 0;
  virtual void removeAllActionsFromTarget(const Node* target) = 0;
  virtual void removeAction(Action* action) = 0;
  virtual void removeActionByTag(int tag, const Node* target) = 0;
  virtual void removeAllActionsByTag(int tag, const Node* target) = 0;
  virtual Action* getActionByTag(int tag, const Node* target) const = 0;
  virtual size_t getNumberOfRunningActionsInTarget(const Node* target) const = 0;
  virtual void pauseTarget(const Node* target) = 0;
  virtual void resumeTarget(const Node* target) = 0;

 protected:
  ~ActionRunner() = default;
  static void setCurrent(ActionRunner* runner);
  // How obtain() makes a runner when the slot is empty.
  static void setMaker(ActionRunner& (*make)());
};

}  // namespace engine
