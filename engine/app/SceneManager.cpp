/*
 * Runs the engine a frame at a time and keeps what a frame needs: the view's scale, the input
 * queue, the running and the pending scene, and two draw lists. Input and scene changes are queued
 * and take effect at fixed points in mainLoop, after which renderFrame compares the new draw list
 * with the last one to decide whether to render. Changes of frame size, design size and minimum
 * height all end in applyPolicy, which keeps scale_ and winSize_ in step for scenes and pixel
 * conversions. Shutdown goes through purge, which waits for the end of the frame when end() is
 * called inside one.
 */
#include "engine/app/SceneManager.h"

#include <cassert>
#include <limits>
#include <memory>
#include <utility>

#include "engine/actions/ActionManager.h"
#include "engine/app/Application.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/Backend.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace {

// Not a function-local static: destroyInstance() must be able to free it and
// let a later getInstance() start over (every test boots its own engine).
SceneManager* g_manager = nullptr;

// Joins several lambdas into one callable, so std::visit picks the branch by the event's type and
// an event type without a branch does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

SceneManager& SceneManager::getInstance() {
  if (!g_manager) g_manager = new SceneManager();
  return *g_manager;
}

SceneManager* SceneManager::existingInstance() { return g_manager; }

void SceneManager::destroyInstance() {
  if (!g_manager) return;
  // end() also tears down the other singletons, which deleting the manager alone would leave
  // alive.
  if (!g_manager->ended_) g_manager->end();
  // The pointer is already null when the destructor runs, so existingInstance() never hands out a
  // half-destroyed manager.
  delete std::exchange(g_manager, nullptr);
}

SceneManager::SceneManager() = default;

SceneManager::~SceneManager() {
  // The player belongs to the backend, so AudioEngine must let go of it along with the manager.
  if (backend_) AudioEngine::setPlayer(nullptr);
}

void SceneManager::setBackend(Backend* backend) {
  backend_ = backend;
  AudioEngine::setPlayer(backend ? &backend->getAudioPlayer() : nullptr);
  // A null backend leaves the last frame size, and with it the scale, in place.
  if (backend) frameSize_ = backend->getFrameSize();
  applyPolicy();
}

void SceneManager::setDesignResolutionSize(float width, float height) {
  if (width <= 0 || height <= 0) {
    logError("SceneManager: design resolution %gx%g is not positive; keeping %gx%g", static_cast<double>(width),
             static_cast<double>(height), static_cast<double>(designResolution_.width),
             static_cast<double>(designResolution_.height));
    return;
  }
  designResolution_ = Size(width, height);
  applyPolicy();
}

void SceneManager::setMinimumWinHeight(float height) {
  minWinHeight_ = height > 0 ? height : 0.0f;
  applyPolicy();
}

void SceneManager::setFrameSize(float width, float height) {
  if (width <= 0 || height <= 0) {
    logError("SceneManager: frame size %gx%g is not positive; keeping %gx%g", static_cast<double>(width),
             static_cast<double>(height), static_cast<double>(frameSize_.width),
             static_cast<double>(frameSize_.height));
    return;
  }
  frameSize_ = Size(width, height);
  // Only a differing size is passed on, so a size the backend already has is not sent back to it.
  if (backend_) {
    const Size current = backend_->getFrameSize();
    if (current.width != width || current.height != height)
      backend_->setFrameSize(static_cast<int>(width), static_cast<int>(height));
  }
  applyPolicy();
}

