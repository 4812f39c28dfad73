#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/DrawList.h"

namespace engine {

class Backend;
class Renderer;
class Scene;

// The view and the frame loop: design resolution, the running scene, input
// delivery, and the end of the process's engine state. Main thread only.
//
// Design resolution uses the fixed-width policy: the window shows exactly the
// design width, and its height in design units follows the frame's aspect,
//   winSize = (designWidth, frameHeight * designWidth / frameWidth).
// A minimum height (0: none) bounds that: on a window so wide that the
// height would fall below it, the height is the minimum and the width grows
// instead (fit the height),
//   winSize = (frameWidth * minHeight / frameHeight, minHeight).
// The whole window is visible, so visible size = win size, origin (0, 0).
// Until a design resolution is set, one design unit is one pixel.
class SceneManager {
 public:
  static SceneManager& getInstance();
  // The instance if one exists (no creation): for code running late.
  static SceneManager* existingInstance();
  // Frees the instance (ending it first if end() has not run); a later
  // getInstance() starts from scratch.
  static void destroyInstance();

  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // Not owned; must outlive its use here. Takes the backend's frame size and
  // makes its audio player the one AudioEngine hands out.
  void setBackend(Backend* backend);
  Backend* getBackend() const { return backend_; }

  // --- view -------------------------------------------------------------------
  void setDesignResolutionSize(float width, float height);
  // Design units; 0 or less lifts the bound.
  void setMinimumWinHeight(float height);
  float getMinimumWinHeight() const { return minWinHeight_; }
  Size getDesignResolutionSize() const { return designResolution_; }
  // Design units.
  Size getWinSize() const { return winSize_; }
  Size getVisibleSize() const { return winSize_; }
  Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
  // Pixels.
  Size getFrameSize() const { return frameSize_; }
  // Re-applies the policy (and tells the backend, so headless and windowed
  // agree). The running scene's content size follows.
  void setFrameSize(float width, float height);
  // Pixels per design unit.
  float getScale() const { return scale_; }
  // Window pixels (origin top-left, y down) to design units (origin
  // bottom-left, y up), and back.
  Vec2 convertToGL(Vec2 pixel) const;
  Vec2 convertToUI(Vec2 designPoint) const;

  // --- frame loop -------------------------------------------------------------
  void setAnimationInterval(double seconds);
  double getAnimationInterval() const { return animationInterval_; }
  // While stopped (the app is in the background), mainLoop still delivers
  // input and I/O completions but neither steps the scheduler nor draws.
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }

  // One frame, in this order:
  //   1. queued input (touches and wheel turns in design units to the event
  //      dispatcher, keys to its keyboard listeners, resize / background /
  //      foreground to the Application, a quit request to the quit handler,
  //      a dropped file to the drop handler); each touch and wheel event is
  //      preceded by the layout pass, so it is routed through what earlier
  //      handlers changed;
  //   2. the task pool's main-thread call-backs, then finished async texture
  //      loads;
  //   3. the scheduler (actions first) with dt;
  //   4. a pending replaceScene takes effect;
  //   5. the layout pass (ui::Widget::layoutTree on the running scene), then
  //      the running scene is visited into a draw list; with a renderer, the
  //      list is rendered when it changed (or a redraw was requested), and
  //      the backend presents;
  //   6. the autorelease pool drains;
  //   7. an end() requested during the frame takes effect.
  // Steps 3 to 5 are skipped while animation is stopped. With quiet turns
  // skipped (setSkipQuietTurns), a turn in which nothing could have changed
  // the scene (no input, no call-back or picture delivered, nothing due in
  // the scheduler, no scene change) only presents: the visit would build
  // the same list again.
  void mainLoop(float dt);
  // For a loop whose scene changes only through the frame loop itself (the
  // desktop program's); a driver that changes the scene between turns (the
  // automation mode, tests) leaves it off.
  void setSkipQuietTurns(bool on) { skipQuietTurns_ = on; }
  // Frames that ran the scheduler and drew.
  uint64_t getTotalFrames() const { return totalFrames_; }
  // How long the frame loop may wait for input before another frame has
  // anything to do: 0 while input, a scene change, an end, a redraw, I/O
  // completions or texture loads are pending, while an action or per-frame
  // update runs, or right after a frame that changed the picture; otherwise
  // the time to the next scheduled call-back (infinity: none). While
  // animation is stopped only input and I/O count.
  double getIdleTime() const;

