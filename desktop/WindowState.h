#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/WindowPlan.h"
#include "desktop/WindowShape.h"

struct SDL_Window;
union SDL_Event;

namespace engine {
class SdlBackend;
class SettingsStore;
}  // namespace engine

namespace desktop {

// Settings-store keys of the remembered window (integers in SDL window
// coordinates, and two bools; see the table in docs/settings-store.md).
inline constexpr const char* kWindowXKey = "window_x";
inline constexpr const char* kWindowYKey = "window_y";
inline constexpr const char* kWindowWidthKey = "window_width";
inline constexpr const char* kWindowHeightKey = "window_height";
inline constexpr const char* kWindowMaximizedKey = "window_maximized";
inline constexpr const char* kWindowFullScreenKey = "window_fullscreen";
inline constexpr const char* kWindowFrameTopKey = "window_frame_top";
inline constexpr const char* kWindowFrameLeftKey = "window_frame_left";
inline constexpr const char* kWindowFrameBottomKey = "window_frame_bottom";
inline constexpr const char* kWindowFrameRightKey = "window_frame_right";

// False when no usable size was stored (nothing to restore). A frame that is
// missing (an older store) or not believable leaves `frame` empty.
bool readWindowState(const engine::SettingsStore& store, WindowState& out);
// One transaction, so a half-written state never comes back.
bool writeWindowState(engine::SettingsStore& store, const WindowState& state);

// The usable areas of SDL's displays (a display's whole bounds where it does
// not say), first display first.
std::vector<WindowRect> currentScreens();
// The window manager's frame around `window` as SDL knows it: all zero until
// the window manager has said, and always without one.
FrameInsets currentFrame(SDL_Window* window);
// The density to size windows by: 1 unless window coordinates are the
// screen's pixels (X11) and the desktop says otherwise (see densityScale).
float currentDensityScale(SDL_Window* window);

// Turns a shown window to an orientation's shape (planTurn) with nothing
// remembered; for windows the program does not keep. False when it stays.
bool turnWindow(SDL_Window* window, int orientation);

// Places the backend's window at start (made hidden, see
// SdlBackendConfig::hidden), keeps track of its normal frame while the
// program runs (SDL reports a maximised or full-screen window's size, not the
// size it returns to), keeps its minimum readable for its shape, turns it for
// the orientation lock and writes it at the end.
class WindowKeeper {
 public:
  explicit WindowKeeper(engine::SdlBackend& backend);
  ~WindowKeeper();
  WindowKeeper(const WindowKeeper&) = delete;
  WindowKeeper& operator=(const WindowKeeper&) = delete;

  // Sizes and places the window as planStart says for what `store` holds
  // and the screens of this run, then shows it. False when nothing was
  // stored (the first window is then sized for the screen's density).
  bool open(const engine::SettingsStore& store);
  bool save(engine::SettingsStore& store) const;
  WindowState current() const;
  // The host's orientation lock: 1 landscape, 2 portrait, 3 leaves the shape
  // to the player. A maximised or full-screen window is first put back.
  void turn(int orientation);
  // Each window event of the run; the backend's window-event listener feeds it.
  void observe(const SDL_Event& e);

 private:
  WindowRect liveContent() const;
  bool isNormal() const;
  void keepMinimumFor(const WindowRect& content, const FrameInsets& frame);
  void place(const WindowRect& content);

  engine::SdlBackend& backend_;
  SDL_Window* window_;
  float scale_ = 1.0f;
  StartPlan plan_;
  // The frame the window had when it was stored (none from older stores):
  // expected around it until SDL knows the real one.
  std::optional<FrameInsets> storedFrame_;
  bool settled_ = false;
  std::optional<bool> minimumPortrait_;
  // A turn asked for while maximised or full screen, done once the window
  // is back in its normal frame (the window manager answers later).
  struct PendingTurn {
    int orientation = 3;
    WindowSize back;  // the normal size it is to come back at
  };
  std::optional<PendingTurn> pendingTurn_;
  NormalFrameTracker tracker_;
  // The last turn away from landscape ([0]) and from portrait ([1]).
  std::optional<TurnMemory> turns_[2];
};

// The game's icon on the window (a PNG); false plus one log line when the
// picture cannot be read.
bool setWindowIcon(SDL_Window* window, const std::string& pngPath);
inline constexpr const char* kWindowIconFile = "freecell_icon.png";
// The menu entry's id, which the window's class repeats.
inline constexpr const char* kAppId = "org.freecell.FreeCell";

}  // namespace desktop
