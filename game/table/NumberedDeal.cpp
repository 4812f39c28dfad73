#include "game/table/NumberedDeal.h"

#include <algorithm>
#include <cstddef>

namespace numbereddeal {
namespace {

// Suits of the classic deck order, clubs, diamonds, hearts, spades, in our
// numbering (1 spades, 2 hearts, 3 clubs, 4 diamonds).
constexpr std::array<cardrules::Suit, 4> kClassicSuits = {3, 4, 2, 1};

}  // namespace

std::array<cardrules::Card, 52> dealtOrder(int32_t n) {
  std::array<cardrules::Card, 52> dealt{};
  if (!isDealNumber(n)) return dealt;

  // A♣ A♦ A♥ A♠ 2♣ … K♠: rank-major, the four suits within each rank.
  std::array<cardrules::Card, 52> deck{};
  for (size_t i = 0; i < deck.size(); ++i) {
    deck[i] = {static_cast<cardrules::Face>(i / 4 + 1), kClassicSuits[i % 4]};
  }

  // The generator's state stays below 2^31, so 64-bit arithmetic never
  // overflows and the modulus is a mask.
  uint64_t state = static_cast<uint64_t>(n);
  size_t left = deck.size();
  for (size_t k = 0; k < dealt.size(); ++k) {
    state = (state * 214013u + 2531011u) & 0x7fffffffu;
    const uint64_t rand = state >> 16;
    const size_t j = static_cast<size_t>(rand % left);
    dealt[k] = deck[j];
    deck[j] = deck[left - 1];
    --left;
  }
  return dealt;
}

std::array<cardrules::Card, 52> deck(int32_t n) {
  std::array<cardrules::Card, 52> cards = dealtOrder(n);
  std::reverse(cards.begin(), cards.end());
  return cards;
}

}  // namespace numbereddeal
