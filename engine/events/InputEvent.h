#pragma once

#include <string>
#include <variant>

#include "engine/base/Vec2.h"

namespace engine {

// Raw input as a backend delivers it. Points are window pixels, y down; the
// scene manager converts them to design units before dispatch.
enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchInput {
  TouchPhase phase = TouchPhase::Began;
  int id = 0;
  Vec2 pixel;
};

// Mouse wheel: scrolls the list view under the pointer. Amounts are window
// pixels, like the point.
struct ScrollInput {
  Vec2 pixel;
  float dx = 0;
  float dy = 0;  // positive: content moves up (wheel turned towards the user)
};

// A file dropped onto the window (a desktop's drag and drop).
struct FileDropInput {
  std::string path;
};

// Keys by what they are, not by what a game does with them: the named keys,
// a digit (which one: KeyInput::digit), the letters A to Z (named by what
// they print on a US layout, in order, so that A + n is the n-th letter) and
// Character for any other key that types a letter or a sign, so that an
// entry for digits can answer it instead of ignoring it. Every other key is
// Other. What a key means is the game's to say.
enum class KeyCode {
  Back,
  Menu,
  Other,
  Left,
  Right,
  Up,
  Down,
  Enter,
  Space,
  Tab,
  Digit,
  Character,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z
};

constexpr bool isLetterKey(KeyCode key) { return key >= KeyCode::A && key <= KeyCode::Z; }

// The key of a letter, either case; Other for anything else.
constexpr KeyCode letterKey(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
  return KeyCode::Other;
}

// Modifier bits held with a key.
enum KeyModifier : unsigned { KEYMOD_NONE = 0, KEYMOD_SHIFT = 1, KEYMOD_CTRL = 2, KEYMOD_ALT = 4 };

struct KeyInput {
  KeyCode key = KeyCode::Back;
  bool pressed = false;  // false: released (the game acts on release)
  unsigned modifiers = KEYMOD_NONE;
  // Digit: which one, 0 to 9 (the main row and the keypad alike).
  int digit = 0;
  // Back that came from Backspace: a text field erases with it, everything
  // else takes it as the back key.
  bool erase = false;
  bool hasModifier(KeyModifier m) const { return (modifiers & m) != 0; }
};

struct WindowSizeInput {
  int width = 0;  // pixels
  int height = 0;
};

enum class LifecycleKind { EnterBackground, EnterForeground, QuitRequested };

struct LifecycleInput {
  LifecycleKind kind = LifecycleKind::EnterBackground;
};

using InputEvent = std::variant<TouchInput, ScrollInput, KeyInput, WindowSizeInput, LifecycleInput, FileDropInput>;

}  // namespace engine
