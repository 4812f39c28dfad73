#pragma once

namespace engine {

class Node;

// Where the input listeners nodes own are kept. Input routing is built on
// the node tree (it walks the tree to rank listeners), so the tree reaches
// it through this interface: a node that is cleaned up or destroyed drops
// its listeners here. The event dispatcher implements it and sits in the
// slot while it exists.
class NodeListeners {
 public:
  // The listeners in the slot, or null.
  static NodeListeners* current();

  virtual void removeListenersForTarget(Node* owner) = 0;

 protected:
  ~NodeListeners() = default;
  static void setCurrent(NodeListeners* listeners);
};

}  // namespace engine
