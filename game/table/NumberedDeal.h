#pragma once

#include <array>
#include <cstdint>

#include "game/card/CardRules.h"

// The classic numbered deals: deal n (1 to 2^31 - 1) is the same layout in
// every program that follows the numbering, so a deal can be named, shared
// and compared. Pure: no table, no engine.
namespace numbereddeal {

constexpr int32_t FIRST_DEAL = 1;
constexpr int32_t LAST_DEAL = 2147483647;

constexpr bool isDealNumber(int64_t n) { return n >= FIRST_DEAL && n <= LAST_DEAL; }

// The 52 cards in the order they are dealt: the k-th card (from 0) goes to
// column k mod 8, rows top to bottom. Empty cards for a number outside the
// range.
std::array<cardrules::Card, 52> dealtOrder(int32_t n);
// The same cards as the deck a deal takes them from: from its back, so the
// first card dealt is the last.
std::array<cardrules::Card, 52> deck(int32_t n);

}  // namespace numbereddeal
