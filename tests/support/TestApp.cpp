/*
 * Turns a test's calls into input events and frames for an application on a headless backend. The
 * constructor clears leftover engine state, sets up file paths and the backend, and only then
 * makes and launches the application. From there the input methods all end in deliver(), which
 * posts one event and runs one frame through step(). The engine's singletons are shared by the
 * whole process, so the order of set-up and tear-down matters.
 */
#include "support/TestApp.h"

#include "support/Failure.h"
#include "support/TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace harness {
namespace {

// What a null factory boots: launches fine and does nothing, for tests that
// build their own scenes.
class BareApp : public engine::Application {
 public:
  // True counts as a successful launch, so launched() holds for a bare application too.
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

// Empty parts are skipped: "/menu//tip/" gives "menu" and "tip", and an empty path gives no parts.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

TestApp::TestApp(Factory factory) : TestApp(std::move(factory), Options{}) {}

TestApp::TestApp(Factory factory, Options options)
    : log_(options.failOnError), backend_(options.width, options.height) {
  // A previous test that did not clean up must not leak its engine into this one.
  engine::SceneManager::destroyInstance();

  // On failure this is empty and already reported; the writable path is then left unset and the
  // destructor removes nothing.
  writablePath_ = harness::makeTempDir();
  if (!writablePath_.empty()) writablePath_ += "/";
  engine::FileUtils& files = engine::FileUtils::getInstance();
  if (!writablePath_.empty()) files.setWritablePath(writablePath_);
  files.setSearchPaths({options.assetDir});

  // Set before the factory runs, so the application's constructor already finds a backend.
  manager().setBackend(&backend_);
  app_ = factory ? factory() : std::make_unique<BareApp>();
  // A null result is reported but replaced, so that app_ can be dereferenced from here on.
  if (!app_) {
    reportFailure("the application factory returned null; booting a bare application");
    app_ = std::make_unique<BareApp>();
  }
  // Runs even when Options::launch is false, so a later launch() finds it done.
  app_->initGLContextAttrs();
  if (options.launch) launch();
}

// The engine ends while the application still exists, and backend_, being a member, outlives this
// whole body. The pool is drained after both are gone, to free what they released late. The
// directory goes last, so files written during shutdown are removed too.
TestApp::~TestApp() {
  manager().end();
  app_.reset();
  engine::SceneManager::destroyInstance();
  engine::AutoreleasePool::instance().drain();
  engine::FileUtils::destroyInstance();
  if (!writablePath_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(writablePath_, ec);
  }
}

bool TestApp::launch() {
  launched_ = app_->applicationDidFinishLaunching();
  return launched_;
}

void TestApp::step(float dt) {
  // The clock moves first, so the frame already sees the new time.
  backend_.advance(static_cast<double>(dt));
  manager().mainLoop(dt);
}

void TestApp::frames(int n) {
  for (int i = 0; i < n; ++i) step(kFrame);
}

void TestApp::advance(float seconds) {
  if (seconds <= 0) return;
  // 0.1 s gives 6 frames; 0.001 s rounds to 0 and is raised to 1.
  const int n = std::max(1, static_cast<int>(std::lround(seconds / kFrame)));
  frames(n);
}

// The event is posted before the step so that this same frame can handle it.
void TestApp::deliver(const engine::InputEvent& event) {
  manager().postInput(event);
  step(kFrame);
}

void TestApp::touch(engine::TouchPhase phase, engine::Vec2 designPoint, int id) {
  deliver(engine::TouchInput{phase, id, manager().convertToUI(designPoint)});
}

void TestApp::tap(engine::Vec2 designPoint) {
  touch(engine::TouchPhase::Began, designPoint);
  touch(engine::TouchPhase::Ended, designPoint);
}

// Half the content size is a point in the node's own space: 100 x 40 gives (50, 20) before
// conversion. The node must not be null; the tap and drag overloads check that first.
engine::Vec2 TestApp::centreOf(const engine::Node* node) {
  const engine::Size size = node->getContentSize();
  return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

namespace {

// `what` names the action in the message. The null test comes first because the next one calls
// into the node.
bool usable(const engine::Node* node, const char* what) {
  if (!node) {
    reportFailure(std::string(what) + ": the node is null (a find() that missed?)");
    return false;
  }
  if (!node->isRunning()) {
    reportFailure(std::string(what) + ": node '" + node->getName() + "' is not on stage");
    return false;
  }
  return true;
}

}  // namespace

bool TestApp::tap(engine::Node* node) {
  if (!usable(node, "tap")) return false;
  tap(centreOf(node));
  return true;
}

void TestApp::drag(engine::Vec2 from, engine::Vec2 to, int steps) {
  // Guards the division below and ensures at least one move.
  if (steps < 1) steps = 1;
  touch(engine::TouchPhase::Began, from);
  for (int i = 1; i <= steps; ++i) {
    // With 4 steps t is 0.25, 0.5, 0.75 and 1, so the last move already lies on `to` and the
    // release adds no distance.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    touch(engine::TouchPhase::Moved, from + (to - from) * t);
  }
  touch(engine::TouchPhase::Ended, to);
}

bool TestApp::drag(engine::Node* node, engine::Vec2 to, int steps) {
  if (!usable(node, "drag")) return false;
  // The centre is taken once, before the first touch, so the path stays fixed even if the node
  // moves along.
  drag(centreOf(node), to, steps);
  return true;
}

void TestApp::key(engine::KeyCode key, unsigned modifiers) {
  deliver(engine::KeyInput{key, true, modifiers});
  deliver(engine::KeyInput{key, false, modifiers});
}

// `press` is a copy, so changing its flag leaves the caller's event alone.
void TestApp::key(engine::KeyInput press) {
  press.pressed = true;
  deliver(press);
  press.pressed = false;
  deliver(press);
}

void TestApp::backKey() {
  deliver(engine::KeyInput{engine::KeyCode::Back, true});
  deliver(engine::KeyInput{engine::KeyCode::Back, false});
}

void TestApp::scroll(engine::Vec2 designPoint, float dx, float dy) {
  deliver(engine::ScrollInput{manager().convertToUI(designPoint), dx, dy});
}

void TestApp::resize(int widthPx, int heightPx) { deliver(engine::WindowSizeInput{widthPx, heightPx}); }

void TestApp::background() { deliver(engine::LifecycleInput{engine::LifecycleKind::EnterBackground}); }

void TestApp::foreground() { deliver(engine::LifecycleInput{engine::LifecycleKind::EnterForeground}); }

void TestApp::quitRequest() { deliver(engine::LifecycleInput{engine::LifecycleKind::QuitRequested}); }

engine::Node* TestApp::find(const std::string& path) const {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (!scene) return nullptr;
  const std::vector<std::string> parts = splitPath(path);
  engine::Node* node = scene;
  size_t i = 0;
  // A child with the first name wins over the scene's own name; only without such a child is that
  // part skipped.
  if (!parts.empty() && !scene->getChildByName(parts[0]) && scene->getName() == parts[0]) i = 1;
  // Stops at the first missing name with null. An empty path never enters the loop and returns the
  // scene.
  for (; i < parts.size() && node; ++i) node = node->getChildByName(parts[i]);
  return node;
}

}  // namespace harness
