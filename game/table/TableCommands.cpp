#include "game/table/TableCommands.h"

#include <iterator>

namespace {

using engine::KeyCode;

constexpr unsigned kShift = engine::KEYMOD_SHIFT;
constexpr unsigned kCtrl = engine::KEYMOD_CTRL;
constexpr unsigned kAlt = engine::KEYMOD_ALT;
constexpr unsigned kAnyOther = ~0u;

struct Shortcut {
  KeyCode key;
  unsigned held;     // modifiers that must be held
  unsigned notHeld;  // modifiers that must not be; the rest may be either
  TableCommand command;
};

// First match wins. A shortcut is Ctrl with a letter, Shift allowed where
// the letter alone says enough, Alt never (the desktop's own keys use it).
constexpr Shortcut kShortcuts[] = {
    {KeyCode::N, kCtrl, kAlt, TableCommand::NewGame},
    {KeyCode::R, kCtrl, kAlt, TableCommand::Replay},
    // Ctrl+Y and Ctrl+Shift+Z are redo, as in the desktop's other programs.
    {KeyCode::Z, kCtrl | kShift, kAlt, TableCommand::Redo},
    {KeyCode::Z, kCtrl, kAlt | kShift, TableCommand::Undo},
    {KeyCode::Y, kCtrl, kAlt, TableCommand::Redo},
    // The hint key is the letter alone.
    {KeyCode::H, 0, kAnyOther, TableCommand::Hint},
    {KeyCode::G, kCtrl, kAlt | kShift, TableCommand::ChooseDeal},
    {KeyCode::S, kCtrl | kShift, kAlt, TableCommand::SolveFromHere},
};

}  // namespace

TableCommand commandForKey(const engine::KeyInput& key) {
  for (const Shortcut& s : kShortcuts) {
    if (key.key == s.key && (key.modifiers & s.held) == s.held && (key.modifiers & s.notHeld) == 0) return s.command;
  }
  return TableCommand::None;
}
