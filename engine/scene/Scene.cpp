/*
 * Creates scene roots sized from one process-wide design size, which is copied in at creation, so
 * a later setDesignSize leaves existing scenes as they are.
 */
#include "engine/scene/Scene.h"

namespace engine {
namespace {

Size& designSizeSlot() {
  static Size size;
  return size;
}

}  // namespace

void Scene::setDesignSize(const Size& size) { designSizeSlot() = size; }

Size Scene::getDesignSize() { return designSizeSlot(); }

Scene* Scene::create() { return createWithSize(getDesignSize()); }

Scene* Scene::createWithSize(const Size& size) {
  auto* scene = new Scene();
  if (!scene->init()) {
    delete scene;
    return nullptr;
  }
  // Replaces the design size that init has just set.
  scene->setContentSize(size);
  scene->autorelease();
  return scene;
}

bool Scene::init() {
  if (!Node::init()) return false;
  setContentSize(getDesignSize());
  return true;
}

}  // namespace engine
