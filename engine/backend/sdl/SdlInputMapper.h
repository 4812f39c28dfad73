#pragma once

#include <vector>

#include "engine/events/InputEvent.h"

union SDL_Event;

namespace engine {

// Turns SDL events into the engine's input, keeping the little state that
// needs: whether the left button is down (a drag), the window's size (a
// release outside it cancels the touch), whether the app is in the
// background, and the window-to-pixel ratio of high-density displays.
//
// - Left button down / motion while held / up: touch began / moved / ended
//   (cancelled when released outside the window or when focus is lost
//   mid-drag). Other buttons are ignored.
// - Wheel: a scroll at the pointer, kWheelStep pixels per notch; dy > 0 when
//   the wheel turns towards the user (content moves up), dx < 0 when it
//   tilts right (content moves left).
// - A file dropped on the window: its path (the event's owner frees SDL's
//   copy of it).
// - Escape, Backspace and the Android back key: the back key; Menu: menu;
//   the arrows, Enter, Space, Tab, the letters N, R, Z, H, G, S and the
//   digits (main row and keypad) as themselves, with Shift, Ctrl and Alt as
//   modifier bits. Auto-repeated presses are
//   dropped, and so are F11 and Alt+Enter (the window's full-screen key,
//   isFullScreenToggle).
// - SDL_QUIT (the window's close button, or SIGINT/SIGTERM) and Ctrl+Q
//   pressed: the host's exit request. The game decides what happens.
// - Minimise or focus loss: background; restore or focus gain: foreground,
//   each reported once per change.
// - Size changes: window-size input in pixels.
class SdlInputMapper {
 public:
  static constexpr float kWheelStep = 40.0f;

  // Appends what `e` means to `out`; returns true when `e` asks for the
  // window to be drawn again (exposed, resized, restored).
  bool translate(const SDL_Event& e, std::vector<InputEvent>& out);

  // The press that switches full screen on or off: F11 or Alt+Enter.
  static bool isFullScreenToggle(const SDL_Event& e);
  static KeyCode keyCodeOf(int sdlKey);
  static unsigned modifiersOf(unsigned sdlMod);

  // Window size in SDL window coordinates, and drawable pixels per window
  // coordinate (1 except on high-density displays).
  void setWindowSize(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
  }
  void setPixelRatio(float ratio) { pixelRatio_ = ratio; }
  bool isTouching() const { return touching_; }
  // Only a window out of sight is in the background: one left behind another
  // window is still on screen, so it keeps drawing (and repaints when
  // uncovered) while another program has the focus.
  bool isInBackground() const { return minimized_ || hidden_; }

 private:
  static bool isFullScreenKey(const SDL_Event& e);
  Vec2 toPixels(int x, int y) const;
  bool inside(int x, int y) const;
  void updateBackground(bool wasBackground, std::vector<InputEvent>& out) const;

  int windowWidth_ = 0;
  int windowHeight_ = 0;
  float pixelRatio_ = 1.0f;
  bool touching_ = false;
  bool minimized_ = false;
  bool hidden_ = false;
  Vec2 lastPointer_;
};

}  // namespace engine
