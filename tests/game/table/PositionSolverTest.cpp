// The solver on plain positions: its verdicts within the budget under both
// rules of collection, the moves it hands back (each legal by the table's
// rules, together a win), the table's collection, runs, the board text the
// library reads and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/table/Deal1Line.h"
#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"
#include "game/table/PositionSearch.h"
#include "game/table/PositionSolver.h"
#include "game/table/SolverWorker.h"

namespace {

using solver::Card;
using solver::Place;
using solver::Position;
using solver::Verdict;

Position dealt(int32_t n) {
  Position p;
  const auto cards = numbereddeal::dealtOrder(n);
  for (size_t k = 0; k < cards.size(); ++k) p.columns[k % 8].push_back(cards[k]);
  return p;
}

TEST(NumberedDealTest, numbers_outside_the_range_deal_nothing) {
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{2147483648}}) EXPECT_FALSE(numbereddeal::isDealNumber(n));
  EXPECT_EQ(numbereddeal::dealtOrder(0)[0].face, 0);
  // The last number still deals the whole deck, each card once.
  const auto last = numbereddeal::dealtOrder(numbereddeal::LAST_DEAL);
  std::array<int, 53> seen{};
  for (const Card& c : last) ++seen[static_cast<size_t>((c.suit - 1) * 13 + c.face)];
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << i;
}

// Plays `moves` by the rules, with the table's collection after each when
// `collecting`; true when they win.
bool wins(Position p, const std::vector<solver::Move>& moves, bool collecting) {
  for (const solver::Move& m : moves) {
    if (!solver::apply(p, m)) return false;
    if (collecting) solver::collectAll(p);
  }
  return solver::isWon(p);
}

solver::Budget tableBudget(double seconds) {
  return {SolveController::SOLVE_MAX_ITERATIONS, seconds, SolveController::SOLVE_MAX_POSITIONS,
          SolveController::SOLVE_MAX_MEMORY, SolveController::SOLVE_BEST_FIRST_POSITIONS};
}

TEST(PositionSolverTest, a_win_comes_with_moves_that_win_under_its_rule) {
  // 617 and 1941 are the library's slow deals with single cards only; 1941
  // under the table's collection needs our own search.
  for (const int deal : {1, 617, 1941}) {
    for (const solver::Collection rule : {solver::Collection::Optional, solver::Collection::Automatic}) {
      const bool collecting = rule == solver::Collection::Automatic;
      SCOPED_TRACE(std::to_string(deal) + (collecting ? " with collection" : ""));
      if (deal == 1941 && collecting) continue;  // lost that way: see below
      const solver::Result r = solver::solve(dealt(deal), tableBudget(60.0), nullptr, rule);
      ASSERT_EQ(r.verdict, Verdict::Winnable);
      EXPECT_TRUE(wins(dealt(deal), r.moves, collecting));
      // Each move is the table's own: a single card, or a run it allows.
      for (const solver::Move& m : r.moves) {
        EXPECT_TRUE(m.count == 1 || (m.fromKind == Place::Column && m.toKind == Place::Column));
      }
    }
  }
}

TEST(PositionSolverTest, the_moves_to_play_are_single_cards_where_a_win_allows) {
  const auto runs = [](const std::vector<solver::Move>& moves) {
    return std::count_if(moves.begin(), moves.end(), [](const solver::Move& m) { return m.count > 1; });
  };
  // Deal 1's first win under the collection flies 9C 8H 7S at once: moving
  // 7S alone would let the table collect 8H.
  solver::Budget budget = tableBudget(60.0);
  const solver::Result verdict = solver::solve(dealt(1), budget, nullptr, solver::Collection::Automatic);
  ASSERT_EQ(verdict.verdict, Verdict::Winnable);
  EXPECT_GT(runs(verdict.moves), 0);
  budget.singleCards = true;
  const solver::Result play = solver::solve(dealt(1), budget, nullptr, solver::Collection::Automatic);
  ASSERT_EQ(play.verdict, Verdict::Winnable);
  EXPECT_EQ(runs(play.moves), 0);
  EXPECT_TRUE(wins(dealt(1), play.moves, true));
}

TEST(PositionSolverTest, the_classic_lost_deal_is_proved_lost_under_both_rules) {
  for (const solver::Collection rule : {solver::Collection::Optional, solver::Collection::Automatic}) {
    const solver::Result r = solver::solve(dealt(11982), tableBudget(60.0), nullptr, rule);
    EXPECT_EQ(r.verdict, Verdict::NotWinnable);
    EXPECT_LT(r.iterations, SolveController::SOLVE_MAX_POSITIONS);
  }
}

using tabletest::kDeal1Line;
using tabletest::LineMove;

