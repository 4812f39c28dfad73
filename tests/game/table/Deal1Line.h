#pragma once

#include <cstddef>

namespace tabletest {

// A move of a line of play: the card, where it lies and where it goes.
struct LineMove {
  const char* card;
  char fromKind;  // 'c' column, 'h' free cell, 'd' foundation
  std::size_t from;
  char toKind;
  std::size_t to;
};

// Deal 1 by a winning line of single cards: its 35th move, 2C from column
// 6 onto 3D, lets the table collect AC, AS, 2C and 3C by itself, after
// which the game cannot be won.
inline constexpr LineMove kDeal1Line[] = {
    {"9C", 'c', 2, 'h', 1}, {"8S", 'c', 2, 'h', 2}, {"TC", 'c', 8, 'h', 3}, {"7D", 'c', 8, 'c', 7},
    {"6C", 'c', 5, 'c', 7}, {"7S", 'c', 8, 'c', 5}, {"2H", 'c', 3, 'c', 8}, {"7S", 'c', 5, 'c', 3},
    {"6H", 'c', 4, 'c', 3}, {"2H", 'c', 8, 'h', 4}, {"9C", 'h', 1, 'c', 2}, {"8H", 'c', 5, 'c', 2},
    {"3C", 'c', 8, 'c', 5}, {"8H", 'c', 2, 'h', 1}, {"2H", 'h', 4, 'c', 5}, {"3H", 'c', 8, 'h', 4},
    {"5H", 'c', 8, 'c', 7}, {"2H", 'c', 5, 'c', 8}, {"8H", 'h', 1, 'c', 2}, {"5H", 'c', 7, 'c', 1},
    {"2H", 'c', 8, 'h', 1}, {"3C", 'c', 5, 'c', 8}, {"2H", 'h', 1, 'c', 8}, {"5H", 'c', 1, 'c', 7},
    {"6H", 'c', 3, 'h', 1}, {"7S", 'c', 3, 'c', 2}, {"6H", 'h', 1, 'c', 2}, {"5H", 'c', 7, 'c', 1},
    {"2H", 'c', 8, 'h', 1}, {"3C", 'c', 8, 'c', 5}, {"6H", 'c', 2, 'c', 8}, {"5H", 'c', 1, 'c', 7},
    {"6H", 'c', 8, 'c', 2}, {"3D", 'c', 6, 'c', 8}, {"2C", 'c', 6, 'c', 8},
};

}  // namespace tabletest
