#pragma once

#include <string>
#include <vector>

#include "engine/base/Rect.h"

struct SDL_Window;
union SDL_Event;

namespace engine {
class SettingsStore;
}

namespace desktop {

// Settings-store keys of the remembered window (integers in SDL window
// coordinates, and two bools).
inline constexpr const char* kWindowXKey = "window_x";
inline constexpr const char* kWindowYKey = "window_y";
inline constexpr const char* kWindowWidthKey = "window_width";
inline constexpr const char* kWindowHeightKey = "window_height";
inline constexpr const char* kWindowMaximizedKey = "window_maximized";
inline constexpr const char* kWindowFullScreenKey = "window_fullscreen";

// The window as the player left it: the frame it has when neither maximised
// nor full screen, and those two states on top.
struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullScreen = false;
  bool operator==(const WindowState&) const = default;
};

// False when no usable size was stored (nothing to restore).
bool readWindowState(const engine::SettingsStore& store, WindowState& out);
// One transaction, so a half-written state never comes back.
bool writeWindowState(engine::SettingsStore& store, const WindowState& state);

// What of a stored state the screens of this run can take (usable areas in
// window coordinates): the size when it fits some screen, the place when the
// whole frame lies on one. A screen that went away, or a smaller one, must
// not leave the window out of reach or larger than the desk.
struct RestorePlan {
  bool size = false;
  bool position = false;
};
RestorePlan planRestore(const WindowState& state, const std::vector<engine::Rect>& screens);

// Keeps track of one SDL window's normal frame while the program runs (SDL
// reports a maximised or full-screen window's size, not the size it returns
// to), puts a stored state back on it at start and writes it at the end.
class WindowKeeper {
 public:
  explicit WindowKeeper(SDL_Window* window);
  ~WindowKeeper();
  WindowKeeper(const WindowKeeper&) = delete;
  WindowKeeper& operator=(const WindowKeeper&) = delete;

  // Puts back what fits the current screens; false when nothing was stored
  // or nothing of it fits.
  bool restore(const engine::SettingsStore& store);
  bool save(engine::SettingsStore& store) const;
  WindowState current() const;
  // Each window event of the run; SDL's event watch feeds it.
  void observe(const SDL_Event& e);

 private:
  void recordFrame();

  SDL_Window* window_;
  WindowState normal_;
  // The frame before the latest change: a window manager may report the
  // maximised size just before it reports the maximising itself.
  WindowState previous_;
};

// The game's icon on the window (a PNG); false plus one log line when the
// picture cannot be read.
bool setWindowIcon(SDL_Window* window, const std::string& pngPath);
inline constexpr const char* kWindowIconFile = "freecell_icon.png";
// The menu entry's id, which the window's class repeats.
inline constexpr const char* kAppId = "org.freecell.FreeCell";

}  // namespace desktop
