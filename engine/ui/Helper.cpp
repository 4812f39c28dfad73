#include "engine/ui/Helper.h"

namespace engine::ui {
namespace {

template <typename Match>
Node* seek(Node* node, const Match& match) {
  if (!node) return nullptr;
  if (match(node)) return node;
  for (Node* child : node->getChildren()) {
    if (Node* found = seek(child, match)) return found;
  }
  return nullptr;
}

}  // namespace

Node* seekNodeByName(Node* root, const std::string& name) {
  return seek(root, [&](const Node* n) { return n->getName() == name; });
}

Node* seekNodeByTag(Node* root, int tag) {
  return seek(root, [tag](const Node* n) { return n->getTag() == tag; });
}

}  // namespace engine::ui
