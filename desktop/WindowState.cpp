/*
 * Carries the window's place, size and state from one run to the next through the settings store.
 * WindowKeeper follows SDL's window events to hold the last normal frame, apart from the maximized
 * or full-screen size, so the window has a frame to return to. restore reads the stored state,
 * checks it against the screens now present and applies it; save writes the current one. The
 * keeper registers its own address with SDL, so it must stay in place while it lives, and the
 * window must outlive it.
 */
#include "desktop/WindowState.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"

namespace desktop {
namespace {

// The whole rectangle must lie inside; touching an edge is allowed.
bool inside(const engine::Rect& outer, float x, float y, float w, float h) {
  return x >= outer.getMinX() && y >= outer.getMinY() && x + w <= outer.getMaxX() && y + h <= outer.getMaxY();
}

std::vector<engine::Rect> currentScreens() {
  std::vector<engine::Rect> screens;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    // The usable bounds leave out panels and taskbars. The full bounds are asked for only when
    // that fails, and a display that gives neither is skipped.
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    screens.emplace_back(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                         static_cast<float>(r.h));
  }
  return screens;
}

// SDL calls this as an event is queued, before the main loop polls it, and ignores the result of a
// watch.
int watch(void* keeper, SDL_Event* e) {
  static_cast<WindowKeeper*>(keeper)->observe(*e);
  return 1;
}

}  // namespace

bool readWindowState(const engine::SettingsStore& store, WindowState& out) {
  // Filled in a local first, so `out` stays untouched when nothing usable is stored. A missing
  // size reads as 0 and is refused.
  WindowState s;
  s.width = store.getIntegerForKey(kWindowWidthKey, 0);
  s.height = store.getIntegerForKey(kWindowHeightKey, 0);
  if (s.width <= 0 || s.height <= 0) return false;
  s.x = store.getIntegerForKey(kWindowXKey, 0);
  s.y = store.getIntegerForKey(kWindowYKey, 0);
  s.maximized = store.getBoolForKey(kWindowMaximizedKey, false);
  s.fullScreen = store.getBoolForKey(kWindowFullScreenKey, false);
  out = s;
  return true;
}

bool writeWindowState(engine::SettingsStore& store, const WindowState& state) {
  // One commit carries all six values, so they are handed to the store together.
  engine::SettingsBatch batch;
  batch.setIntegerForKey(kWindowXKey, state.x)
      .setIntegerForKey(kWindowYKey, state.y)
      .setIntegerForKey(kWindowWidthKey, state.width)
      .setIntegerForKey(kWindowHeightKey, state.height)
      .setBoolForKey(kWindowMaximizedKey, state.maximized)
      .setBoolForKey(kWindowFullScreenKey, state.fullScreen);
  return store.commit(batch);
}

RestorePlan planRestore(const WindowState& state, const std::vector<engine::Rect>& screens) {
  RestorePlan plan;
  if (state.width <= 0 || state.height <= 0) return plan;
  const auto w = static_cast<float>(state.width);
  const auto h = static_cast<float>(state.height);
  for (const engine::Rect& screen : screens) {
    // A 1200x800 window at (1800, 100) fits a 1920x1080 screen in size, but 1800 + 1200 = 3000
    // passes its right edge, so only the size is kept. A window lying across two screens loses its
    // position in the same way.
    if (w <= screen.size.width && h <= screen.size.height) plan.size = true;
    if (inside(screen, static_cast<float>(state.x), static_cast<float>(state.y), w, h)) plan.position = true;
  }
  plan.position = plan.position && plan.size;
  return plan;
}

WindowKeeper::WindowKeeper(SDL_Window* window) : window_(window) {
  recordFrame();
  // Gives the maximize case a frame to fall back on before any change has been seen.
  previous_ = normal_;
  if (window_ != nullptr) SDL_AddEventWatch(watch, this);
}

WindowKeeper::~WindowKeeper() {
  if (window_ != nullptr) SDL_DelEventWatch(watch, this);
}

void WindowKeeper::recordFrame() {
  if (window_ == nullptr) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0) return;
  WindowState now = normal_;
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.width, &now.height);
  // A repeated event must not shift the history, or `previous_` would become a copy of `normal_`
  // and the older frame would be lost.
  if (now == normal_) return;
  previous_ = normal_;
  normal_ = now;
}

void WindowKeeper::observe(const SDL_Event& e) {
  if (window_ == nullptr || e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      recordFrame();
      break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      // The new size may be reported before the maximized flag is set, and recordFrame then takes
      // it for a normal frame. Equal sizes show that this happened: after 1200x800, a recorded
      // 1920x1040 is dropped and 1200x800 comes back.
      if (normal_.width == w && normal_.height == h) normal_ = previous_;
      break;
    }
    default:
      break;
  }
}

WindowState WindowKeeper::current() const {
  // A maximized, full-screen or minimized window keeps this recorded frame; only the two flags are
  // read anew.
  WindowState s = normal_;
  if (window_ != nullptr) {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    s.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    s.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    // A normal window is its own best record (not every driver reports
    // every move).
    if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) == 0) {
      SDL_GetWindowPosition(window_, &s.x, &s.y);
      SDL_GetWindowSize(window_, &s.width, &s.height);
    }
  }
  return s;
}

bool WindowKeeper::restore(const engine::SettingsStore& store) {
  WindowState stored;
  if (window_ == nullptr || !readWindowState(store, stored)) return false;
  const RestorePlan plan = planRestore(stored, currentScreens());
  if (!plan.size) {
    engine::logInfo("window: the remembered %dx%d window does not fit the screens; keeping the default",
                    stored.width, stored.height);
    return false;
  }
  SDL_SetWindowSize(window_, stored.width, stored.height);
  if (plan.position) {
    SDL_SetWindowPosition(window_, stored.x, stored.y);
  } else {
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  recordFrame();
  // The stored frame is kept rather than what SDL reports back, since a window manager may shift
  // the window and the saved place would creep from run to run.
  if (plan.position) normal_ = WindowState{stored.x, stored.y, stored.width, stored.height, false, false};
  previous_ = normal_;
  // Comes after the normal frame is set, so that leaving the maximized state has a size to go back
  // to.
  if (stored.maximized) SDL_MaximizeWindow(window_);
  // A refusal is only logged; the size has been restored by then, so the result is still true.
  if (stored.fullScreen && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    engine::logWarning("window: full screen refused: %s", SDL_GetError());
  }
  return true;
}

bool WindowKeeper::save(engine::SettingsStore& store) const {
  if (window_ == nullptr) return false;
  return writeWindowState(store, current());
}

bool setWindowIcon(SDL_Window* window, const std::string& pngPath) {
  if (window == nullptr) return false;
  SDL_Surface* icon = IMG_Load(pngPath.c_str());
  if (icon == nullptr) {
    engine::logWarning("window: no icon from %s: %s", pngPath.c_str(), IMG_GetError());
    return false;
  }
  SDL_SetWindowIcon(window, icon);
  // SDL keeps its own copy of the icon, so the surface can be freed at once.
  SDL_FreeSurface(icon);
  return true;
}

}  // namespace desktop
