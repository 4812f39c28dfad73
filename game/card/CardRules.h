#pragma once

#include <cstdint>

// The FreeCell rulebook on plain card values: no table, no node, no engine.
// The table's predicates ask these about the cards they look at; anything
// that is not a card (a face outside 1-13, a suit outside 1-4) fits nowhere.
namespace cardrules {

// Rank 1 (Ace) to 13 (King); suit 1 to 4.
using Face = int32_t;
using Suit = int32_t;

struct Card {
  Face face = 0;
  Suit suit = 0;
  bool operator==(const Card&) const = default;
};

constexpr Face ACE = 1;
constexpr Face KING = 13;
constexpr int FACE_COUNT = 13;
constexpr int SUIT_COUNT = 4;
constexpr int DECK_SIZE = FACE_COUNT * SUIT_COUNT;
// The board: eight columns, four free cells, a foundation for each suit.
constexpr int COLUMNS = 8;
constexpr int FREE_CELLS = 4;
constexpr int FOUNDATIONS = SUIT_COUNT;

constexpr bool isSuit(Suit suit) { return suit >= 1 && suit <= SUIT_COUNT; }
constexpr bool isCard(Card card) { return card.face >= ACE && card.face <= KING && isSuit(card.suit); }

// Suits 1 and 3 are black, 2 and 4 red.
constexpr bool isBlack(Suit suit) { return suit == 1 || suit == 3; }
constexpr bool isRed(Suit suit) { return suit == 2 || suit == 4; }
constexpr bool differentColours(Suit a, Suit b) { return (isBlack(a) && isRed(b)) || (isRed(a) && isBlack(b)); }

// Widened, so no saved value, however large, overflows.
constexpr bool oneRankBelow(Face face, Face above) { return int64_t{face} + 1 == int64_t{above}; }

// May `card` lie on `on` in a column: one rank lower, the other colour.
constexpr bool stacksOn(Card card, Card on) {
  return oneRankBelow(card.face, on.face) && differentColours(card.suit, on.suit);
}

// Suit s goes to down cell 5 - s (down cell 1 takes suit 4); 0 for no suit.
constexpr int downCellOf(Suit suit) { return isSuit(suit) ? SUIT_COUNT + 1 - suit : 0; }
// The suit down cell `down` takes; 0 for no down cell.
constexpr Suit suitOfDownCell(int down) { return down >= 1 && down <= SUIT_COUNT ? SUIT_COUNT + 1 - down : 0; }

// Does down cell `down`, whose top card has the face `topFace` (0 when it is
// empty), take `card` next: its own suit only, from the Ace up.
constexpr bool foundationTakes(int down, Face topFace, Card card) {
  return downCellOf(card.suit) == down && oneRankBelow(topFace, card.face);
}

// The longest run that may move at once: each free cell and each empty
// column serves as temporary space: (E + 1) * (F + 1), the table's own rule,
// which grows slower than the usual (F + 1) * 2^E once two columns are empty.
constexpr int movableRun(int freeCells, int emptyColumns) { return (emptyColumns + 1) * (freeCells + 1); }

}  // namespace cardrules
