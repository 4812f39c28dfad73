#include "desktop/WindowState.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/Log.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"

namespace desktop {
namespace {

// No window manager draws a frame this thick: a larger stored value is damage.
constexpr int kMostFrame = 256;

constexpr Uint32 kNotNormal = SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED;

bool portrait(const WindowRect& r) { return r.width <= r.height; }

bool shapeIs(int orientation, const WindowRect& r) { return (orientation == 2) == portrait(r); }

WindowRect contentOf(SDL_Window* window) {
  WindowRect r;
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.width, &r.height);
  return r;
}

// SDL waits up to a tenth of a second for the window manager to follow a
// move or a resize, also when nothing changes: only real changes are asked.
void setContent(SDL_Window* window, const WindowRect& target, const FrameInsets& expected) {
  const WindowRect now = contentOf(window);
  if (now.width != target.width || now.height != target.height) SDL_SetWindowSize(window, target.width, target.height);
  if (now.x == target.x && now.y == target.y) return;
  // Until SDL knows the frame, a position asked for is where the window
  // manager puts the frame's corner.
  const FrameInsets ask = currentFrame(window).none() ? expected : FrameInsets{};
  SDL_SetWindowPosition(window, target.x - ask.left, target.y - ask.top);
}

}  // namespace

bool readWindowState(const engine::SettingsStore& store, WindowState& out) {
  WindowState s;
  s.width = store.getIntegerForKey(kWindowWidthKey, 0);
  s.height = store.getIntegerForKey(kWindowHeightKey, 0);
  if (s.width <= 0 || s.height <= 0) return false;
  s.x = store.getIntegerForKey(kWindowXKey, 0);
  s.y = store.getIntegerForKey(kWindowYKey, 0);
  s.maximized = store.getBoolForKey(kWindowMaximizedKey, false);
  s.fullScreen = store.getBoolForKey(kWindowFullScreenKey, false);
  const FrameInsets frame{
      store.getIntegerForKey(kWindowFrameTopKey, -1), store.getIntegerForKey(kWindowFrameLeftKey, -1),
      store.getIntegerForKey(kWindowFrameBottomKey, -1), store.getIntegerForKey(kWindowFrameRightKey, -1)};
  const auto believable = [](int side) { return side >= 0 && side <= kMostFrame; };
  if (believable(frame.top) && believable(frame.left) && believable(frame.bottom) && believable(frame.right)) {
    s.frame = frame;
  }
  out = s;
  return true;
}

bool writeWindowState(engine::SettingsStore& store, const WindowState& state) {
  const FrameInsets frame = state.frame.value_or(FrameInsets{});
  engine::SettingsBatch batch;
  batch.setIntegerForKey(kWindowXKey, state.x)
      .setIntegerForKey(kWindowYKey, state.y)
      .setIntegerForKey(kWindowWidthKey, state.width)
      .setIntegerForKey(kWindowHeightKey, state.height)
      .setBoolForKey(kWindowMaximizedKey, state.maximized)
      .setBoolForKey(kWindowFullScreenKey, state.fullScreen)
      .setIntegerForKey(kWindowFrameTopKey, frame.top)
      .setIntegerForKey(kWindowFrameLeftKey, frame.left)
      .setIntegerForKey(kWindowFrameBottomKey, frame.bottom)
      .setIntegerForKey(kWindowFrameRightKey, frame.right);
  return store.commit(batch);
}

std::vector<WindowRect> currentScreens() {
  std::vector<WindowRect> screens;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    if (r.w > 0 && r.h > 0) screens.push_back(WindowRect{r.x, r.y, r.w, r.h});
  }
  return screens;
}

FrameInsets currentFrame(SDL_Window* window) {
  FrameInsets f;
  if (window == nullptr || SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0) return {};
  if (f.top < 0 || f.left < 0 || f.bottom < 0 || f.right < 0) return {};
  return f;
}

bool turnWindow(SDL_Window* window, int orientation) {
  if (window == nullptr || (SDL_GetWindowFlags(window) & kNotNormal) != 0) return false;
  TurnRequest request;
  request.orientation = orientation;
  request.content = contentOf(window);
  request.frame = currentFrame(window);
  request.screens = currentScreens();
  const auto target = planTurn(request);
  if (!target) return false;
  setContent(window, *target, FrameInsets{});
  return true;
}

WindowKeeper::WindowKeeper(engine::SdlBackend& backend) : backend_(backend), window_(backend.getWindow()) {
  tracker_.reset(liveContent(), currentFrame(window_));
  backend_.setWindowEventListener([this](const SDL_Event& e) { observe(e); });
}

WindowKeeper::~WindowKeeper() { backend_.setWindowEventListener(nullptr); }

WindowRect WindowKeeper::liveContent() const { return contentOf(window_); }

bool WindowKeeper::isNormal() const { return (SDL_GetWindowFlags(window_) & kNotNormal) == 0; }

void WindowKeeper::keepMinimumFor(const WindowRect& content, const FrameInsets& frame) {
  if (content.empty()) return;
  const bool tall = portrait(content);
  if (minimumPortrait_ == tall) return;
  minimumPortrait_ = tall;
  const WindowSize min = minimumWindowSize(tall, scale_, screenOf(content, frame, currentScreens()), frame);
  SDL_SetWindowMinimumSize(window_, min.width, min.height);
}

void WindowKeeper::place(const WindowRect& content) {
  setContent(window_, content, storedFrame_.value_or(FrameInsets{}));
}