Card cardOf(const char* text) {
  static const std::string ranks = "0A23456789TJQK";
  static const std::string suits = "?SHCD";
  return Card{static_cast<int32_t>(ranks.find(text[0])), static_cast<int32_t>(suits.find(text[1]))};
}

solver::Move moveOf(const LineMove& m) {
  return solver::Move{cardOf(m.card),           m.fromKind == 'c' ? Place::Column : Place::FreeCell,
                      static_cast<int>(m.from), m.toKind == 'c' ? Place::Column : Place::FreeCell,
                      static_cast<int>(m.to),   1};
}

TEST(PositionSolverTest, the_tables_collection_is_part_of_the_verdict) {
  Position p = dealt(1);
  const size_t last = std::size(kDeal1Line) - 1;
  for (size_t i = 0; i < last; ++i) {
    ASSERT_TRUE(solver::apply(p, moveOf(kDeal1Line[i]))) << "move " << i + 1;
    solver::collectAll(p);
  }
  const solver::Result before = solver::solve(p, tableBudget(60.0), nullptr, solver::Collection::Automatic);
  ASSERT_EQ(before.verdict, Verdict::Winnable);
  EXPECT_TRUE(wins(p, before.moves, true));

  const Position beforeTrap = p;
  ASSERT_TRUE(solver::apply(p, moveOf(kDeal1Line[last])));
  std::vector<solver::Move> collected;
  solver::collectAll(p, &collected);
  ASSERT_EQ(collected.size(), 4u);
  EXPECT_EQ(solver::solve(p, tableBudget(60.0), nullptr, solver::Collection::Automatic).verdict, Verdict::NotWinnable);

  // What the move did, found again from the two positions.
  solver::Move move;
  std::vector<solver::Move> up;
  ASSERT_TRUE(solver::explain(beforeTrap, p, solver::Collection::Automatic, move, up));
  EXPECT_EQ(move.card.face, 2);
  EXPECT_EQ(move.card.suit, 3);
  EXPECT_EQ(move.to, 8);
  ASSERT_EQ(up.size(), 4u);
  for (size_t i = 0; i < up.size(); ++i) EXPECT_EQ(up[i].card.face, collected[i].card.face);
  // Two moves apart: no one move explains it.
  EXPECT_FALSE(solver::explain(dealt(1), p, solver::Collection::Automatic, move, up));
}

TEST(PositionSolverTest, a_search_beyond_its_budget_is_unknown) {
  solver::Budget tiny{200, 10.0, 200, SolveController::SOLVE_MAX_MEMORY, 100};
  for (const solver::Collection rule : {solver::Collection::Optional, solver::Collection::Automatic}) {
    const solver::Result r = solver::solve(dealt(11982), tiny, nullptr, rule);
    EXPECT_EQ(r.verdict, Verdict::Unknown);
    EXPECT_TRUE(r.moves.empty());
  }
}

TEST(PositionSolverTest, a_cancelled_search_says_so) {
  std::atomic<bool> cancel{true};
  EXPECT_EQ(solver::solve(dealt(617), {1'000'000, 10.0}, &cancel).verdict, Verdict::Cancelled);
  EXPECT_EQ(solver::search(dealt(617), solver::Collection::Automatic, {}, &cancel).verdict, Verdict::Cancelled);
}

TEST(PositionSolverTest, the_tables_collection_takes_every_card_that_fits_in_its_order) {
  Position p;
  p.columns[0] = {{2, 3}, {1, 3}};  // 2C under the Ace of clubs
  p.columns[5] = {{1, 1}};          // AS
  p.freeCells[1] = {2, 1};          // 2S
  p.columns[2] = {{5, 2}, {3, 1}};  // 3S waits for 2S, which is in a free cell
  std::vector<solver::Move> up;
  solver::collectAll(p, &up);
  // Columns before free cells, lower numbers first, again from the start
  // after each card.
  const std::vector<std::pair<int, int>> expected = {{1, 3}, {2, 3}, {1, 1}, {2, 1}, {3, 1}};
  ASSERT_EQ(up.size(), expected.size());
  for (size_t i = 0; i < up.size(); ++i) {
    EXPECT_EQ(std::make_pair(up[i].card.face, up[i].card.suit), expected[i]) << i;
  }
  EXPECT_TRUE(p.columns[0].empty());
  EXPECT_EQ(p.columns[2].size(), 1u);
  EXPECT_EQ(p.foundations[cardrules::downCellOf(1) - 1], 3);
}

