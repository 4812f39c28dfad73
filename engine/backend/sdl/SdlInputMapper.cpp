#include "engine/backend/sdl/SdlInputMapper.h"

#include <SDL.h>

#include <cmath>

namespace engine {

// At a ratio of 2, window position (100, 50) becomes pixel (200, 100).
Vec2 SdlInputMapper::toPixels(int x, int y) const {
  return {static_cast<float>(x) * pixelRatio_, static_cast<float>(y) * pixelRatio_};
}

bool SdlInputMapper::inside(int x, int y) const { return x >= 0 && y >= 0 && x < windowWidth_ && y < windowHeight_; }

// The caller reads wasBackground before it changes a flag. Since both flags count, hiding a window
// that is already minimized adds nothing here.
void SdlInputMapper::updateBackground(bool wasBackground, std::vector<InputEvent>& out) const {
  const bool now = isInBackground();
  if (now == wasBackground) return;
  out.push_back(LifecycleInput{now ? LifecycleKind::EnterBackground : LifecycleKind::EnterForeground});
}

// Each SDL mask covers the left and the right key. Lock keys such as Caps Lock are left out, so
// they cannot upset a comparison of modifiers.
unsigned SdlInputMapper::modifiersOf(unsigned sdlMod) {
  unsigned m = KEYMOD_NONE;
  if ((sdlMod & KMOD_SHIFT) != 0) m |= KEYMOD_SHIFT;
  if ((sdlMod & KMOD_CTRL) != 0) m |= KEYMOD_CTRL;
  if ((sdlMod & KMOD_ALT) != 0) m |= KEYMOD_ALT;
  return m;
}

KeyCode SdlInputMapper::keyCodeOf(int sdlKey) {
  switch (sdlKey) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return KeyCode::Back;
    case SDLK_MENU:
    case SDLK_APPLICATION:
      return KeyCode::Menu;
    case SDLK_LEFT:
      return KeyCode::Left;
    case SDLK_RIGHT:
      return KeyCode::Right;
    case SDLK_UP:
      return KeyCode::Up;
    case SDLK_DOWN:
      return KeyCode::Down;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return KeyCode::Enter;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_TAB:
      return KeyCode::Tab;
    default:
      if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return letterKey(static_cast<char>(sdlKey));
      // The layout's own character: a letter or a sign (digits are told
      // apart by the caller); keys without one (F1, Shift) carry the
      // scancode bit.
      if ((sdlKey > SDLK_SPACE && sdlKey < SDLK_DELETE) || (sdlKey >= 0xA0 && (sdlKey & SDLK_SCANCODE_MASK) == 0)) {
        return KeyCode::Character;
      }
      return KeyCode::Other;
  }
}

// Matches the release as well as the press, so translate() can withhold both from the game.
bool SdlInputMapper::isFullScreenKey(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const SDL_Keycode k = e.key.keysym.sym;
  const bool enter = k == SDLK_RETURN || k == SDLK_RETURN2 || k == SDLK_KP_ENTER;
  return k == SDLK_F11 || (enter && (e.key.keysym.mod & KMOD_ALT) != 0);
}

// Repeats are refused, so holding F11 down switches once and does not flicker between modes.
bool SdlInputMapper::isFullScreenToggle(const SDL_Event& e) {
  return e.type == SDL_KEYDOWN && e.key.repeat == 0 && isFullScreenKey(e);
}

