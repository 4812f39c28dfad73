/*
 * Runs one scene by calling the engine's singletons directly. The constructor sends the enter
 * calls, frames() steps the scheduler, and touch() and drawScene() lay out the tree before they
 * use it. Time moves only in frames() and advance(), so a tap or a drag passes with no step
 * between its phases.
 */
#include "support/Stage.h"

#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/AffineTransform.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/ui/Widget.h"

namespace harness {

Stage::Stage(bool failOnError, engine::Size size) : log_(failOnError) {
  scene_ = engine::Scene::createWithSize(size);
  scene_->onEnter();
  scene_->onEnterTransitionDidFinish();
}

Stage::~Stage() { end(); }

void Stage::end() {
  // The empty pointer marks the stage as ended, which lets the destructor follow an explicit
  // end().
  if (!scene_) return;
  engine::EventDispatcher::getInstance().cancelAllTouches();
  scene_->onExit();
  scene_->cleanup();
  scene_.reset();
  // Drained while the singletons still exist, for objects that may use them as they go; the second
  // drain takes whatever their destruction left in the pool.
  engine::AutoreleasePool::instance().drain();
  engine::EventDispatcher::destroyInstance();
  engine::Scheduler::destroyInstance();
  engine::ActionManager::destroyInstance();
  engine::SpriteFrameCache::destroyInstance();
  engine::TextureCache::destroyInstance();
  engine::AutoreleasePool::instance().drain();
}

void Stage::frames(int n) {
  for (int i = 0; i < n; ++i) {
    engine::Scheduler::getInstance().update(kFrame);
    engine::AutoreleasePool::instance().drain();
  }
}

// Half a second gives 30 frames; 0.005 s is 0.3 of a frame and gives none.
void Stage::advance(float seconds) { frames(static_cast<int>(std::lround(seconds / kFrame))); }

void Stage::touch(engine::TouchPhase phase, engine::Vec2 point, int id) {
  engine::ui::Widget::layoutTree(scene_.get());
  engine::EventDispatcher::getInstance().dispatchTouch(phase, id, point);
}

void Stage::tap(engine::Vec2 point) {
  touch(engine::TouchPhase::Began, point);
  touch(engine::TouchPhase::Ended, point);
}

void Stage::drag(engine::Vec2 from, engine::Vec2 to, int steps) {
  if (steps < 1) steps = 1;
  touch(engine::TouchPhase::Began, from);
  for (int i = 1; i <= steps; ++i) {
    // With 8 steps from x = 0 to x = 80 the moves fall at 10, 20 and so on to 80, so the last one
    // already lies on `to`.
    touch(engine::TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
  }
  touch(engine::TouchPhase::Ended, to);
}

engine::DrawList Stage::drawScene() {
  engine::ui::Widget::layoutTree(scene_.get());
  engine::DrawList list;
  scene_->visit(list, engine::AffineTransform::identity());
  return list;
}

}  // namespace harness
