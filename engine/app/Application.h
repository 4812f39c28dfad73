#pragma once

#include "engine/backend/GLContextAttrs.h"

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

  // The program's frame loop: hands `backend` to the scene manager, calls
  // applicationDidFinishLaunching (returns 1 if it fails), then polls input,
  // runs a frame and sleeps to the animation interval until the scene manager
  // has ended. Returns 0 after a normal end. Tests don't call this; they
  // drive SceneManager::mainLoop through the harness.
  int run(Backend& backend);
};

}  // namespace engine
