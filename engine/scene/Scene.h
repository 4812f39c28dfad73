#pragma once

#include "engine/base/Size.h"
#include "engine/scene/Node.h"

namespace engine {

// The root of a tree the scene manager runs. Its content size is the design
// size: the scene manager sets it with setDesignSize when the design
// resolution changes, and new scenes take it.
class Scene : public Node {
 public:
  static Scene* create();
  static Scene* createWithSize(const Size& size);
  bool init() override;

  static void setDesignSize(const Size& size);
  static Size getDesignSize();

 protected:
  Scene() = default;
};

}  // namespace engine