bool SdlInputMapper::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || touching_) return false;
      touching_ = true;
      lastPointer_ = toPixels(e.button.x, e.button.y);
      out.push_back(TouchInput{TouchPhase::Began, 0, lastPointer_});
      return false;
    case SDL_MOUSEMOTION:
      lastPointer_ = toPixels(e.motion.x, e.motion.y);
      // A motion that arrives after the button was released elsewhere (the
      // up event lost to another window) must not revive the drag.
      if (touching_ && (e.motion.state & SDL_BUTTON_LMASK) != 0) {
        out.push_back(TouchInput{TouchPhase::Moved, 0, lastPointer_});
      }
      return false;
    case SDL_MOUSEBUTTONUP: {
      // A release whose touch was already cancelled, by focus loss for example, finds touching_
      // false and adds no second ending.
      if (e.button.button != SDL_BUTTON_LEFT || !touching_) return false;
      touching_ = false;
      lastPointer_ = toPixels(e.button.x, e.button.y);
      // SDL captures the mouse during a drag, so a release outside the
      // window still arrives, with coordinates outside it.
      const TouchPhase phase = inside(e.button.x, e.button.y) ? TouchPhase::Ended : TouchPhase::Cancelled;
      out.push_back(TouchInput{phase, 0, lastPointer_});
      return false;
    }
    case SDL_MOUSEWHEEL: {
      float dx = e.wheel.preciseX;
      float dy = e.wheel.preciseY;
      // The whole-notch counts stand in when the precise values are both zero.
      if (dx == 0 && dy == 0) {
        dx = static_cast<float>(e.wheel.x);
        dy = static_cast<float>(e.wheel.y);
      }
      // A flipped wheel reports both axes with the opposite sign; negating them restores the one
      // sense the code below relies on.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      if (dx == 0 && dy == 0) return false;
      // With the step of 40, one notch away from the user (y = 1) gives a vertical scroll of -40,
      // and one towards the user gives +40.
      const Vec2 at = toPixels(e.wheel.mouseX, e.wheel.mouseY);
      // SDL's y is positive when the wheel turns away from the user, its x
      // when it tilts right, which shows what lies further right: the
      // content moves left.
      out.push_back(ScrollInput{at, -dx * kWheelStep, -dy * kWheelStep});
      return false;
    }
    case SDL_DROPFILE:
      if (e.drop.file != nullptr && *e.drop.file != '\0') out.push_back(FileDropInput{e.drop.file});
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool pressed = e.type == SDL_KEYDOWN;
      if (pressed && e.key.repeat != 0) return false;
      const SDL_Keycode k = e.key.keysym.sym;
      const unsigned mods = modifiersOf(e.key.keysym.mod);
      // The window's own key: the backend acts on it, the game never sees it.
      if (isFullScreenKey(e)) return false;
      // Ctrl+Q quits like the window's close button; the game is saved
      // after every move, so there is nothing to ask.
      if (k == SDLK_q && (mods & KEYMOD_CTRL) != 0) {
        if (pressed) out.push_back(LifecycleInput{LifecycleKind::QuitRequested});
        return false;
      }
      KeyInput input{keyCodeOf(k), pressed, mods};
      // SDL's codes for the main-row digits are consecutive, so the distance from SDLK_0 is the
      // digit itself.
      if (k >= SDLK_0 && k <= SDLK_9) {
        input.key = KeyCode::Digit;
        input.digit = static_cast<int>(k - SDLK_0);
      } else if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        input.key = KeyCode::Digit;
        // The keypad codes start at 1: SDLK_KP_1 gives 0 + 1, SDLK_KP_9 gives 8 + 1.
        input.digit = static_cast<int>(k - SDLK_KP_1) + 1;
      } else if (k == SDLK_KP_0) {
        // Keypad zero follows nine in SDL's numbering, so the range above misses it.
        input.key = KeyCode::Digit;
      }
      // Backspace and Escape both arrive as Back; this flag tells them apart.
      input.erase = k == SDLK_BACKSPACE;
      if (input.key != KeyCode::Other) out.push_back(input);
      return false;
    }
    case SDL_QUIT:
      out.push_back(LifecycleInput{LifecycleKind::QuitRequested});
      return false;
    case SDL_WINDOWEVENT: {
      const bool wasBackground = isInBackground();
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // An unchanged size adds no input but still asks for a redraw.
          if (e.window.data1 == windowWidth_ && e.window.data2 == windowHeight_) return true;
          windowWidth_ = e.window.data1;
          windowHeight_ = e.window.data2;
          // Rounded to the nearest pixel, not cut off: 333 at a ratio of 1.5 is 499.5 and is
          // reported as 500.
          const Vec2 px = toPixels(windowWidth_, windowHeight_);
          out.push_back(WindowSizeInput{static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y))});
          return true;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          return true;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          // The touch is cancelled ahead of the background report, so the receiver sees the drag
          // end first. Window events carry no position, hence lastPointer_.
          if (touching_) {
            touching_ = false;
            out.push_back(TouchInput{TouchPhase::Cancelled, 0, lastPointer_});
          }
          updateBackground(wasBackground, out);
          return false;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          // Maximizing clears the flag too, because a minimized window may come back straight to
          // that state.
          minimized_ = false;
          updateBackground(wasBackground, out);
          return true;
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          if (touching_) {
            touching_ = false;
            out.push_back(TouchInput{TouchPhase::Cancelled, 0, lastPointer_});
          }
          updateBackground(wasBackground, out);
          return false;
        case SDL_WINDOWEVENT_SHOWN:
          // Leaves minimized_ alone: a window shown while still minimized stays in the background.
          hidden_ = false;
          updateBackground(wasBackground, out);
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A drag cannot go on without the pointer; the game itself goes on.
          if (touching_) {
            // Neither flag changes here, so losing the focus sends no lifecycle event.
            touching_ = false;
            out.push_back(TouchInput{TouchPhase::Cancelled, 0, lastPointer_});
          }
          return false;
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

}  // namespace engine
