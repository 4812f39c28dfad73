#pragma once

#include <vector>

#include "engine/backend/GLContextAttrs.h"
#include "engine/events/InputEvent.h"

namespace engine {

class Backend;

// The game's entry points. One instance per process: constructing one makes
// it the live instance, destroying it clears the slot.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The live instance, or null before one is constructed.
  static Application* getInstance();

  // Called before the window exists; set the attributes with
  // setGLContextAttrs(). The default keeps GLContextAttrs' defaults. The
  // host passes getGLContextAttrs() to the backend that makes the window.
  virtual void initGLContextAttrs();
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  // New frame size in pixels; the scene manager has already applied it.
  virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

  static void setGLContextAttrs(const GLContextAttrs& attrs);
  static GLContextAttrs getGLContextAttrs();

  // The program's frame loop: launch(), then turns, sleeping to the
  // animation interval between them (or waiting for input while nothing
  // runs), until the scene manager has ended. Returns 1 when launching
  // failed, 0 after a normal end. Tests don't call this; they drive
  // SceneManager::mainLoop through the harness.
  int run(Backend& backend);

  // The same loop a turn at a time, for a platform whose own loop calls back
  // (a browser page's animation frames). launch() hands `backend` to the
  // scene manager and calls applicationDidFinishLaunching; false (one log
  // line, the engine ended) when that fails.
  bool launch(Backend& backend);
  // What a turn came to: the engine ended, or the next turn is wanted now
  // (wait 0), or nothing runs for `wait` seconds (at most kLongestWait)
  // unless input comes first.
  struct Turn {
    bool ended = false;
    double wait = 0;
  };
  // Rarely: whatever another thread hands the main loop wakes it (the task
  // pool's waker, SDL's own events), and each needless turn costs a visit of
  // the whole scene.
  static constexpr double kLongestWait = 60.0;
  // One turn at `now` on the backend's clock: the input since the last
  // turn, then the time since it.
  Turn turn(double now);

 private:
  Backend* backend_ = nullptr;
  double lastTurn_ = 0;
  bool waited_ = false;
  std::vector<InputEvent> input_;
};

}  // namespace engine
