#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Rect.h"

// The table as a host shows it (the automation state, the browser's hook):
// its counters, its texts and where every cell and card lies on screen, in
// world space, read in one go.
struct TableView {
  struct Card {
    int32_t face = 0;
    int32_t suit = 0;
    int type = 0;
    engine::Rect box;
  };
  struct Cell {
    // None when the layout has no node for the cell.
    std::optional<engine::Rect> box;
    std::vector<Card> cards;  // bottom card first
  };

  int gameState = 0;
  bool busy = false;
  uint64_t score = 0;
  uint64_t steps = 0;
  uint64_t time = 0;
  int combo = 0;
  std::string undo;
  std::string redo;
  // The classic number of the deal on the table, 0 for a shuffled one.
  int32_t deal = 0;
  // The solver's answer: none while it searches, when it has none, or when
  // it is switched off.
  std::optional<bool> solvable;
  bool solving = false;
  // The status bar's texts as shown; the deal's is empty for a shuffled deal.
  std::string scoreLabel;
  std::string timeLabel;
  std::string stepLabel;
  std::string dealLabel;
  // The status bar and the menu bar with their pictures (the app wall left
  // out), when they are there.
  std::optional<engine::Rect> headBar;
  std::optional<engine::Rect> menuBar;
  std::vector<Cell> move;
  std::vector<Cell> help;
  std::vector<Cell> down;
};
