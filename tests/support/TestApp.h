#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/audio/RecordingAudioPlayer.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "support/LogCapture.h"

namespace engine {
class Node;
}

namespace harness {

// Boots an Application on the headless backend, the way the program does on
// the SDL one, and drives it like a user: every input goes in as window
// pixels through SceneManager::postInput, so the whole path (conversion to
// design units, the event dispatcher, the widgets) is exercised.
//
// Each touch phase, key, resize or lifecycle event is delivered by one frame
// of kFrame seconds (a tap therefore takes two frames, a drag steps + 2).
//
// The destructor ends the engine (the running scene exits, the task pool
// drains, the singletons go), frees the application, drains the autorelease
// pool and removes the temporary writable directory, so nothing leaks from
// one test into the next.
class TestApp {
 public:
  using Factory = std::function<std::unique_ptr<engine::Application>()>;
  static constexpr float kFrame = 1.0f / 60.0f;

  struct Options {
    int width = 720;  // frame size, pixels
    int height = 1280;
    // The asset search path.
    std::string assetDir = FREECELL_SOURCE_DIR "/assets";
    // Error lines fail the test as they are logged.
    bool failOnError = false;
    // Call applicationDidFinishLaunching in the constructor.
    bool launch = true;
  };

  // A null factory boots a bare application that does nothing (for engine
  // tests that build their own scenes).
  explicit TestApp(Factory factory = nullptr);
  TestApp(Factory factory, Options options);
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  // Calls applicationDidFinishLaunching (done by the constructor unless
  // Options::launch was false) and returns its result.
  bool launch();
  bool launched() const { return launched_; }

  engine::Application& app() { return *app_; }
  template <typename T>
  T& appAs() {
    return dynamic_cast<T&>(*app_);
  }
  engine::HeadlessBackend& backend() { return backend_; }
  engine::SceneManager& manager() { return engine::SceneManager::getInstance(); }
  const std::string& writablePath() const { return writablePath_; }

  // --- time -------------------------------------------------------------------
  // One frame of dt seconds (the virtual clock moves with it).
  void step(float dt);
  void frames(int n);
  // Whole kFrame frames covering `seconds` (rounded to the nearest frame, at
  // least one for a positive time).
  void advance(float seconds);

  // --- input (design units) ---------------------------------------------------
  void touch(engine::TouchPhase phase, engine::Vec2 designPoint, int id = 0);
  void tap(engine::Vec2 designPoint);
  // At the node's centre in world space. A null node or one that is not on
  // stage fails the test and returns false.
  bool tap(engine::Node* node);
  // Began at `from`, `steps` moves along the line, ended at `to`.
  void drag(engine::Vec2 from, engine::Vec2 to, int steps = 8);
  bool drag(engine::Node* node, engine::Vec2 to, int steps = 8);
  void backKey();
  // A press and a release of `key` with the modifier bits held.
  void key(engine::KeyCode key, unsigned modifiers = engine::KEYMOD_NONE);
  // A press of `press` (its `pressed` is ignored), then its release.
  void key(engine::KeyInput press);
  void scroll(engine::Vec2 designPoint, float dx, float dy);
  void resize(int widthPx, int heightPx);
  void background();
  void foreground();
  void quitRequest();

  // --- inspection -------------------------------------------------------------
  // A path of child names from the running scene, one direct child per
  // step: "GameScene/menu/tip". When the first name is not a child of the
  // scene but is the scene's own name, the path starts at the scene. Null
  // when any step is missing.
  engine::Node* find(const std::string& path) const;
  template <typename T>
  T* findAs(const std::string& path) const {
    return dynamic_cast<T*>(find(path));
  }
  // The world-space centre of a node's content rectangle.
  static engine::Vec2 centreOf(const engine::Node* node);

  engine::RecordingAudioPlayer& sounds() { return backend_.getRecordingAudioPlayer(); }
  LogCapture& log() { return log_; }
  void expectNoErrors() const { log_.expectNoErrors(); }

 private:
  void deliver(const engine::InputEvent& event);

  LogCapture log_;
  std::string writablePath_;
  engine::HeadlessBackend backend_;
  std::unique_ptr<engine::Application> app_;
  bool launched_ = false;
};

}  // namespace harness
