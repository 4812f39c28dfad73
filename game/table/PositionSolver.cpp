#include "game/table/PositionSolver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

#include <freecell-solver/fcs_user.h>

namespace solver {
namespace {

// Foundation moves first, then the five atomic moves: no sequence move is
// ever proposed, so no answer depends on how many cards may travel at once.
constexpr const char* kMovesOrder = "01ABCDE";
// Iterations between two looks at the clock and the cancel flag.
constexpr int64_t kStep = 2000;

char rankChar(cardrules::Face face) {
  static constexpr char kRanks[] = "0A23456789TJQK";
  return face >= 0 && face <= 13 ? kRanks[face] : '?';
}

// Our suits: 1 spades, 2 hearts, 3 clubs, 4 diamonds.
char suitChar(cardrules::Suit suit) {
  static constexpr char kSuits[] = "?SHCD";
  return suit >= 1 && suit <= 4 ? kSuits[suit] : '?';
}

std::string cardText(const Card& card) { return {rankChar(card.face), suitChar(card.suit)}; }

struct Instance {
  void* handle = freecell_solver_user_alloc();
  ~Instance() {
    if (handle != nullptr) freecell_solver_user_free(handle);
  }
};

bool same(const Card& a, const Card& b) { return a.face == b.face && a.suit == b.suit; }

// The top card of a cell, or null.
const Card* topOf(const Position& p, Place kind, int n) {
  switch (kind) {
    case Place::Column:
      if (n < 1 || n > 8 || p.columns[static_cast<size_t>(n - 1)].empty()) return nullptr;
      return &p.columns[static_cast<size_t>(n - 1)].back();
    case Place::FreeCell:
      if (n < 1 || n > 4 || p.freeCells[static_cast<size_t>(n - 1)].face == 0) return nullptr;
      return &p.freeCells[static_cast<size_t>(n - 1)];
    case Place::Foundation:
      return nullptr;  // a foundation's top is no card in the position; see foundationTop
  }
  return nullptr;
}

// The top card of down cell d, which takes suit 5 - d from the Ace up.
Card foundationTop(const Position& p, int d) {
  if (d < 1 || d > 4 || p.foundations[static_cast<size_t>(d - 1)] == 0) return Card{};
  return Card{p.foundations[static_cast<size_t>(d - 1)], cardrules::suitOfDownCell(d)};
}

// The solver's moves as the table's single-card moves, each checked by
// playing it on a copy; false when one does not fit (the answer then
// carries no moves).
bool translate(void* handle, Position p, std::vector<Move>& out) {
  fcs_move_t m;
  while (freecell_solver_user_get_next_move(handle, &m) == 0) {
    const int type = fcs_move_get_type(m);
    const int src = fcs_move_get_src_stack(m) + 1;
    const int dst = fcs_move_get_dest_stack(m) + 1;
    std::vector<Move> step;
    auto add = [&](Place fromKind, int from, Place toKind, int to) {
      const Card* card = topOf(p, fromKind, from);
      if (card == nullptr) return false;
      Move move{*card, fromKind, from, toKind, to};
      if (toKind == Place::Foundation) move.to = cardrules::downCellOf(card->suit);
      if (!apply(p, move)) return false;
      out.push_back(move);
      return true;
    };
    bool ok = true;
    switch (type) {
      case FCS_MOVE_TYPE_STACK_TO_STACK: {
        if (fcs_move_get_num_cards_in_seq(m) != 1) return false;
        ok = add(Place::Column, src, Place::Column, dst);
        break;
      }
      case FCS_MOVE_TYPE_STACK_TO_FREECELL: ok = add(Place::Column, src, Place::FreeCell, dst); break;
      case FCS_MOVE_TYPE_FREECELL_TO_STACK: ok = add(Place::FreeCell, src, Place::Column, dst); break;
      case FCS_MOVE_TYPE_FREECELL_TO_FREECELL: ok = add(Place::FreeCell, src, Place::FreeCell, dst); break;
      case FCS_MOVE_TYPE_STACK_TO_FOUNDATION: ok = add(Place::Column, src, Place::Foundation, 0); break;
      case FCS_MOVE_TYPE_FREECELL_TO_FOUNDATION: ok = add(Place::FreeCell, src, Place::Foundation, 0); break;
      case FCS_MOVE_TYPE_SEQ_TO_FOUNDATION:
        for (int i = 0; ok && i < 13; ++i) {
          const Card* card = topOf(p, Place::Column, src);
          if (card == nullptr) break;
          const int d = cardrules::downCellOf(card->suit);
          if (!cardrules::foundationTakes(d, p.foundations[static_cast<size_t>(d - 1)], *card)) break;
          ok = add(Place::Column, src, Place::Foundation, 0);
        }
        break;
      default:
        break;  // canonisation and separators move nothing
    }
    if (!ok) return false;
  }
  return isWon(p);
}

}  // namespace

bool Position::operator==(const Position& other) const {
  auto sameCards = [](const std::vector<Card>& a, const std::vector<Card>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  };
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!sameCards(columns[i], other.columns[i])) return false;
  }
  for (size_t i = 0; i < freeCells.size(); ++i) {
    if (!same(freeCells[i], other.freeCells[i])) return false;
  }
  return foundations == other.foundations;
}

