/*
 * Gives three kinds of card row one set of lookups and one text format, so callers need not branch
 * on the kind. The role picks a card type and a pointer to the card field holding its cell number,
 * both fixed at construction. Lookups turn 1-based numbers into vector indexes after a range check
 * and answer null outside it. The cell vectors start empty, so reset must run before cards can be
 * stored or found.
 */
#include "game/table/CellGroup.h"

#include "engine/scene/Node.h"
#include "game/table/CellNumbers.h"

namespace {

Poker::Card_Type typeOf(CellGroup::Role role) {
  switch (role) {
    case CellGroup::Role::Move:
      return Poker::IN_MOVE_CELL;
    case CellGroup::Role::Help:
      return Poker::IN_HELP_CELL;
    case CellGroup::Role::Down:
      return Poker::IN_DOWN_CELL;
  }
  return Poker::IN_MOVE_CELL;
}

uint64_t Poker::*numberOf(CellGroup::Role role) {
  switch (role) {
    case CellGroup::Role::Move:
      return &Poker::moveCell;
    case CellGroup::Role::Help:
      return &Poker::helpCell;
    case CellGroup::Role::Down:
      return &Poker::downCell;
  }
  return &Poker::moveCell;
}

}  // namespace

CellGroup::CellGroup(Role r, int n) : role(r), count(n), cardType(typeOf(r)), cardCell(numberOf(r)) {}

bool CellGroup::has(int64_t n) const { return cells::inRange(n, cells.size()); }

// Tests against the fixed count, so it can be true before reset, while has is still false.
bool CellGroup::numbers(int64_t n) const { return cells::inRange(n, static_cast<size_t>(count)); }

Poker* CellGroup::top(int64_t n) const {
  if (!has(n)) return nullptr;
  const auto& cards = cells[static_cast<size_t>(n - 1)];
  return cards.empty() ? nullptr : cards.back();
}

Poker* CellGroup::at(int64_t n, int64_t row) const {
  if (!has(n)) return nullptr;
  const auto& cards = cells[static_cast<size_t>(n - 1)];
  return cells::inRange(row, cards.size()) ? cards[static_cast<size_t>(row - 1)] : nullptr;
}

Poker* CellGroup::fromTop(int64_t n, int64_t depth) const {
  if (!has(n)) return nullptr;
  const auto& cards = cells[static_cast<size_t>(n - 1)];
  // With five cards, depth 1 reads index 4 and depth 5 reads index 0.
  return cells::inRange(depth, cards.size()) ? cards[cards.size() - static_cast<size_t>(depth)] : nullptr;
}

engine::Node* CellGroup::cellIn(engine::Node* container, int64_t n) {
  return container != nullptr ? container->getChildByName(std::to_string(n)) : nullptr;
}

engine::Node* CellGroup::cellNode(int64_t n) const { return cellIn(node, n); }

void CellGroup::reset() {
  // Only the pointers are dropped; the cards themselves are not deleted.
  cells.assign(static_cast<size_t>(count), {});
  texts.assign(static_cast<size_t>(count), "");
}

std::string CellGroup::textOf(Role role, const std::vector<Poker*>& cards) {
  std::string text;
  for (const Poker* card : cards) {
    std::string entry = std::to_string(card->face) + "," + std::to_string(card->suit);
    if (role == Role::Move) entry += "," + std::to_string(static_cast<int32_t>(card->cardType));
    // Two cards outside a column, faces 3 and 2 with suits 1 and 4, give "3,1|2,4".
    text += text.empty() ? entry : "|" + entry;
  }
  return text;
}

void CellGroup::updateText(int64_t n) {
  // The two vectors are public and sized separately, so both are checked.
  if (!has(n) || !cells::inRange(n, texts.size())) return;
  texts[static_cast<size_t>(n - 1)] = textOf(role, cells[static_cast<size_t>(n - 1)]);
}