  // Input from any source on the main thread; delivered by the next frame.
  void postInput(const InputEvent& event);
  size_t pendingInputCount() const { return inputQueue_.size(); }

  // The window's close button. Default (also after setting an empty
  // handler): end().
  void setQuitRequestHandler(std::function<void()> handler);
  // A file dropped onto the window; without a handler the drop is logged
  // and ignored.
  void setFileDropHandler(std::function<void(const std::string&)> handler) { fileDropHandler_ = std::move(handler); }
  // Called once when the engine ends, before it closes its services (the
  // settings store among them), so a host can still store what it keeps.
  void setEndingHandler(std::function<void()> handler) { endingHandler_ = std::move(handler); }

  // --- scenes -----------------------------------------------------------------
  // Runs the first scene at once: it is retained and gets onEnter.
  void runWithScene(Scene* scene);
  // Takes effect in the next frame, after its scheduler step: the old scene
  // gets onExit + cleanup, touches in progress are cancelled, the new one
  // gets onEnter. With no scene running this is runWithScene. The last call
  // before the swap wins.
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return runningScene_.get(); }
  // The scene a pending replaceScene will run (null when none is pending).
  Scene* getNextScene() const { return nextScene_.get(); }

  // Ends the engine after the current frame (at once when called outside a
  // frame): the running scene gets onExit + cleanup, the task pool drains,
  // and the process-wide singletons (scheduler, action manager, event
  // dispatcher, texture, sprite-frame and font caches, task pool, settings
  // store) are torn down in that one place. Then isEnded() is true and
  // Application::run returns. Idempotent.
  void end();
  bool isEnded() const { return ended_; }
  bool isEndPending() const { return endRequested_ && !ended_; }

  // --- drawing ----------------------------------------------------------------
  // Overrides the backend's renderer (null: use the backend's, if any).
  void setRenderer(Renderer* renderer) { rendererOverride_ = renderer; }
  Renderer* getRenderer() const;
  // What the frame is cleared to before the scene draws.
  void setClearColor(Color4B color) { clearColor_ = color; }
  Color4B getClearColor() const { return clearColor_; }
  // The draw list of the last frame (empty before the first).
  const DrawList& getLastDrawList() const { return lastList_; }
  // Whether the last frame's draw list differs from the one before it (the
  // first frame counts as changed). A backend redraws only then.
  bool frameChanged() const { return frameChanged_; }
  // Makes the next frame render even if nothing changed (a picture was
  // asked for, or the window's contents were lost).
  void requestRedraw() { redrawRequested_ = true; }
  // Off: frames still build their draw list but nothing is rendered until
  // capturePixels asks (a headless run that only wants the odd screenshot).
  void setRenderEachFrame(bool on) { renderEachFrame_ = on; }
  // Renders the last draw list now and reads it back (straight RGBA8, rows
  // top to bottom). False plus one log line without a renderer.
  bool capturePixels(int& width, int& height, std::vector<unsigned char>& rgba);

 private:
  SceneManager();
  ~SceneManager();

  void applyPolicy();
  void deliverInput(const InputEvent& event);
  void layoutPass();
  void swapToNextScene();
  void renderFrame();
  void purge();

  Backend* backend_ = nullptr;
  Renderer* rendererOverride_ = nullptr;

  Size designResolution_;
  float minWinHeight_ = 0.0f;
  Size frameSize_;
  Size winSize_;
  float scale_ = 1.0f;

  double animationInterval_ = 1.0 / 60.0;
  bool animating_ = true;
  uint64_t totalFrames_ = 0;
  int frameDepth_ = 0;

  std::vector<InputEvent> inputQueue_;
  std::function<void()> quitHandler_;
  std::function<void(const std::string&)> fileDropHandler_;
  std::function<void()> endingHandler_;

  RefPtr<Scene> runningScene_;
  RefPtr<Scene> nextScene_;

  Color4B clearColor_{0, 0, 0, 255};
  DrawList lastList_;
  DrawList building_;
  bool frameChanged_ = false;
  bool redrawRequested_ = false;
  bool skipQuietTurns_ = false;
  bool renderEachFrame_ = true;
  bool hasFrame_ = false;

  bool endRequested_ = false;
  bool ended_ = false;
};

}  // namespace engine