std::string boardText(const Position& p) {
  // Foundation lines name suits; down cell d takes suit 5 - d.
  std::string text = "Foundations:";
  for (int d = 1; d <= 4; ++d) {
    text += ' ';
    text += suitChar(cardrules::suitOfDownCell(d));
    text += '-';
    text += rankChar(p.foundations[static_cast<size_t>(d - 1)]);
  }
  text += "\nFreecells:";
  for (const Card& c : p.freeCells) text += c.face == 0 ? std::string(" -") : " " + cardText(c);
  text += '\n';
  for (const auto& column : p.columns) {
    text += ':';
    for (const Card& c : column) text += " " + cardText(c);
    text += '\n';
  }
  return text;
}

bool apply(Position& p, const Move& move) {
  Card card;
  if (move.fromKind == Place::Foundation) {
    card = foundationTop(p, move.from);
    if (card.face == 0 || !same(card, move.card) || move.toKind == Place::Foundation) return false;
  } else {
    const Card* top = topOf(p, move.fromKind, move.from);
    if (top == nullptr || !same(*top, move.card)) return false;
    card = *top;
  }
  switch (move.toKind) {
    case Place::Column: {
      if (move.to < 1 || move.to > 8 || (move.fromKind == Place::Column && move.from == move.to)) return false;
      auto& target = p.columns[static_cast<size_t>(move.to - 1)];
      if (!target.empty() && !cardrules::stacksOn(card, target.back())) return false;
      break;
    }
    case Place::FreeCell:
      if (move.to < 1 || move.to > 4 || p.freeCells[static_cast<size_t>(move.to - 1)].face != 0) return false;
      break;
    case Place::Foundation:
      if (move.to < 1 || move.to > 4 ||
          !cardrules::foundationTakes(move.to, p.foundations[static_cast<size_t>(move.to - 1)], card)) {
        return false;
      }
      break;
  }
  if (move.fromKind == Place::Column) {
    p.columns[static_cast<size_t>(move.from - 1)].pop_back();
  } else if (move.fromKind == Place::Foundation) {
    --p.foundations[static_cast<size_t>(move.from - 1)];
  } else {
    p.freeCells[static_cast<size_t>(move.from - 1)] = Card{};
  }
  switch (move.toKind) {
    case Place::Column: p.columns[static_cast<size_t>(move.to - 1)].push_back(card); break;
    case Place::FreeCell: p.freeCells[static_cast<size_t>(move.to - 1)] = card; break;
    case Place::Foundation: p.foundations[static_cast<size_t>(move.to - 1)] = card.face; break;
  }
  return true;
}

bool isWon(const Position& p) {
  for (cardrules::Face f : p.foundations) {
    if (f != cardrules::KING) return false;
  }
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One search of the library within what is left of the budget.
Result searchOnce(const Position& position, int64_t iterations, double seconds, const std::atomic<bool>* cancel) {
  const auto started = Clock::now();
  Result result;
  result.verdict = Verdict::Unknown;
  Instance solver;
  if (solver.handle == nullptr || iterations <= 0 || seconds <= 0) return result;
  char* error = nullptr;
  const int orderFault = freecell_solver_user_set_tests_order(solver.handle, kMovesOrder, &error);
  std::free(error);
  if (orderFault != 0) return result;

  const std::string board = boardText(position);
  // The library counts in its own integer, as wide as a long: 32 bits on
  // some platforms (the browser's), where a larger budget would wrap into a
  // negative limit, which the library takes as none at all.
  iterations = std::min<int64_t>(iterations, std::numeric_limits<fcs_int_limit_t>::max());
  int64_t limit = iterations < kStep ? iterations : kStep;
  freecell_solver_user_limit_iterations_long(solver.handle, static_cast<fcs_int_limit_t>(limit));
  int status = freecell_solver_user_solve_board(solver.handle, board.c_str());
  while (status == FCS_STATE_SUSPEND_PROCESS) {
    result.iterations = freecell_solver_user_get_num_times_long(solver.handle);
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      result.verdict = Verdict::Cancelled;
      return result;
    }
    if (limit >= iterations || since(started) >= seconds) return result;
    limit = limit + kStep < iterations ? limit + kStep : iterations;
    freecell_solver_user_limit_iterations_long(solver.handle, static_cast<fcs_int_limit_t>(limit));
    status = freecell_solver_user_resume_solution(solver.handle);
  }
  result.iterations = freecell_solver_user_get_num_times_long(solver.handle);
  if (status == FCS_STATE_IS_NOT_SOLVEABLE) result.verdict = Verdict::NotWinnable;
  if (status == FCS_STATE_WAS_SOLVED) {
    result.verdict = Verdict::Winnable;
    if (!translate(solver.handle, position, result.moves)) result.moves.clear();
  }
  return result;
}

}  // namespace

Result solve(const Position& position, const Budget& budget, const std::atomic<bool>* cancel) {
  const auto started = Clock::now();
  Result result;
  if (isWon(position)) {
    result.verdict = Verdict::Winnable;
  } else {
    result = searchOnce(position, budget.iterations, budget.seconds, cancel);
  }
  result.seconds = since(started);
  return result;
}

bool safeToCollect(const Position& p, const Card& card) {
  const int d = cardrules::downCellOf(card.suit);
  if (d == 0 || !cardrules::foundationTakes(d, p.foundations[static_cast<size_t>(d - 1)], card)) return false;
  if (card.face <= 2) return true;
  // Only the other colour's cards one rank lower could still want it as a
  // parent; once both of those are up, nothing ever will.
  for (int other = 1; other <= 4; ++other) {
    const cardrules::Suit suit = cardrules::suitOfDownCell(other);
    if (!cardrules::differentColours(suit, card.suit)) continue;
    if (p.foundations[static_cast<size_t>(other - 1)] < card.face - 1) return false;
  }
  return true;
}

}  // namespace solver
