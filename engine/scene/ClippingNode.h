#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

// Shows its children only where the stencil node draws (with alpha above the
// threshold), or only outside it when inverted. The stencil is not a child:
// it is drawn in the clipping node's space, enters and leaves the stage with
// the clipping node, and runs its actions like any node on stage. Emits
// StencilBegin, the stencil's commands, StencilContent, the children's
// commands (and the node's own draw), StencilEnd. Without a stencil the
// children draw unclipped.
class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  static ClippingNode* create(Node* stencil);
  bool init() override;

  void setStencil(Node* stencil);
  Node* getStencil() const { return stencil_.get(); }
  // 0..1: only stencil pixels whose alpha is above it count as inside. 1
  // (the default) means no alpha test: the stencil's whole shape counts.
  void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
  float getAlphaThreshold() const { return alphaThreshold_; }
  void setInverted(bool inverted) { inverted_ = inverted; }
  bool isInverted() const { return inverted_; }

  void visit(DrawList& list, const AffineTransform& parentToWorld) override;
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExit() override;
  void cleanup() override;

  ~ClippingNode() override;

 protected:
  ClippingNode() = default;

  RefPtr<Node> stencil_;
  float alphaThreshold_ = 1.0f;
  bool inverted_ = false;
};

}  // namespace engine
