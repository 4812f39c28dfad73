/*
 * Finds nodes in a scene tree and does small jobs on them. Both searches hand a test to the one
 * recursive seek(), which checks a node before its children and stops at the first match, so among
 * duplicates the earliest in that order wins.
 */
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

Vec2 centreOf(const Node* node) {
  if (node == nullptr) return Vec2();
  const Size size = node->getContentSize();
  return Vec2(size.width / 2, size.height / 2);
}

// Unlike the searches, this needs a non-null root.
void cascadeOpacity(Node* root) {
  root->setCascadeOpacityEnabled(true);
  for (Node* child : root->getChildren()) cascadeOpacity(child);
}

}  // namespace engine::ui