TEST(PositionSolverTest, the_board_text_names_every_cell) {
  Position p;
  p.columns[0] = {{10, 2}, {1, 1}};
  p.freeCells[2] = {13, 4};
  p.foundations = {0, 3, 0, 12};  // down cell 2 takes clubs, 4 spades
  EXPECT_EQ(solver::boardText(p), "Foundations: D-0 C-3 H-0 S-Q\nFreecells: - - KD -\n: TH AS\n:\n:\n:\n:\n:\n:\n:\n");
}

TEST(PositionSolverTest, apply_refuses_what_the_rules_refuse) {
  Position p;
  p.columns[0] = {{5, 2}};                             // 5H
  p.columns[1] = {{4, 3}};                             // 4C
  p.columns[2] = {{4, 4}};                             // 4D
  p.freeCells = {Card{1, 1}, Card{}, Card{}, Card{}};  // AS
  const struct {
    solver::Move move;
    bool legal;
  } cases[] = {
      {{{4, 3}, Place::Column, 2, Place::Column, 1}, true},        // black 4 on a red 5
      {{{4, 4}, Place::Column, 3, Place::Column, 1}, false},       // red on red
      {{{4, 3}, Place::Column, 1, Place::Column, 3}, false},       // not the card on top there
      {{{1, 1}, Place::FreeCell, 1, Place::Foundation, 4}, true},  // spades go to down cell 4
      {{{1, 1}, Place::FreeCell, 1, Place::Foundation, 1}, false},
      {{{5, 2}, Place::Column, 1, Place::FreeCell, 1}, false},  // the free cell is taken
      {{{5, 2}, Place::Column, 1, Place::FreeCell, 2}, true},
  };
  for (const auto& c : cases) {
    Position copy = p;
    EXPECT_EQ(solver::apply(copy, c.move), c.legal) << c.move.card.face << "," << c.move.card.suit;
    if (!c.legal) {
      EXPECT_TRUE(copy == p);
    }
  }
}

TEST(PositionSolverTest, a_run_moves_within_the_tables_run_limit) {
  // A run of three from column 1 onto the black 9 of column 2; the table
  // carries (free cells + 1) * (empty columns + 1) cards at once.
  Position base;
  base.columns[0] = {{13, 1}, {8, 2}, {7, 3}, {6, 4}};  // KS, then 8H 7C 6D
  base.columns[1] = {{9, 3}};                           // 9C
  for (size_t c = 2; c < 8; ++c) base.columns[c] = {{static_cast<int32_t>(c), c % 2 == 0 ? 1 : 2}};
  const solver::Move run{{8, 2}, Place::Column, 1, Place::Column, 2, 3};
  const struct {
    int freeCells;
    int emptyColumns;
    bool legal;
  } cases[] = {{2, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, true}, {0, 2, true}};
  for (const auto& c : cases) {
    Position p = base;
    for (int h = 4; h > c.freeCells; --h) p.freeCells[static_cast<size_t>(h - 1)] = {12, 2};
    for (int e = 0; e < c.emptyColumns; ++e) p.columns[static_cast<size_t>(7 - e)].clear();
    EXPECT_EQ(solver::apply(p, run), c.legal) << c.freeCells << " free cells, " << c.emptyColumns << " empty";
  }
  // Not a run, or not from the card named: refused.
  Position p = base;
  p.columns[0] = {{13, 1}, {8, 2}, {7, 2}, {6, 4}};
  EXPECT_FALSE(solver::apply(p, run));
  p = base;
  EXPECT_FALSE(solver::apply(p, solver::Move{{7, 3}, Place::Column, 1, Place::Column, 2, 3}));
}

TEST(SolverWorkerTest, a_new_position_cancels_the_search_running) {
  SolverWorker::Hold hold;
  SolverWorker worker;
  const uint64_t cancelled = SolverWorker::searchesCancelled();
  worker.submit(1, dealt(617), {1'000'000, 10.0});
  ASSERT_TRUE(hold.waitForSearch());
  worker.submit(2, dealt(1), {1'000'000, 10.0});
  hold.release();
  ASSERT_TRUE(worker.waitUntilIdle(60));
  const std::optional<SolverWorker::Answer> answer = worker.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->job, 2u);
  EXPECT_EQ(answer->result.verdict, Verdict::Winnable);
  EXPECT_EQ(SolverWorker::searchesCancelled(), cancelled + 1);
}

TEST(SolverWorkerTest, a_held_search_ends_with_its_worker) {
  // A table closed while a search is held must not wait for the release.
  SolverWorker::Hold hold;
  {
    SolverWorker worker;
    worker.submit(1, dealt(617), {1'000'000, 10.0});
    ASSERT_TRUE(hold.waitForSearch());
  }
  EXPECT_FALSE(hold.waitForSearch(0.0));
}

}  // namespace
