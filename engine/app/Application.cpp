#include "engine/app/Application.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/Backend.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

Application* g_instance = nullptr;
GLContextAttrs g_contextAttrs;

// With FREECELL_FRAME_LOG=path, one line per loop turn: the wall-clock time
// the turn began, its busy time and whether it then waited for input or a
// timer (1) rather than for the next frame (0). Wall-clock, so a script can
// set it against the moment it started the program.
class FrameLog {
 public:
  FrameLog() {
    if (const char* path = std::getenv("FREECELL_FRAME_LOG"); path != nullptr && *path != '\0') {
      file_ = std::fopen(path, "w");
      if (file_ == nullptr) logWarning("Application: cannot write the frame log %s", path);
    }
  }
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  static double wallClock() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  bool enabled() const { return file_ != nullptr; }
  void turn(double startWall, double busySeconds, bool waited) {
    if (file_) std::fprintf(file_, "%.6f %.6f %d\n", startWall, busySeconds, waited ? 1 : 0);
  }

 private:
  FILE* file_ = nullptr;
};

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

bool Application::launch(Backend& backend) {
  SceneManager& manager = SceneManager::getInstance();
  manager.setBackend(&backend);
  // Here the scene changes only through the loop's own turns.
  manager.setSkipQuietTurns(true);
  if (!applicationDidFinishLaunching()) {
    logError("Application: applicationDidFinishLaunching failed; not starting the frame loop");
    manager.end();
    return false;
  }
  backend_ = &backend;
  lastTurn_ = backend.now();
  waited_ = false;
  return true;
}

Application::Turn Application::turn(double now) {
  SceneManager& manager = SceneManager::getInstance();
  if (manager.isEnded() || backend_ == nullptr) return {true, 0};
  input_.clear();
  backend_->pollInput(input_);

  // A stall (a debugger, a suspended laptop, a page in a background tab)
  // must not turn into one huge step that flings every animation to its
  // end. After a wait chosen because nothing was running, the whole time is
  // real: the timers due need it. But what the input that ended the wait
  // starts (a card's flight) must begin with a normal frame, so the waited
  // time is stepped first, in a frame of its own, before the input is
  // delivered.
  const double interval = manager.getAnimationInterval();
  double dt = now - lastTurn_;
  lastTurn_ = now;
  if (dt < 0) dt = 0;
  if (dt > 0.25 && !waited_) dt = interval;
  if (waited_ && !input_.empty() && dt > interval) {
    manager.mainLoop(static_cast<float>(dt - interval));
    if (manager.isEnded()) return {true, 0};
    dt = interval;
  }
  for (const InputEvent& event : input_) manager.postInput(event);
  manager.mainLoop(static_cast<float>(dt));
  if (manager.isEnded()) return {true, 0};

  // Nothing runs, moves or waits to be drawn: wait until input or the next
  // timer instead of visiting an unchanged scene every frame. Only then may
  // the sound device rest: closing it waits for its thread, which no frame
  // due should wait for.
  double idle = manager.getIdleTime();
  if (idle > manager.getAnimationInterval()) {
    audio().update();
    idle = std::min(idle, audio().secondsUntilUpdate());
  }
  waited_ = idle > manager.getAnimationInterval();
  return {false, waited_ ? std::min(idle, kLongestWait) : 0.0};
}

int Application::run(Backend& backend) {
  if (!launch(backend)) return 1;
  FrameLog frameLog;
  for (;;) {
    const double frameStart = backend.now();
    const double wallStart = frameLog.enabled() ? FrameLog::wallClock() : 0;
    const Turn t = turn(frameStart);
    if (t.ended) break;
    if (frameLog.enabled()) frameLog.turn(wallStart, backend.now() - frameStart, t.wait > 0);
    if (t.wait > 0) {
      backend.waitForInput(t.wait);
      continue;
    }
    // The SDL backend paces itself in present(); this only matters for a
    // backend that does not.
    const double remaining = frameStart + SceneManager::getInstance().getAnimationInterval() - backend.now();
    if (remaining > 0.0005) std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
  }
  return 0;
}

}  // namespace engine