// One scale serves both axes, so nothing is stretched. A design width of 640 on a 1280x720 frame
// gives scale_ 2 and winSize_ 640x360. With a minimum height of 480 that is too low, so scale_
// becomes 720 / 480 = 1.5 and winSize_ about 853x480.
void SceneManager::applyPolicy() {
  if (frameSize_.width <= 0 || frameSize_.height <= 0) {
    scale_ = 1.0f;
    winSize_ = designResolution_;
  } else if (designResolution_.width <= 0) {
    scale_ = 1.0f;
    winSize_ = frameSize_;
  } else {
    // Fixed width: the design width always fills the window; the design
    // height is whatever the frame's aspect leaves.
    scale_ = frameSize_.width / designResolution_.width;
    winSize_ = Size(designResolution_.width, frameSize_.height * designResolution_.width / frameSize_.width);
    // With no minimum set, minWinHeight_ is 0 and the height here is positive, so the division
    // below never sees 0.
    if (winSize_.height < minWinHeight_) {
      scale_ = frameSize_.height / minWinHeight_;
      winSize_ = Size(frameSize_.width / scale_, minWinHeight_);
    }
  }
  Scene::setDesignSize(winSize_);
  // Large pictures are decoded at the resolution the screen shows them at.
  if (frameSize_.width > 0 && designResolution_.width > 0) TextureCache::setDisplayScale(scale_);
  // The pending scene got its size when it was handed over; a resize before the swap has to reach
  // it too.
  if (runningScene_) runningScene_->setContentSize(winSize_);
  if (nextScene_) nextScene_->setContentSize(winSize_);
}

Vec2 SceneManager::convertToGL(Vec2 pixel) const {
  // Flips y in pixels, then scales: at scale_ 2 in a frame 720 high, pixel (100, 20) becomes (50,
  // 350).
  return Vec2(pixel.x / scale_, (frameSize_.height - pixel.y) / scale_);
}

Vec2 SceneManager::convertToUI(Vec2 designPoint) const {
  return Vec2(designPoint.x * scale_, frameSize_.height - designPoint.y * scale_);
}

void SceneManager::setAnimationInterval(double seconds) {
  // Written as a negation so that NaN is refused as well.
  if (!(seconds > 0)) {
    logError("SceneManager: animation interval %g s is not positive; keeping %g s", seconds, animationInterval_);
    return;
  }
  animationInterval_ = seconds;
}

void SceneManager::postInput(const InputEvent& event) { inputQueue_.push_back(event); }

void SceneManager::setQuitRequestHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

Renderer* SceneManager::getRenderer() const {
  if (rendererOverride_) return rendererOverride_;
  return backend_ ? backend_->getRenderer() : nullptr;
}

void SceneManager::runWithScene(Scene* scene) {
  assert(scene && "runWithScene needs a scene");
  if (ended_) {
    logError("SceneManager: runWithScene after end(); the scene is not run");
    return;
  }
  if (runningScene_) {
    logWarning("SceneManager: runWithScene while a scene runs; replacing it instead");
    replaceScene(scene);
    return;
  }
  // Stored before onEnter, so the scene is retained and getRunningScene() already returns it while
  // its call-backs run.
  runningScene_ = scene;
  scene->setContentSize(winSize_);
  scene->onEnter();
  scene->onEnterTransitionDidFinish();
}

void SceneManager::replaceScene(Scene* scene) {
  assert(scene && "replaceScene needs a scene");
  if (ended_) {
    logError("SceneManager: replaceScene after end(); the scene is not run");
    return;
  }
  if (!runningScene_) {
    runWithScene(scene);
    return;
  }
  // An earlier pending scene is simply let go here, without onEnter or onExit.
  nextScene_ = scene;
  scene->setContentSize(winSize_);
}

void SceneManager::swapToNextScene() {
  RefPtr<Scene> next = std::move(nextScene_);
  // Emptied before any call-back runs, so a replaceScene from the new scene's onEnter stays
  // pending for the next frame.
  nextScene_.reset();
  if (next == runningScene_) return;
  // A finger that pressed a button of the old scene must not release on the
  // new one.
  EventDispatcher::getInstance().cancelAllTouches();
  // The local reference keeps the old scene alive through onExit and cleanup, until the new one
  // has entered.
  RefPtr<Scene> old = std::move(runningScene_);
  old->onExit();
  old->cleanup();
  runningScene_ = std::move(next);
  runningScene_->onEnter();
  runningScene_->onEnterTransitionDidFinish();
}