bool WindowKeeper::open(const engine::SettingsStore& store) {
  std::optional<WindowState> stored;
  if (WindowState s; readWindowState(store, s)) stored = s;
  scale_ = currentDensityScale(window_);
  const std::vector<WindowRect> screens = currentScreens();
  plan_ = planStart(stored, screens, scale_);
  storedFrame_ = stored ? stored->frame : std::nullopt;
  const FrameInsets guess = storedFrame_.value_or(kAssumedFrame);

  minimumPortrait_.reset();
  keepMinimumFor(plan_.content, guess);
  const WindowRect now = liveContent();
  if (now.width != plan_.content.width || now.height != plan_.content.height) {
    SDL_SetWindowSize(window_, plan_.content.width, plan_.content.height);
  }
  if (screens.empty() && !plan_.exactPlace) {
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  } else if (now.x != plan_.requestX || now.y != plan_.requestY) {
    SDL_SetWindowPosition(window_, plan_.requestX, plan_.requestY);
  }
  tracker_.reset(plan_.content, storedFrame_.value_or(FrameInsets{}));
  settled_ = false;
  if (stored && (stored->width != plan_.content.width || stored->height != plan_.content.height)) {
    engine::logInfo("window: the remembered %dx%d window opens at %dx%d, to fit the screen and stay readable",
                    stored->width, stored->height, plan_.content.width, plan_.content.height);
  }
  engine::logInfo("window: %dx%d at %d,%d (density %.2f)%s%s", plan_.content.width, plan_.content.height,
                  plan_.content.x, plan_.content.y, static_cast<double>(scale_), plan_.maximized ? ", maximised" : "",
                  plan_.fullScreen ? ", full screen" : "");
  if (plan_.maximized) SDL_MaximizeWindow(window_);
  SDL_ShowWindow(window_);
  if (plan_.fullScreen && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    engine::logWarning("window: full screen refused: %s", SDL_GetError());
  }
  return stored.has_value();
}

void WindowKeeper::observe(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool normal = (flags & kNotNormal) == 0;
  const FrameInsets frame = currentFrame(window_);
  // SDL marks the maximising and full screen it asks for itself before any
  // new frame arrives; only a window manager's own maximising comes as this
  // event, possibly after the maximised frame.
  if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
    tracker_.sawMaximized(e.window.timestamp);
  } else if (normal) {
    tracker_.sawNormal(e.window.timestamp, liveContent(), frame);
  }

  if (!settled_ && !frame.none()) {
    // The window manager has drawn its frame: now the window can be put
    // exactly where it belongs, and kept whole on the screen.
    settled_ = true;
    if (normal) {
      if (const auto target = planSettle(plan_, liveContent(), frame, currentScreens(), scale_)) place(*target);
    }
  }
  if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
    keepMinimumFor(liveContent(), frame);
  }
  // Back from maximised: some window managers say so before they give the
  // frame back, others after.
  if (pendingTurn_ && normal) {
    const WindowRect live = liveContent();
    const WindowSize back = pendingTurn_->back;
    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || (live.width == back.width && live.height == back.height)) {
      const int orientation = pendingTurn_->orientation;
      pendingTurn_.reset();
      turn(orientation);
    }
  }
}

void WindowKeeper::turn(int orientation) {
  if (orientation != 1 && orientation != 2) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool normal = (flags & kNotNormal) == 0;
  if (shapeIs(orientation, liveContent())) return;
  const auto leaveEnlarged = [this, flags] {
    if ((flags & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(window_, 0);
    if ((flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) SDL_RestoreWindow(window_);
  };
  if (!normal) {
    // The frame it returns to may already have the shape asked for;
    // otherwise it turns once the window manager has put it back.
    const WindowRect& back = tracker_.content();
    if (!shapeIs(orientation, back)) pendingTurn_ = PendingTurn{orientation, {back.width, back.height}};
    leaveEnlarged();
    return;
  }
  pendingTurn_.reset();
  const WindowRect content = liveContent();
  FrameInsets frame = currentFrame(window_);
  // Before the window manager has said, the frame of the last run, or room
  // for a title bar.
  if (frame.none() && !settled_) frame = storedFrame_.value_or(kAssumedFrame);

  const bool tall = orientation == 2;
  const std::vector<WindowRect> screens = currentScreens();
  TurnRequest request;
  request.orientation = orientation;
  request.content = content;
  request.frame = frame;
  request.screens = screens;
  request.minimum = minimumWindowSize(tall, scale_, screenOf(content, frame, screens), frame);
  request.memory = turns_[tall ? 1 : 0];
  const auto target = planTurn(request);
  if (!target) return;
  turns_[tall ? 0 : 1] = TurnMemory{content, *target};

  // While the shape changes, the smaller of both minimums, so that SDL
  // enlarges nothing on the way; then the new shape's own.
  const WindowRect screen = screenOf(*target, frame, screens);
  const WindowSize a = minimumWindowSize(true, scale_, screen, frame);
  const WindowSize b = minimumWindowSize(false, scale_, screen, frame);
  SDL_SetWindowMinimumSize(window_, std::min(a.width, b.width), std::min(a.height, b.height));
  minimumPortrait_.reset();
  place(*target);
  keepMinimumFor(*target, frame);
  tracker_.reset(*target, frame);
  // A settling still to come keeps the turned window where it now is.
  plan_.content = *target;
  plan_.exactPlace = true;
}

WindowState WindowKeeper::current() const {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  // A normal window is its own best record (not every driver reports every
  // move).
  const bool normal = (flags & kNotNormal) == 0;
  const WindowRect c = normal ? liveContent() : tracker_.content();
  WindowState s;
  s.x = c.x;
  s.y = c.y;
  s.width = c.width;
  s.height = c.height;
  s.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  s.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  s.frame = normal ? currentFrame(window_) : tracker_.frame();
  return s;
}

bool WindowKeeper::save(engine::SettingsStore& store) const { return writeWindowState(store, current()); }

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
