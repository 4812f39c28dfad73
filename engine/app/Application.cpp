#include "engine/app/Application.h"

#include <cassert>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/backend/Backend.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

Application* g_instance = nullptr;
GLContextAttrs g_contextAttrs;

}  // namespace

Application::Application() {
  assert(g_instance == nullptr && "one Application per process");
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

Application* Application::getInstance() { return g_instance; }

void Application::initGLContextAttrs() {}

void Application::applicationScreenSizeChanged(int, int) {}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) { g_contextAttrs = attrs; }

GLContextAttrs Application::getGLContextAttrs() { return g_contextAttrs; }

int Application::run(Backend& backend) {
  SceneManager& manager = SceneManager::getInstance();
  manager.setBackend(&backend);
  if (!applicationDidFinishLaunching()) {
    logError("Application: applicationDidFinishLaunching failed; not starting the frame loop");
    manager.end();
    return 1;
  }

  std::vector<InputEvent> input;
  double last = backend.now();
  while (!manager.isEnded()) {
    const double frameStart = backend.now();
    input.clear();
    backend.pollInput(input);
    for (const InputEvent& event : input) manager.postInput(event);

    // A stall (a debugger, a suspended laptop) must not turn into one huge
    // step that flings every animation to its end.
    double dt = frameStart - last;
    last = frameStart;
    if (dt < 0) dt = 0;
    if (dt > 0.25) dt = manager.getAnimationInterval();
    manager.mainLoop(static_cast<float>(dt));
    if (manager.isEnded()) break;

    // The SDL backend paces itself in present(); this only matters for a
    // backend that does not.
    const double remaining = frameStart + manager.getAnimationInterval() - backend.now();
    if (remaining > 0.0005) std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
  }
  return 0;
}

}  // namespace engine
