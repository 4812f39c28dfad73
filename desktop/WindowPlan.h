#pragma once

// Where the desktop window goes, decided from facts alone: what was stored,
// the screens' usable areas, the window manager's frame and the density.
// Nothing here talks to SDL, so every decision can be checked over a table
// of screens and frames.

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace desktop {

// In SDL window coordinates (pixels on X11).
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const WindowRect&) const = default;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The window manager's decoration around the content: the title bar is the
// top, the rest borders. All zero with no window manager, or full screen.
struct FrameInsets {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  bool none() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
  bool operator==(const FrameInsets&) const = default;
};

// The content rectangle's outer rectangle: the frame included.
WindowRect outerRect(const WindowRect& content, const FrameInsets& frame);

// The window as the player left it: the content's rectangle while neither
// maximised nor full screen, those two states on top, and the frame it had
// then (absent in what older versions stored, which was only the content's
// corner).
struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullScreen = false;
  std::optional<FrameInsets> frame;
  WindowRect content() const { return {x, y, width, height}; }
  bool operator==(const WindowState&) const = default;
};

// The first window's size on a screen of density 1, and the frame assumed
// around a window before its window manager has said what it draws (most
// title bars are 20 to 40 units high).
inline constexpr WindowSize kFirstWindowSize{1280, 720};
inline constexpr FrameInsets kAssumedFrame{40, 4, 4, 4};

// The smallest window at which the table's labels and every page read, at
// density 1 (the table is 1280 units wide in landscape and 720 in portrait:
// below about 0.62 pixels a unit the button captions blur). A landscape
// window narrower than 800 would be drawn too small, however high; a
// portrait one may be much narrower.
inline constexpr WindowSize kLandscapeMinimum{800, 375};
inline constexpr WindowSize kPortraitMinimum{450, 450};

// The readable minimum for a shape (a square counts as portrait, as in the
// game), scaled by the density and never more than `usable` can hold with
// the frame around it (an empty `usable` sets no bound).
WindowSize minimumWindowSize(bool portrait, float scale, const WindowRect& usable, const FrameInsets& frame);

// Moves and, where needed, shrinks `content` (keeping its shape) so that its
// outer rectangle lies inside one screen's usable area: the one it overlaps
// most; one it does not touch at all is centred on the first screen. The
// result is never smaller than `minimum` where the screen can hold that.
// No screens: `content` unchanged.
WindowRect fitOnScreens(const WindowRect& content, const FrameInsets& frame, const std::vector<WindowRect>& screens,
                        WindowSize minimum);
// The screen `content`'s outer rectangle overlaps most (the first when it
// touches none); an empty rectangle without screens.
WindowRect screenOf(const WindowRect& content, const FrameInsets& frame, const std::vector<WindowRect>& screens);

// The window of this start, before it is shown.
struct StartPlan {
  // Where its content should end up.
  WindowRect content;
  // The position to ask for while the frame is not yet known. A window
  // manager puts the frame's corner where a new window asks to be; without
  // one the content goes there.
  int requestX = 0;
  int requestY = 0;
  // The content's corner is the one the player left; once the real frame is
  // known the content is put back there if it landed elsewhere.
  bool exactPlace = false;
  bool maximized = false;
  bool fullScreen = false;
};
// `scale` is the screen's density (1 on an ordinary screen): it sizes the
// first window and the minimum. A stored size is kept as it is where it fits.
StartPlan planStart(const std::optional<WindowState>& stored, const std::vector<WindowRect>& screens, float scale);

// Once the window is shown and its frame known: the content rectangle it must
// be given (nothing when it is right), so that the frame is inside a screen
// and an exactly placed window sits where the plan put it.
std::optional<WindowRect> planSettle(const StartPlan& plan, const WindowRect& actual, const FrameInsets& frame,
                                     const std::vector<WindowRect>& screens, float scale);

// The screen's density from what the desktop says: GDK_SCALE, then
// QT_SCALE_FACTOR (each when set to a usable number), then Xft.dpi over 96;
// 1 when none says anything. Never below 1 or above 4.
float densityScale(std::optional<float> xftDpi, const char* gdkScale, const char* qtScaleFactor);
// The value of "Xft.dpi" in an X resource database's text (the
// RESOURCE_MANAGER property: one "name:\tvalue" a line).
std::optional<float> parseXftDpi(std::string_view resources);

// The frame a window returns to when it leaves maximised or full screen. A
// window manager reports the new size and the new state in either order, so
// what it showed just before turning maximised may already be the maximised
// frame: whatever it showed in the last moments before is forgotten.
class NormalFrameTracker {
 public:
  static constexpr unsigned kSettleMs = 250;

  void reset(const WindowRect& content, const FrameInsets& frame);
  // The window showed this while neither maximised, full screen nor
  // minimised, at time `ms` (SDL's event time).
  void sawNormal(unsigned ms, const WindowRect& content, const FrameInsets& frame);
  // It turned maximised or full screen at `ms`.
  void sawMaximized(unsigned ms);
  const WindowRect& content() const;
  const FrameInsets& frame() const;

 private:
  struct Seen {
    unsigned ms = 0;
    WindowRect content;
    FrameInsets frame;
  };
  Seen settled_;
  std::deque<Seen> recent_;
};

}  // namespace desktop
