/*
 * Small helper objects that make lifetime, scene lifecycle and drawing visible to tests. Probe and
 * JournalScene report through pointers to variables owned by the test, and Block puts a single
 * command into the draw list.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace apptest {

// Sets a flag when destroyed, to see exactly when the pool lets go.
class Probe : public engine::Ref {
 public:
  // The flag is borrowed and written in the destructor, so it must outlive the probe, including
  // any time it spends waiting in the autorelease pool.
  explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// A scene that writes its lifecycle calls into a shared journal.
class JournalScene : public engine::Scene {
 public:
  static JournalScene* create(std::string name, std::vector<std::string>* journal) {
    auto* scene = new JournalScene(std::move(name), journal);
    // Initialise first, then hand the creating reference to the pool: unless something such as the
    // scene manager retains the scene, it goes when the pool is drained.
    scene->init();
    scene->autorelease();
    return scene;
  }
  void onEnter() override {
    // The base class goes first on entry, while exit and cleanup write their line before the base
    // class acts. Each entry thus marks a scene that is still, or already, fully entered.
    engine::Scene::onEnter();
    journal_->push_back(label_ + ".onEnter");
  }
  void onExit() override {
    journal_->push_back(label_ + ".onExit");
    engine::Scene::onExit();
  }
  void cleanup() override {
    journal_->push_back(label_ + ".cleanup");
    engine::Scene::cleanup();
  }
  ~JournalScene() override { journal_->push_back(label_ + ".destroyed"); }

 private:
  JournalScene(std::string name, std::vector<std::string>* journal) : label_(std::move(name)), journal_(journal) {}
  std::string label_;
  // Not owned. The destructor still writes to it, so the journal must be declared before whatever
  // keeps the scene alive.
  std::vector<std::string>* journal_;
};

// Draws one solid quad over its content rectangle, so frames have content.
class Block : public engine::Node {
 public:
  static Block* create(engine::Size size) {
    auto* block = new Block();
    block->init();
    block->setContentSize(size);
    block->autorelease();
    return block;
  }
  void draw(engine::DrawList& list, const engine::AffineTransform& nodeToWorld) override {
    const engine::Size s = getContentSize();
    engine::QuadCommand quad;
    // The corners go bottom left, bottom right, top left, top right, in world coordinates. Tests
    // read corners[0] as the block's origin.
    quad.corners[0] = nodeToWorld.apply(engine::Vec2(0, 0));
    quad.corners[1] = nodeToWorld.apply(engine::Vec2(s.width, 0));
    quad.corners[2] = nodeToWorld.apply(engine::Vec2(0, s.height));
    quad.corners[3] = nodeToWorld.apply(engine::Vec2(s.width, s.height));
    list.commands.emplace_back(quad);
  }

 private:
  Block() = default;
};

}  // namespace apptest
