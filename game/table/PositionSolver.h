#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "game/table/CardRules.h"

// Whether a FreeCell position can still be won, and how: Freecell Solver's
// library searched with single-card moves only, each of them legal under
// the table's own run limit whatever that limit is. Pure: no table, no
// engine; safe on any thread (one search per call, nothing shared).
namespace solver {

using cardrules::Card;

// A position as the table holds it. Cell numbers are the table's, 1-based;
// an empty free cell holds a card with face 0.
struct Position {
  std::array<std::vector<Card>, 8> columns;  // bottom card first
  std::array<Card, 4> freeCells{};
  std::array<cardrules::Face, 4> foundations{};  // top face of down cells 1 to 4, 0 when empty
  bool operator==(const Position& other) const;
};

enum class Verdict { Winnable, NotWinnable, Unknown, Cancelled };

enum class Place { Column, FreeCell, Foundation };

// One single-card move: `card` from cell `from` of its kind to cell `to`.
struct Move {
  Card card;
  Place fromKind = Place::Column;
  int from = 0;
  Place toKind = Place::Column;
  int to = 0;
};

struct Budget {
  int64_t iterations = 1'000'000;
  double seconds = 2.0;
};

struct Result {
  Verdict verdict = Verdict::Unknown;
  // For a winnable position: the moves that win it, in order.
  std::vector<Move> moves;
  int64_t iterations = 0;
  double seconds = 0;
};

// Searches `position` within the budget; `cancel` (may be null) is looked
// at every few thousand iterations and stops the search as Cancelled.
Result solve(const Position& position, const Budget& budget, const std::atomic<bool>* cancel = nullptr);

// The position in the solver's board notation.
std::string boardText(const Position& position);

// Plays one move on a position; false (position unchanged) when the move
// breaks the rules or names a card that is not on top there.
bool apply(Position& position, const Move& move);

// May `card` go up now without ever being missed: it fits its down cell
// and no card still in play could want it as a parent.
bool safeToCollect(const Position& position, const Card& card);

// Every card on the foundations.
bool isWon(const Position& position);

}  // namespace solver
