/*
 * Draws its children through the shape of a stencil node. The stencil is held apart from the child
 * list, so this class passes enter, exit and cleanup on to it itself. visit() brackets the stencil
 * and the children with markers in the draw list.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/scene/DrawList.h"

namespace engine {

ClippingNode* ClippingNode::create() {
  auto* node = new ClippingNode();
  if (!node->init()) {
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

ClippingNode* ClippingNode::create(Node* stencil) {
  ClippingNode* node = create();
  if (node) node->setStencil(stencil);
  return node;
}

bool ClippingNode::init() { return Node::init(); }

ClippingNode::~ClippingNode() = default;

void ClippingNode::setStencil(Node* stencil) {
  if (stencil_.get() == stencil) return;
  assert((!stencil || !stencil->getParent()) && "a stencil is not part of the tree");
  // Keeps the old stencil alive until its onExit() has run.
  RefPtr<Node> old = stencil_;
  stencil_ = stencil;
  if (old && old->isRunning()) old->onExit();
  // A stencil set on a running node missed the enter calls, so it is caught up here.
  if (stencil && isRunning()) {
    stencil->onEnter();
    if (isTransitionFinished()) stencil->onEnterTransitionDidFinish();
  }
}

void ClippingNode::onEnter() {
  Node::onEnter();
  if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  if (stencil_ && stencil_->isRunning()) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExit() {
  // The reverse of onEnter(): the stencil leaves before the node does.
  if (stencil_ && stencil_->isRunning()) stencil_->onExit();
  Node::onExit();
}

void ClippingNode::cleanup() {
  Node::cleanup();
  if (stencil_) stencil_->cleanup();
}

void ClippingNode::visit(DrawList& list, const AffineTransform& parentToWorld) {
  if (!isVisible()) return;
  const AffineTransform world = parentToWorld * getNodeToParentTransform();
  if (!stencil_) {
    visitChildrenAround(list, world);
    return;
  }
  // Threshold 1 means "no alpha test"; the draw list says that with a
  // threshold no alpha can fail to exceed.
  list.commands.emplace_back(StencilBegin{alphaThreshold_ >= 1.0f ? -1.0f : alphaThreshold_, inverted_});
  // Visited with this node's world transform, so the shape moves along with the children.
  stencil_->visit(list, world);
  list.commands.emplace_back(StencilContent{});
  visitChildrenAround(list, world);
  list.commands.emplace_back(StencilEnd{});
}

}  // namespace engine
