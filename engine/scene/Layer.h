#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A full-screen container: a plain node sized to the design size
// (Scene::getDesignSize()), anchored at its bottom-left corner.
class Layer : public Node {
 public:
  static Layer* create();
  bool init() override;

 protected:
  Layer() = default;
};

}  // namespace engine
