#pragma once

#include "engine/events/InputEvent.h"

// What the table's keyboard shortcuts ask of it. Keys reach the table as the
// engine's plain keys; this one table says which key gives which command.
enum class TableCommand { None, NewGame, Replay, Undo, Redo, Hint, ChooseDeal, SolveFromHere };

// The command a key gives, whatever the table's state (an open dialog, a
// solve in progress); None when the key is no shortcut.
TableCommand commandForKey(const engine::KeyInput& key);
