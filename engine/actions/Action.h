#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Something that changes a node over time. The ActionManager owns running
// actions and steps them once per frame with the frame's dt; an action that
// reports isDone() is detached from the manager, then its last step runs, then
// stop(). create() functions return autoreleased actions; an action runs on
// one node at a time (clone() it to run the same thing on another).
class Action : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  // A fresh, not started copy.
  virtual Action* clone() const = 0;
  // The action that undoes this one, autoreleased; null (and a log line) for
  // actions that have no reverse.
  virtual Action* reverse() const;

  // Binds the action to `target` and takes the starting state from it.
  virtual void startWithTarget(Node* target);
  // Unbinds it; the node keeps whatever state the action gave it.
  virtual void stop();
  // Advances by dt seconds.
  virtual void step(float dt) = 0;
  // Applies progress t (0 start, 1 end; eases may go beyond) to the target.
  virtual void update(float t);
  virtual bool isDone() const;
  // True when the step of dt about to be taken will finish the action: lets
  // the manager detach it before its last step runs any user call-back.
  virtual bool willFinishWith(float dt) const;

  Node* getTarget() const { return target_; }
  Node* getOriginalTarget() const { return originalTarget_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Action();

  Node* target_ = nullptr;          // not retained: the manager keeps it alive while stepping
  Node* originalTarget_ = nullptr;  // what the action was started on, kept after stop()
  int tag_ = kInvalidTag;
};

}  // namespace engine