void SceneManager::deliverInput(const InputEvent& event) {
  std::visit(Overloaded{
                 [this](const TouchInput& t) {
                   layoutPass();
                   EventDispatcher::getInstance().dispatchTouch(t.phase, t.id, convertToGL(t.pixel));
                 },
                 [this](const ScrollInput& s) {
                   layoutPass();
                   // Only the position is flipped; the wheel distances are just scaled.
                   EventDispatcher::getInstance().dispatchScroll(convertToGL(s.pixel), s.dx / scale_, s.dy / scale_);
                 },
                 [this](const FileDropInput& f) {
                   if (fileDropHandler_) {
                     fileDropHandler_(f.path);
                   } else {
                     logInfo("SceneManager: nobody takes dropped files; %s ignored", f.path.c_str());
                   }
                 },
                 [](const KeyInput& k) { EventDispatcher::getInstance().dispatchKey(k); },
                 [this](const WindowSizeInput& w) {
                   // Returning here also keeps the Application from hearing of a size that
                   // setFrameSize would refuse.
                   if (w.width <= 0 || w.height <= 0) {
                     logWarning("SceneManager: ignoring a window size of %dx%d", w.width, w.height);
                     return;
                   }
                   // The view changes first, so the Application's handler already reads the new
                   // win size.
                   setFrameSize(static_cast<float>(w.width), static_cast<float>(w.height));
                   if (Application* app = Application::getInstance())
                     app->applicationScreenSizeChanged(w.width, w.height);
                 },
                 [this](const LifecycleInput& l) {
                   Application* app = Application::getInstance();
                   switch (l.kind) {
                     case LifecycleKind::EnterBackground:
                       EventDispatcher::getInstance().cancelAllTouches();
                       if (app) app->applicationDidEnterBackground();
                       break;
                     case LifecycleKind::EnterForeground:
                       if (app) app->applicationWillEnterForeground();
                       break;
                     case LifecycleKind::QuitRequested:
                       // This runs inside a frame, so end() only records the request and the rest
                       // of the frame still takes place.
                       if (quitHandler_)
                         quitHandler_();
                       else
                         end();
                       break;
                   }
                 },
             },
             event);
}

void SceneManager::mainLoop(float dt) {
  assert(frameDepth_ == 0 && "mainLoop is not re-entrant");
  if (ended_) return;
  ++frameDepth_;

  // Events posted by a handler wait for the next frame, so one frame never
  // chases its own tail.
  std::vector<InputEvent> events;
  events.swap(inputQueue_);
  for (const InputEvent& event : events) deliverInput(event);

  const size_t answered = TaskPool::getInstance().runMainThreadCallbacks();
  // Asked before the pump, which may finish the last load and leave the count at 0 in the very
  // turn that has a new picture to show.
  const bool loading = TextureCache::getInstance().getPendingAsyncCount() > 0;
  TextureCache::getInstance().pumpAsync();

  if (animating_) {
    Scheduler& scheduler = Scheduler::getInstance();
    // A count that differs after update() means a call-back ran and may have changed the scene.
    const uint64_t calls = scheduler.getCallCount();
    scheduler.update(dt);
    const bool ran = scheduler.getCallCount() != calls;
    const bool swapping = static_cast<bool>(nextScene_);
    if (swapping) swapToNextScene();
    // After a frame that changed, the loop turns once more; with nothing
    // since, that visit would only find the same list (a dragged card: every
    // other turn).
    const bool quiet = skipQuietTurns_ && hasFrame_ && !redrawRequested_ && events.empty() && answered == 0 &&
                       !loading && !ran && !swapping;
    if (quiet) {
      // lastList_ still holds the current picture; clearing the flag lets getIdleTime() move on to
      // the scheduler's wait.
      frameChanged_ = false;
      if (backend_) backend_->present();
    } else {
      layoutPass();
      renderFrame();
    }
    ++totalFrames_;
  }

  AutoreleasePool::instance().drain();
  --frameDepth_;
  // Comes last because purge() destroys the scheduler, the task pool and the texture cache, which
  // the steps above use.
  if (endRequested_) purge();
}

void SceneManager::layoutPass() {
  if (runningScene_) ui::Widget::layoutTree(runningScene_.get());
}

