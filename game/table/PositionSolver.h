#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "game/card/CardRules.h"

// Whether a FreeCell position can still be won, and how. Freecell Solver's
// library answers most positions at once with its sequence moves, whose
// cards our single-card moves can always carry one by one through the free
// cells and empty columns; our own search (PositionSearch.h) answers what the
// library cannot: a position it does not solve, and the game as the table
// plays it with automatic collection. Pure: no table, no engine; safe on any
// thread (one search per call, nothing shared).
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

// How cards reach the foundations: only by the player's moves (a card on a
// foundation stays there, the standard rules), or also by the table itself,
// which after every move sends up every card that fits, one after another
// (the "auto_compelete_switch" on).
enum class Collection { Optional, Automatic };

enum class Place { Column, FreeCell, Foundation };

// One move: `card` from cell `from` of its kind to cell `to`; with `count`
// above 1, a run of that many cards between columns, `card` its lowest.
struct Move {
  Card card;
  Place fromKind = Place::Column;
  int from = 0;
  Place toKind = Place::Column;
  int to = 0;
  int count = 1;
};

struct Budget {
  int64_t iterations = 1'000'000;  // the library's
  double seconds = 2.0;            // of the searching thread's processor time
  int64_t positions = 3'000'000;   // our own search's
  size_t memoryBytes = 32u << 20;  // the most our own search holds
  int64_t bestFirst = 700'000;     // our own search's positions best first, before depth first
  // Under the table's collection, a win whose moves are all single cards is
  // looked for too when the first one found needs a run in one flight
  // (solve-from-here plays single cards where it can).
  bool singleCards = false;
};

struct Result {
  Verdict verdict = Verdict::Unknown;
  // For a winnable position: the moves that win it, in order, single cards
  // wherever a run's cards one by one keep the game winnable. Under
  // Collection::Automatic they are the player's moves only: the table's
  // collection after each is not among them.
  std::vector<Move> moves;
  int64_t iterations = 0;
  double seconds = 0;
};

// Searches `position` within the budget under `collection`'s rule; `cancel`
// (may be null) is looked at every few thousand iterations and stops the
// search as Cancelled.
Result solve(const Position& position, const Budget& budget, const std::atomic<bool>* cancel = nullptr,
             Collection collection = Collection::Optional);

// The position in the solver's board notation.
std::string boardText(const Position& position);

// Plays one move on a position; false (position unchanged) when the move
// breaks the rules (a run longer than the table's run limit among them) or
// names a card that is not there.
bool apply(Position& position, const Move& move);

// The table's automatic collection to its end: every card that fits goes
// up, columns before free cells, lower numbers first, until none fits.
// Each card sent up is added to `collected` when given.
void collectAll(Position& position, std::vector<Move>* collected = nullptr);

// The one move the table allows from `before` that, followed by the
// collection `collection` makes, leads to `after`, and the cards that
// collection sent up; false when no single move does.
bool explain(const Position& before, const Position& after, Collection collection, Move& move,
             std::vector<Move>& collected);

// Every card on the foundations.
bool isWon(const Position& position);

}  // namespace solver
