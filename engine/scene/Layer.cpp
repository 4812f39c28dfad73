/*
 * Builds an autoreleased full-screen node whose size is read from the scene's design size once,
 * when init runs.
 */
#include "engine/scene/Layer.h"

#include "engine/scene/Scene.h"

namespace engine {

Layer* Layer::create() {
  auto* layer = new Layer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

bool Layer::init() {
  if (!Node::init()) return false;
  setContentSize(Scene::getDesignSize());
  return true;
}

}  // namespace engine