void SceneManager::renderFrame() {
  // The two lists trade places each frame, so this one still holds the frame before last.
  building_.clear();
  building_.clearColor = clearColor_;
  if (runningScene_) runningScene_->visit(building_, AffineTransform::identity());
  // Compared before the swap, while lastList_ is still the previous frame.
  frameChanged_ = !hasFrame_ || building_ != lastList_;
  hasFrame_ = true;
  std::swap(lastList_, building_);

  Renderer* renderer = getRenderer();
  if (renderer && renderEachFrame_ && (frameChanged_ || redrawRequested_)) {
    renderer->render(lastList_, getVisibleSize());
    redrawRequested_ = false;
  }
  // Every frame: a backend that paces its loop in present() needs the call
  // even when nothing was drawn.
  if (backend_) backend_->present();
}

double SceneManager::getIdleTime() const {
  if (ended_ || endRequested_ || !inputQueue_.empty() || nextScene_) return 0;
  if (TaskPool::getInstance().pendingTaskCount() > 0) return 0;
  if (TaskPool::getInstance().hasMainThreadCallbacks()) return 0;
  if (TextureCache::getInstance().getPendingAsyncCount() > 0) return 0;
  // Must precede the picture checks: a stopped loop no longer updates frameChanged_, and a value
  // left at true would keep it from ever sleeping.
  if (!animating_) return std::numeric_limits<double>::infinity();
  if (frameChanged_ || redrawRequested_ || !hasFrame_) return 0;
  return Scheduler::getInstance().timeToNextCall();
}

bool SceneManager::capturePixels(int& width, int& height, std::vector<unsigned char>& rgba) {
  Renderer* renderer = getRenderer();
  if (!renderer) {
    logError("SceneManager: cannot capture a frame: backend %s has no renderer",
             backend_ ? backend_->name().c_str() : "(none)");
    return false;
  }
  // Rendered afresh, because with rendering off the renderer has not been given this list. The
  // scene is not visited again, so changes made since the last frame do not show.
  renderer->render(lastList_, getVisibleSize());
  return renderer->readPixels(width, height, rgba);
}

void SceneManager::end() {
  if (ended_) return;
  endRequested_ = true;
  if (frameDepth_ == 0) purge();
}

void SceneManager::purge() {
  if (ended_) return;
  endRequested_ = false;
  inputQueue_.clear();

  // existingInstance() avoids creating a dispatcher just to cancel its touches.
  if (EventDispatcher* dispatcher = EventDispatcher::existingInstance()) dispatcher->cancelAllTouches();
  nextScene_.reset();
  // The scene leaves first, while the scheduler, dispatcher and caches still exist for its onExit
  // and cleanup.
  if (runningScene_) {
    RefPtr<Scene> scene = std::move(runningScene_);
    runningScene_.reset();
    scene->onExit();
    scene->cleanup();
  }
  AutoreleasePool::instance().drain();

  if (endingHandler_) {
    // Moved out before the call, so the handler runs once and whatever it captured is released
    // when this block ends.
    auto ending = std::move(endingHandler_);
    endingHandler_ = nullptr;
    ending();
  }
  // Saves still queued must land before the settings store closes under them.
  TaskPool::getInstance().drain();
  TaskPool::destroyInstance();
  SettingsStore::destroyInstance();

  SpriteFrameCache::destroyInstance();
  TextureCache::destroyInstance();
  TextureCache::setDisplayScale(0);
  FontCache::destroyInstance();
  // Drained again after each group of singletons, so objects autoreleased during their teardown do
  // not linger.
  AutoreleasePool::instance().drain();

  ActionManager::destroyInstance();
  Scheduler::destroyInstance();
  EventDispatcher::destroyInstance();
  AutoreleasePool::instance().drain();

  lastList_.clear();
  building_.clear();
  // Set last, so the ending handler above still sees isEnded() as false.
  ended_ = true;
  logInfo("SceneManager: ended after %llu frames", static_cast<unsigned long long>(totalFrames_));
}

}  // namespace engine
