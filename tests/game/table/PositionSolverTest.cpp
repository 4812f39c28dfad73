// The solver on plain positions: its verdicts within the budget, the moves
// it hands back (each legal by the table's rules, together a win), the board
// text the library reads, cancellation, and the safe-collection rule.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"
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

TEST(PositionSolverTest, a_winnable_deal_comes_with_moves_that_win_it) {
  const Position start = dealt(1);
  const solver::Result r = solver::solve(start, {1'000'000, 10.0});
  ASSERT_EQ(r.verdict, Verdict::Winnable);
  ASSERT_FALSE(r.moves.empty());
  Position p = start;
  for (size_t i = 0; i < r.moves.size(); ++i) {
    ASSERT_TRUE(solver::apply(p, r.moves[i])) << "move " << i;
  }
  EXPECT_TRUE(solver::isWon(p));
}

TEST(PositionSolverTest, the_classic_lost_deal_is_proved_lost_within_the_tables_budget) {
  // The table's iterations; time enough for a sanitised build.
  const solver::Result r = solver::solve(dealt(11982), {GameScene::SOLVE_MAX_ITERATIONS, 10.0});
  EXPECT_EQ(r.verdict, Verdict::NotWinnable);
  EXPECT_LT(r.iterations, GameScene::SOLVE_MAX_ITERATIONS);
}

TEST(PositionSolverTest, a_search_beyond_its_budget_is_unknown) {
  const solver::Result r = solver::solve(dealt(617), {4000, 10.0});
  EXPECT_EQ(r.verdict, Verdict::Unknown);
  EXPECT_TRUE(r.moves.empty());
}

TEST(PositionSolverTest, a_cancelled_search_says_so) {
  std::atomic<bool> cancel{true};
  EXPECT_EQ(solver::solve(dealt(617), {1'000'000, 10.0}, &cancel).verdict, Verdict::Cancelled);
}

TEST(PositionSolverTest, the_board_text_names_every_cell) {
  Position p;
  p.columns[0] = {{10, 2}, {1, 1}};
  p.freeCells[2] = {13, 4};
  p.foundations = {0, 3, 0, 12};  // down cell 2 takes clubs, 4 spades
  EXPECT_EQ(solver::boardText(p),
            "Foundations: D-0 C-3 H-0 S-Q\nFreecells: - - KD -\n: TH AS\n:\n:\n:\n:\n:\n:\n:\n");
}

TEST(PositionSolverTest, apply_refuses_what_the_rules_refuse) {
  Position p;
  p.columns[0] = {{5, 2}};   // 5H
  p.columns[1] = {{4, 3}};   // 4C
  p.columns[2] = {{4, 4}};   // 4D
  p.freeCells = {Card{1, 1}, Card{}, Card{}, Card{}};  // AS
  const struct {
    solver::Move move;
    bool legal;
  } cases[] = {
      {{{4, 3}, Place::Column, 2, Place::Column, 1}, true},       // black 4 on a red 5
      {{{4, 4}, Place::Column, 3, Place::Column, 1}, false},      // red on red
      {{{4, 3}, Place::Column, 1, Place::Column, 3}, false},      // not the card on top there
      {{{1, 1}, Place::FreeCell, 1, Place::Foundation, 4}, true},  // spades go to down cell 4
      {{{1, 1}, Place::FreeCell, 1, Place::Foundation, 1}, false},
      {{{5, 2}, Place::Column, 1, Place::FreeCell, 1}, false},     // the free cell is taken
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

TEST(PositionSolverTest, only_cards_nobody_needs_are_safe_to_collect) {
  Position p;
  p.foundations = {2, 2, 2, 1};  // diamonds 2, clubs 2, hearts 2, spades A
  const struct {
    Card card;
    bool safe;
  } cases[] = {
      {{2, 1}, true},   // a two always is
      {{3, 2}, false},  // 3H: the 2 of spades could still want it
      {{3, 3}, true},   // 3C: both red twos are up
      {{5, 3}, false},  // does not fit
  };
  for (const auto& c : cases) EXPECT_EQ(solver::safeToCollect(p, c.card), c.safe) << c.card.face << "," << c.card.suit;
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
