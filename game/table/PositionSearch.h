#pragma once

#include <atomic>
#include <cstdint>

#include "game/table/PositionSolver.h"

// Our own depth-first search of a FreeCell position, for what the library
// cannot answer: the game as the table plays it when every move is followed
// by its automatic collection (a rule the library does not know), and a
// verdict of "cannot be won" proved within a small memory budget. Pure: no
// table, no engine; one search per call, nothing shared.
namespace solver {

// The processor time the calling thread has used, in seconds: what a
// search's time budget counts, so that a busy machine changes no answer.
double workSeconds();

struct SearchLimits {
  // Positions looked at, and the processor time allowed (workSeconds).
  int64_t positions = 1'000'000;
  double seconds = 2.0;
  // The memory a search holds never grows past this many bytes; a search
  // that would need more ends as Unknown.
  size_t memoryBytes = 32u << 20;
  // Positions looked at by the first searches, best first, which find short
  // wins; what is left goes to a depth-first search, which needs a third of
  // the memory a position and proves a position lost.
  int64_t bestFirst = 700'000;
  // Single cards only, no run in one flight: the moves solve-from-here
  // plays when it can. A search without them proves no loss under the
  // table's collection.
  bool singleCards = false;
};

// Searches `position` under `collection`'s rule. With Collection::Automatic
// the moves are every move the table lets the player make (single cards,
// and runs within the table's run limit, which are not the same as their
// cards one by one when the table collects between them), each followed by
// the table's collection; the answer's moves are the player's only. With
// Collection::Optional the moves are single cards, foundation moves
// included, and only cards no other card could need go up by themselves
// (which never loses a win); every one of them is in the answer's moves.
// Winnable comes with its moves; NotWinnable means every position reachable
// was looked at.
Result search(const Position& position, Collection collection, const SearchLimits& limits,
              const std::atomic<bool>* cancel = nullptr);

}  // namespace solver
