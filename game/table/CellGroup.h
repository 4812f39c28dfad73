#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/card/Poker.h"

namespace engine {
class Node;
}

// One of the table's three rows of cells, whatever its role: the move cells
// (the columns), the help cells (the free cells) or the down cells (the
// foundations). The group holds its cells' cards, bottom card first; the
// container node whose children "1", "2", ... are the cells; each cell's
// saved text; and what its role decides: the card type a card takes in it,
// the card's field that numbers its cell there, and how a cell is written.
//
// Cell numbers are 1-based; a number outside the group names no cell.
class CellGroup {
 public:
  enum class Role { Move, Help, Down };

  CellGroup(Role role, int count);

  // Whether the group's vectors hold cell n, and whether n names one of its
  // cells at all (the help and down cells are there before they are filled).
  bool has(int64_t n) const;
  bool numbers(int64_t n) const;
  Poker* top(int64_t n) const;
  // The card at a 1-based row of cell n, and the card `depth` from its top
  // (1: the top card, the lowest of a run of `depth`); null when none.
  Poker* at(int64_t n, int64_t row) const;
  Poker* fromTop(int64_t n, int64_t depth) const;
  engine::Node* cellNode(int64_t n) const;
  // The cell number a card of this group records.
  uint64_t cellOf(const Poker* card) const { return card->*cardCell; }
  void setCellOf(Poker* card, uint64_t n) const { card->*cardCell = n; }
  // As many empty cells as the group holds, with empty texts.
  void reset();
  // Cell n's saved text rebuilt from its cards.
  void updateText(int64_t n);
  // A cell's saved text: face and suit of each card, bottom card first, and
  // in a column the card type too.
  static std::string textOf(Role role, const std::vector<Poker*>& cards);
  // The cell node numbered n under a container, or null.
  static engine::Node* cellIn(engine::Node* container, int64_t n);

  const Role role;
  const int count;
  const Poker::Card_Type cardType;
  std::vector<std::vector<Poker*>> cells;
  engine::Node* node = nullptr;
  std::vector<std::string> texts;

 private:
  uint64_t Poker::*cardCell;
};
