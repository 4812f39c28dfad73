#pragma once

// A deal that is won by one tap and one drag, for the end-to-end tests.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace fixeddeal {

using tabletest::CardId;
using tabletest::cardsOf;

// The columns the fixed deal lays, bottom card first. Once the King of
// diamonds is out of the way every card but column 5's runs up by itself;
// column 5 ends 8s 9s, so the collection stalls until the 9 is moved off.
inline const std::array<const char*, 8> kDealt = {
    "7s 6s 5s 4s 3s 2s As", "6h 5h 4h 3h 2h Ah Kd", "7c 6c 5c 4c 3c 2c Ac", "7d 6d 5d 4d 3d 2d Ad",
    "Ks Qs Js 10s 8s 9s",   "Kh Qh Jh 10h 9h 8h",   "Kc Qc Jc 10c 9c 8c",   "Qd Jd 10d 9d 8d 7h",
};

// Points of one collection by the combo count after it.
inline int points(int combo) { return combo == 1 ? 10 : combo <= 5 ? 15 : 20; }

// The deck order whose deal lays kDealt: step k takes entry 52 - k into
// column (k - 1) mod 8 at row (k - 1) / 8.
inline std::vector<GameScene::Card_Info> deckFor(const std::array<const char*, 8>& columns) {
  std::array<std::vector<CardId>, 8> cards;
  for (size_t c = 0; c < 8; ++c) cards[c] = cardsOf(columns[c]);
  std::vector<GameScene::Card_Info> deck(GameScene::DECK_SIZE);
  for (int k = 1; k <= GameScene::DECK_SIZE; ++k) {
    const auto& column = cards[static_cast<size_t>((k - 1) % 8)];
    const size_t row = static_cast<size_t>((k - 1) / 8);
    if (row >= column.size()) {
      ADD_FAILURE() << "column " << (k - 1) % 8 + 1 << " is short";
      return {};
    }
    deck[static_cast<size_t>(GameScene::DECK_SIZE - k)] = {column[row].face, column[row].suit};
  }
  return deck;
}

}  // namespace fixeddeal
