#include <benchmark/benchmark.h>

#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scheduler/Scheduler.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;
// A table after the deal, in the worst shape for depth: one column holding
// 19 cards, each card the child of the card below it.
constexpr int kColumnLengths[] = {19, 7, 7, 6, 5, 4, 2, 2};
constexpr int kAnimatedCards = 20;

// A dealt table on a running scene: 8 column nodes, 52 cards, each card a
// node with a container, a face picture and the face's four child pictures,
// 20 cards wobbling with a repeat-forever move.
class Table {
 public:
  Table() {
    texture_ = Texture2D::create(8, 8, std::vector<uint8_t>(8 * 8 * 4, 200));
    scene_ = Scene::createWithSize(Size(1280, 720));
    scene_->onEnter();
    scene_->onEnterTransitionDidFinish();
    Node* table = Node::create();
    scene_->addChild(table);
    int dealt = 0;
    for (int column = 0; column < 8; ++column) {
      Node* cell = Node::create();
      cell->setPosition(Vec2(80.0f + 150.0f * static_cast<float>(column), 560));
      table->addChild(cell);
      Node* under = cell;
      for (int row = 0; row < kColumnLengths[column]; ++row, ++dealt) {
        Node* card = makeCard();
        card->setPosition(row == 0 ? Vec2(0, 0) : Vec2(0, -28));
        under->addChild(card);
        if (dealt % 5 < 2 && animated_ < kAnimatedCards) {
          card->runAction(RepeatForever::create(
              Sequence::create(MoveBy::create(0.5f, Vec2(2, 0)), MoveBy::create(0.5f, Vec2(-2, 0)))));
          ++animated_;
        }
        under = card;
      }
    }
    AutoreleasePool::instance().drain();
  }

  ~Table() {
    scene_->onExit();
    scene_->cleanup();
    scene_.reset();
    AutoreleasePool::instance().drain();
    ActionManager::destroyInstance();
    Scheduler::destroyInstance();
  }

  void step() { Scheduler::getInstance().update(kFrame); }
  void draw(DrawList& list) {
    list.clear();
    scene_->visit(list, AffineTransform::identity());
  }
  int animated() const { return animated_; }

 private:
  Node* makeCard() {
    Node* card = Node::create();
    card->setScale(0.9f);
    Node* container = Node::create();
    card->addChild(container);
    Sprite* face = Sprite::createWithTexture(texture_.get());
    face->setContentSize(Size(100, 140));
    container->addChild(face);
    const Vec2 spots[4] = {Vec2(15, 125), Vec2(50, 70), Vec2(15, 105), Vec2(80, 20)};
    for (const Vec2& at : spots) {
      Sprite* pip = Sprite::createWithTexture(texture_.get());
      pip->setPosition(at);
      face->addChild(pip);
    }
    return card;
  }

  RefPtr<Texture2D> texture_;
  RefPtr<Scene> scene_;
  int animated_ = 0;
};

// How many iterations fit in one 60 Hz frame (16.7 ms); the share of the
// frame budget one iteration takes is its inverse.
void reportFrameShare(benchmark::State& state) {
  state.counters["fit_in_16.7ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(kFrame), benchmark::Counter::kIsRate);
}

void BM_TableFrame(benchmark::State& state) {
  Table table;
  DrawList list;
  for (auto _ : state) {
    table.step();
    table.draw(list);
    benchmark::DoNotOptimize(list.commands.data());
  }
  state.counters["quads"] = static_cast<double>(list.commands.size());
  state.counters["actions"] = table.animated();
  reportFrameShare(state);
}
BENCHMARK(BM_TableFrame);

void BM_TableActionsOnly(benchmark::State& state) {
  Table table;
  for (auto _ : state) table.step();
  reportFrameShare(state);
}
BENCHMARK(BM_TableActionsOnly);

void BM_TableVisitOnly(benchmark::State& state) {
  Table table;
  DrawList list;
  for (auto _ : state) {
    table.draw(list);
    benchmark::DoNotOptimize(list.commands.data());
  }
  reportFrameShare(state);
}
BENCHMARK(BM_TableVisitOnly);

}  // namespace
