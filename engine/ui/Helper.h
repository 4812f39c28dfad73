#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace engine::ui {

// Depth-first search of `root`'s subtree (root included) for the first node
// with that name, in draw order. List views are searched through their items.
Node* seekNodeByName(Node* root, const std::string& name);
Node* seekNodeByTag(Node* root, int tag);

// The same, as type T (null when the node found is not a T).
template <class T>
T* seekByName(Node* root, const std::string& name) {
  return dynamic_cast<T*>(seekNodeByName(root, name));
}

// The centre of a node's content box in its own space: where the table hangs
// a card on a cell. (0, 0) for no node.
Vec2 centreOf(const Node* node);

// Turns opacity cascading on for `root` and every node below it, so that a
// fade of `root` fades the whole tree (cascading is off by default).
void cascadeOpacity(Node* root);

// A direct child by name as type T: layout lookups go one level at a time.
template <class T>
T* childByName(Node* parent, const std::string& name) {
  return parent ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

}  // namespace engine::ui
