/*
 * Checks the card rules with one table of cases. While the table is built, its rows call the rules
 * on cards written as short words such as "10s", which a small parser turns into face and suit
 * numbers; one loop then compares the results with the expected values. Yes-or-no rules and rules
 * that return a number share the rows, as both are held as int. Rows with out-of-range suits,
 * cells and faces pin down that the rules answer false or 0 there.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string_view>

#include "game/card/CardRules.h"

namespace {

using cardrules::Card;

// "9h", "10s", "Kd": rank A, 2..10, J, Q, K, suit s = 1, h = 2, c = 3, d = 4.
Card c(std::string_view word) {
  constexpr std::string_view kRanks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
  // The place in this string is the suit less one: 's' at 0 becomes 1, 'd' at 3 becomes 4. Another
  // order would renumber the suits.
  constexpr std::string_view kSuits = "shcd";
  Card card;
  // The last character is the suit and the rest the rank, so "10s" splits into "10" and 's'. The
  // word must not be empty, as back() needs a character.
  const std::string_view rank = word.substr(0, word.size() - 1);
  for (int i = 0; i < cardrules::FACE_COUNT; ++i) {
    if (kRanks[i] == rank) card.face = i + 1;
  }
  const size_t suit = kSuits.find(word.back());
  if (suit != std::string_view::npos) card.suit = static_cast<int>(suit) + 1;
  // A part that matched nothing is still 0. ADD_FAILURE marks the test failed and goes on, which
  // suits a function that must return a card; the ASSERT macros only work where nothing is
  // returned.
  if (card.face == 0 || card.suit == 0) ADD_FAILURE() << "bad card \"" << word << "\"";
  return card;
}

struct Case {
  const char* rule;
  int actual;
  int expected;
};

TEST(CardRules, TheRulebookOnPlainCards) {
  using namespace cardrules;
  // The expected values follow two sums. A suit's down cell is 5 less the suit, so spades, 1, go
  // to 4. A movable run is (free cells + 1) x (empty columns + 1): two and one give 3 x 2 = 6,
  // none and two give 1 x 3 = 3.
  const Case cases[] = {
      {"spades and clubs are black", isBlack(c("As").suit) && isBlack(c("Ac").suit), true},
      {"hearts and diamonds are red", isRed(c("Ah").suit) && isRed(c("Ad").suit), true},
      {"spades and clubs are one colour", differentColours(c("As").suit, c("Ac").suit), false},
      {"hearts and diamonds are one colour", differentColours(c("Ah").suit, c("Ad").suit), false},
      {"spades and hearts differ", differentColours(c("As").suit, c("Ah").suit), true},
      {"diamonds and clubs differ", differentColours(c("Ad").suit, c("Ac").suit), true},
      {"no suit has no colour", differentColours(0, c("Ah").suit) || differentColours(5, c("Ah").suit), false},
      {"a negative suit has no colour", differentColours(c("As").suit, -1), false},

      {"9h stacks on 10s", stacksOn(c("9h"), c("10s")), true},
      {"As stacks on 2d", stacksOn(c("As"), c("2d")), true},
      {"Qc stacks on Kh", stacksOn(c("Qc"), c("Kh")), true},
      {"9h not on 10d, the same colour", stacksOn(c("9h"), c("10d")), false},
      {"9h not on Js, two ranks up", stacksOn(c("9h"), c("Js")), false},
      {"10s not on 9h, downwards", stacksOn(c("10s"), c("9h")), false},
      {"9h not on 9s", stacksOn(c("9h"), c("9s")), false},
      {"the largest face does not wrap onto the smallest", stacksOn({INT_MAX, 1}, {INT_MIN, 2}), false},

      {"spades go to down cell 4", downCellOf(c("As").suit), 4},
      {"hearts go to down cell 3", downCellOf(c("Ah").suit), 3},
      {"clubs go to down cell 2", downCellOf(c("Ac").suit), 2},
      {"diamonds go to down cell 1", downCellOf(c("Ad").suit), 1},
      {"suit 0 has no down cell", downCellOf(0), 0},
      {"suit 5 has no down cell", downCellOf(5), 0},
      {"suit -1 has no down cell", downCellOf(-1), 0},
      {"down cell 1 takes diamonds", suitOfDownCell(1), c("Ad").suit},
      {"down cell 4 takes spades", suitOfDownCell(4), c("As").suit},
      {"down cell 0 takes no suit", suitOfDownCell(0), 0},
      {"down cell 5 takes no suit", suitOfDownCell(5), 0},

      {"an empty down cell 1 takes Ad", foundationTakes(1, 0, c("Ad")), true},
      {"an empty down cell 1 refuses 2d", foundationTakes(1, 0, c("2d")), false},
      {"an empty down cell 2 refuses Ad", foundationTakes(2, 0, c("Ad")), false},
      {"Ad on down cell 1 takes 2d", foundationTakes(1, c("Ad").face, c("2d")), true},
      {"Ad on down cell 1 refuses 3d", foundationTakes(1, c("Ad").face, c("3d")), false},
      {"Ad on down cell 1 refuses 2h", foundationTakes(1, c("Ad").face, c("2h")), false},
      {"Qs on down cell 4 takes Ks", foundationTakes(4, c("Qs").face, c("Ks")), true},
      {"Ks on down cell 4 refuses Ks again", foundationTakes(4, c("Ks").face, c("Ks")), false},
      {"down cell 5 takes nothing", foundationTakes(5, 0, c("As")), false},

      {"no free cell, no empty column: one card", movableRun(0, 0), 1},
      {"two free cells", movableRun(2, 0), 3},
      {"two free cells, one empty column", movableRun(2, 1), 6},
      {"four free cells", movableRun(4, 0), 5},
      {"four free cells, one empty column", movableRun(4, 1), 10},
      {"no free cell, two empty columns", movableRun(0, 2), 3},

      {"Ks is a card", isCard(c("Ks")), true},
      {"Ad is a card", isCard(c("Ad")), true},
      {"face 0 is no card", isCard({0, 1}), false},
      {"face 14 is no card", isCard({14, 1}), false},
      {"suit 0 is no card", isCard({1, 0}), false},
      {"suit 5 is no card", isCard({1, 5}), false},
  };
  // EXPECT goes on after a mismatch, so one run reports all the broken rows, each by its rule
  // text.
  for (const Case& rule : cases) EXPECT_EQ(rule.actual, rule.expected) << rule.rule;
}

}  // namespace
