#include "game/table/PositionSolver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>

#include <freecell-solver/fcs_cl.h>
#include <freecell-solver/fcs_user.h>

#include "game/table/CellNumbers.h"
#include "game/table/PositionSearch.h"

namespace solver {
namespace {

// Iterations between two looks at the clock and the cancel flag.
constexpr int64_t kStep = 2000;

// The library's "abra-kadabra" preset as it ships it: eight scans taking
// turns by a fixed plan. Measured on the classic deals 1 to 32000 against
// its default and its other presets (bench/VerdictBench.cpp), it wins every
// deal that can be won within the fewest iterations and the least memory.
constexpr const char* kPreset[] = {
    "--method",
    "soft-dfs",
    "-to",
    "0123456789",
    "-step",
    "500",
    "--st-name",
    "1",
    "-nst",
    "--method",
    "soft-dfs",
    "-to",
    "0123467",
    "-step",
    "500",
    "--st-name",
    "2",
    "-nst",
    "--method",
    "random-dfs",
    "-seed",
    "2",
    "-to",
    "0[01][23456789]",
    "-step",
    "500",
    "--st-name",
    "3",
    "-nst",
    "--method",
    "random-dfs",
    "-seed",
    "1",
    "-to",
    "0[0123456789]",
    "-step",
    "500",
    "--st-name",
    "4",
    "-nst",
    "--method",
    "random-dfs",
    "-seed",
    "3",
    "-to",
    "0[01][23467]",
    "-step",
    "500",
    "--st-name",
    "5",
    "-nst",
    "--method",
    "random-dfs",
    "-seed",
    "4",
    "-to",
    "0[0123467]",
    "-step",
    "500",
    "--st-name",
    "9",
    "-nst",
    "--method",
    "random-dfs",
    "-to",
    "[01][23456789]",
    "-seed",
    "8",
    "-step",
    "500",
    "--st-name",
    "10",
    "-nst",
    "--method",
    "random-dfs",
    "-to",
    "[01][23456789]",
    "-seed",
    "268",
    "-step",
    "500",
    "--st-name",
    "12",
    "--prelude",
    "350@2,350@5,350@9,350@12,350@2,350@10,350@3,350@9,350@5,350@4,350@2,350@5,350@10,350@3,350@2,350@4,350@5,"
    "350@2,700@5,350@12,1050@9,350@10,350@2,350@10,1050@5,350@10,350@12,700@2,700@1,700@4,700@12,1400@2,700@9,"
    "350@10,700@3,700@4,700@2,5250@5,1050@10,1750@3,1400@1,1400@10,5600@1,4900@12,23450@2",
};

bool usePreset(void* handle) {
  const char* args[std::size(kPreset)];
  std::copy(std::begin(kPreset), std::end(kPreset), args);
  const char* known[] = {nullptr};
  char* error = nullptr;
  int last = 0;
  const int status = freecell_solver_user_cmd_line_parse_args_with_file_nesting_count(
      handle, static_cast<int>(std::size(args)), args, 0, known, nullptr, nullptr, &error, &last, -1, "");
  std::free(error);
  return status == FCS_CMD_LINE_OK;
}

char rankChar(cardrules::Face face) {
  // Indexed by face, so 10 gives T and 13 gives K. Index 0 gives the 0 that boardText() prints for
  // a foundation with no cards yet.
  static constexpr char kRanks[] = "0A23456789TJQK";
  return face >= 0 && face <= 13 ? kRanks[face] : '?';
}

// Our suits: 1 spades, 2 hearts, 3 clubs, 4 diamonds.
char suitChar(cardrules::Suit suit) {
  static constexpr char kSuits[] = "?SHCD";
  return suit >= 1 && suit <= 4 ? kSuits[suit] : '?';
}

std::string cardText(const Card& card) { return {rankChar(card.face), suitChar(card.suit)}; }

// Owns one solver instance and frees it on every way out of searchOnce(). Don't copy it: both
// copies would free the same handle.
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
      if (!cells::inRange(n, p.columns.size()) || p.columns[static_cast<size_t>(n - 1)].empty()) return nullptr;
      return &p.columns[static_cast<size_t>(n - 1)].back();
    case Place::FreeCell:
      if (!cells::inRange(n, p.freeCells.size()) || p.freeCells[static_cast<size_t>(n - 1)].face == 0) return nullptr;
      return &p.freeCells[static_cast<size_t>(n - 1)];
    case Place::Foundation:
      return nullptr;  // a foundation's top is no card in the position; see foundationTop
  }
  return nullptr;
}

// The top card of down cell d, which takes suit 5 - d from the Ace up.
Card foundationTop(const Position& p, int d) {
  if (!cells::inRange(d, p.foundations.size()) || p.foundations[static_cast<size_t>(d - 1)] == 0) return Card{};
  return Card{p.foundations[static_cast<size_t>(d - 1)], cardrules::suitOfDownCell(d)};
}

int freeCellCount(const Position& p) {
  int n = 0;
  for (const Card& c : p.freeCells) n += c.face == 0 ? 1 : 0;
  return n;
}

// Plays one single card from the top of a cell, checked.
bool single(Position& p, Place fromKind, int from, Place toKind, int to, std::vector<Move>& out) {
  const Card* card = topOf(p, fromKind, from);
  if (card == nullptr) return false;
  Move move{*card, fromKind, from, toKind, to, 1};
  if (toKind == Place::Foundation) move.to = cardrules::downCellOf(card->suit);
  if (!apply(p, move)) return false;
  out.push_back(move);
  return true;
}

// The top `n` cards of column `src` onto column `dst` one card at a time,
// through the free cells and the empty columns in `spare`: the usual
// halving, n <= (free cells + 1) * 2^(spare columns).
bool carry(Position& p, int src, int dst, int n, std::vector<int> spare, std::vector<Move>& out) {
  if (n <= 0) return true;
  std::vector<int> cells;
  for (int h = 1; h <= 4; ++h) {
    if (p.freeCells[static_cast<size_t>(h - 1)].face == 0) cells.push_back(h);
  }
  if (n <= static_cast<int>(cells.size()) + 1) {
    for (int i = 0; i + 1 < n; ++i) {
      if (!single(p, Place::Column, src, Place::FreeCell, cells[static_cast<size_t>(i)], out)) return false;
    }
    if (!single(p, Place::Column, src, Place::Column, dst, out)) return false;
    for (int i = n - 2; i >= 0; --i) {
      if (!single(p, Place::FreeCell, cells[static_cast<size_t>(i)], Place::Column, dst, out)) return false;
    }
    return true;
  }
  if (spare.empty()) return false;
  const int via = spare.back();
  spare.pop_back();
  const int half = std::min(n - 1, (static_cast<int>(cells.size()) + 1) << spare.size());
  return carry(p, src, via, half, spare, out) && carry(p, src, dst, n - half, spare, out) &&
         carry(p, via, dst, half, spare, out);
}

// The library's moves as the table's single-card moves, each checked by
// playing it on a copy; false when one does not fit (the answer then
// carries no moves).
bool translate(void* handle, Position p, std::vector<Move>& out) {
  fcs_move_t m;
  while (freecell_solver_user_get_next_move(handle, &m) == 0) {
    const int type = fcs_move_get_type(m);
    const int src = fcs_move_get_src_stack(m) + 1;
    const int dst = fcs_move_get_dest_stack(m) + 1;
    bool ok = true;
    switch (type) {
      case FCS_MOVE_TYPE_STACK_TO_STACK: {
        std::vector<int> spare;
        for (int c = 1; c <= 8; ++c) {
          if (c != src && c != dst && p.columns[static_cast<size_t>(c - 1)].empty()) spare.push_back(c);
        }
        ok = carry(p, src, dst, fcs_move_get_num_cards_in_seq(m), spare, out);
        break;
      }
      case FCS_MOVE_TYPE_STACK_TO_FREECELL:
        ok = single(p, Place::Column, src, Place::FreeCell, dst, out);
        break;
      case FCS_MOVE_TYPE_FREECELL_TO_STACK:
        ok = single(p, Place::FreeCell, src, Place::Column, dst, out);
        break;
      case FCS_MOVE_TYPE_FREECELL_TO_FREECELL:
        ok = single(p, Place::FreeCell, src, Place::FreeCell, dst, out);
        break;
      case FCS_MOVE_TYPE_STACK_TO_FOUNDATION:
        ok = single(p, Place::Column, src, Place::Foundation, 0, out);
        break;
      case FCS_MOVE_TYPE_FREECELL_TO_FOUNDATION:
        ok = single(p, Place::FreeCell, src, Place::Foundation, 0, out);
        break;
      case FCS_MOVE_TYPE_SEQ_TO_FOUNDATION:
        for (int i = 0; ok && i < 13; ++i) {
          const Card* card = topOf(p, Place::Column, src);
          if (card == nullptr) break;
          const int d = cardrules::downCellOf(card->suit);
          if (!cardrules::foundationTakes(d, p.foundations[static_cast<size_t>(d - 1)], *card)) break;
          ok = single(p, Place::Column, src, Place::Foundation, 0, out);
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

// Position by position: the same cards held in different cells, or the same columns in another
// order, compare as unequal.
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

// Writes the layout the library reads. With nothing collected and the cells empty it starts
// "Foundations: D-0 C-0 H-0 S-0", then "Freecells: - - - -", then one line per column, bottom card
// first, such as ": KS QH".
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
  if (move.count > 1) {
    // A run between columns, as the table moves it: one flight, within the
    // run limit its free cells and other empty columns allow.
    if (move.fromKind != Place::Column || move.toKind != Place::Column ||
        !cells::inRange(move.from, p.columns.size()) || !cells::inRange(move.to, p.columns.size()) ||
        move.from == move.to) {
      return false;
    }
    auto& source = p.columns[static_cast<size_t>(move.from - 1)];
    auto& target = p.columns[static_cast<size_t>(move.to - 1)];
    if (move.count > static_cast<int>(source.size())) return false;
    const size_t first = source.size() - static_cast<size_t>(move.count);
    if (!same(source[first], move.card)) return false;
    for (size_t i = first + 1; i < source.size(); ++i) {
      if (!cardrules::stacksOn(source[i], source[i - 1])) return false;
    }
    if (!target.empty() && !cardrules::stacksOn(source[first], target.back())) return false;
    int emptyColumns = 0;
    for (int c = 1; c <= 8; ++c) {
      if (c != move.to && c != move.from && p.columns[static_cast<size_t>(c - 1)].empty()) ++emptyColumns;
    }
    if (move.count > cardrules::movableRun(freeCellCount(p), emptyColumns)) return false;
    target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(first), source.end());
    source.resize(first);
    return true;
  }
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
      if (!cells::inRange(move.to, p.columns.size()) || (move.fromKind == Place::Column && move.from == move.to))
        return false;
      auto& target = p.columns[static_cast<size_t>(move.to - 1)];
      if (!target.empty() && !cardrules::stacksOn(card, target.back())) return false;
      break;
    }
    case Place::FreeCell:
      if (!cells::inRange(move.to, p.freeCells.size()) || p.freeCells[static_cast<size_t>(move.to - 1)].face != 0)
        return false;
      break;
    case Place::Foundation:
      if (!cells::inRange(move.to, p.foundations.size()) ||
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
    case Place::Column:
      p.columns[static_cast<size_t>(move.to - 1)].push_back(card);
      break;
    case Place::FreeCell:
      p.freeCells[static_cast<size_t>(move.to - 1)] = card;
      break;
    case Place::Foundation:
      p.foundations[static_cast<size_t>(move.to - 1)] = card.face;
      break;
  }
  return true;
}

void collectAll(Position& p, std::vector<Move>* collected) {
  auto fits = [&p](const Card& c) {
    const int d = cardrules::downCellOf(c.suit);
    return d != 0 && cardrules::foundationTakes(d, p.foundations[static_cast<size_t>(d - 1)], c);
  };
  bool again = true;
  while (again) {
    again = false;
    for (int pass = 0; pass < 2 && !again; ++pass) {
      const Place kind = pass == 0 ? Place::Column : Place::FreeCell;
      for (int n = 1; n <= (pass == 0 ? 8 : 4) && !again; ++n) {
        const Card* card = topOf(p, kind, n);
        if (card == nullptr || !fits(*card)) continue;
        const Move move{*card, kind, n, Place::Foundation, cardrules::downCellOf(card->suit), 1};
        apply(p, move);
        if (collected != nullptr) collected->push_back(move);
        again = true;
      }
    }
  }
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
// The processor time spent since `start` (a workSeconds reading): what the
// budget's seconds count.
double workSince(double start) { return workSeconds() - start; }

// One search of the library, its default preset (sequence moves), within
// what is left of the budget; a Winnable answer's moves are single cards.
Result librarySearch(const Position& position, int64_t iterations, double seconds, const std::atomic<bool>* cancel) {
  const double started = workSeconds();
  Result result;
  result.verdict = Verdict::Unknown;
  Instance solver;
  if (solver.handle == nullptr || iterations <= 0 || seconds <= 0 || !usePreset(solver.handle)) return result;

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
    if (limit >= iterations || workSince(started) >= seconds) return result;
    limit = limit + kStep < iterations ? limit + kStep : iterations;
    freecell_solver_user_limit_iterations_long(solver.handle, static_cast<fcs_int_limit_t>(limit));
    status = freecell_solver_user_resume_solution(solver.handle);
  }
  result.iterations = freecell_solver_user_get_num_times_long(solver.handle);
  // The preset's moves are not all the moves there are: a search it ends
  // without a win proves nothing.
  if (status == FCS_STATE_WAS_SOLVED && translate(solver.handle, position, result.moves)) {
    result.verdict = Verdict::Winnable;
  } else {
    result.moves.clear();
  }
  return result;
}

// The moves of a win under the optional rule played as the table plays
// them, its collection after each (none before the first: the table
// collects only after a move): a move whose card the collection already
// took up is dropped when it was that card's way up; any other move the
// collection spoilt ends the replay. True with the moves played when they
// win the game.
bool replayCollecting(Position p, const std::vector<Move>& moves, std::vector<Move>& played) {
  played.clear();
  for (const Move& move : moves) {
    const int d = cardrules::downCellOf(move.card.suit);
    const bool up = d != 0 && p.foundations[static_cast<size_t>(d - 1)] >= move.card.face;
    if (up) {
      if (move.toKind != Place::Foundation) return false;
      continue;
    }
    if (!apply(p, move)) return false;
    played.push_back(move);
    collectAll(p);
  }
  return isWon(p);
}

// A win under the table's collection with each run carried one card at a
// time, through the free cells and empty columns, wherever the collection
// between those cards leaves the game where the run's one flight would.
std::vector<Move> oneCardAtATime(Position p, const std::vector<Move>& moves) {
  std::vector<Move> out;
  for (const Move& move : moves) {
    if (move.count > 1) {
      Position flight = p;
      apply(flight, move);
      collectAll(flight);
      std::vector<int> spare;
      for (int c = 1; c <= 8; ++c) {
        if (c != move.from && c != move.to && p.columns[static_cast<size_t>(c - 1)].empty()) spare.push_back(c);
      }
      Position carried = p;
      std::vector<Move> cards;
      if (carry(carried, move.from, move.to, move.count, spare, cards)) {
        Position step = p;
        bool ok = true;
        for (const Move& card : cards) {
          ok = ok && apply(step, card);
          collectAll(step);
        }
        if (ok && step == flight) {
          out.insert(out.end(), cards.begin(), cards.end());
          p = flight;
          continue;
        }
      }
    }
    out.push_back(move);
    apply(p, move);
    collectAll(p);
  }
  return out;
}

SearchLimits limitsLeft(const Budget& budget, double started) {
  SearchLimits limits;
  limits.positions = budget.positions;
  limits.seconds = budget.seconds - workSince(started);
  limits.memoryBytes = budget.memoryBytes;
  limits.bestFirst = budget.bestFirst;
  return limits;
}

}  // namespace

Result solve(const Position& position, const Budget& budget, const std::atomic<bool>* cancel, Collection collection) {
  const auto started = Clock::now();
  const double work = workSeconds();
  Result result;
  if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
    result.verdict = Verdict::Cancelled;
  } else if (isWon(position)) {
    result.verdict = Verdict::Winnable;
  } else if (collection == Collection::Optional) {
    // The library first: it wins nearly every position at once; what it
    // does not win, our own search answers.
    result = librarySearch(position, budget.iterations, budget.seconds, cancel);
    if (result.verdict == Verdict::Unknown) {
      const int64_t used = result.iterations;
      result = search(position, collection, limitsLeft(budget, work), cancel);
      result.iterations += used;
    }
  } else {
    // Under the table's collection our own search answers faster than the
    // library's wins replayed with it (which hold in one position in six);
    // those are the last resort.
    result = search(position, collection, limitsLeft(budget, work), cancel);
    if (result.verdict == Verdict::Winnable) result.moves = oneCardAtATime(position, result.moves);
    const auto hasRun = [](const std::vector<Move>& moves) {
      return std::any_of(moves.begin(), moves.end(), [](const Move& m) { return m.count > 1; });
    };
    if (result.verdict == Verdict::Winnable && budget.singleCards && hasRun(result.moves) &&
        workSince(work) < budget.seconds) {
      // Best first only: a win the depth-first search would find is too
      // long a game to watch.
      SearchLimits singles = limitsLeft(budget, work);
      singles.singleCards = true;
      singles.positions = singles.bestFirst;
      const Result cards = search(position, collection, singles, cancel);
      if (cards.verdict == Verdict::Winnable) result.moves = cards.moves;
      result.iterations += cards.iterations;
    }
    if (result.verdict == Verdict::Unknown && workSince(work) < budget.seconds) {
      const int64_t used = result.iterations;
      Result library = librarySearch(position, budget.iterations, budget.seconds - workSince(work), cancel);
      std::vector<Move> played;
      if (library.verdict == Verdict::Winnable && replayCollecting(position, library.moves, played)) {
        result.verdict = Verdict::Winnable;
        result.moves = std::move(played);
      } else if (library.verdict == Verdict::Cancelled) {
        result.verdict = Verdict::Cancelled;
      }
      result.iterations = used + library.iterations;
    }
  }
  result.seconds = since(started);
  return result;
}
bool explain(const Position& before, const Position& after, Collection collection, Move& move,
             std::vector<Move>& collected) {
  auto tryMove = [&](const Move& m) {
    Position p = before;
    if (!apply(p, m)) return false;
    std::vector<Move> up;
    if (collection == Collection::Automatic) collectAll(p, &up);
    if (!(p == after)) return false;
    move = m;
    collected = std::move(up);
    return true;
  };
  for (int from = 1; from <= 12; ++from) {
    const Place fromKind = from <= 8 ? Place::Column : Place::FreeCell;
    const int n = from <= 8 ? from : from - 8;
    const Card* top = topOf(before, fromKind, n);
    if (top == nullptr) continue;
    const int d = cardrules::downCellOf(top->suit);
    if (tryMove(Move{*top, fromKind, n, Place::Foundation, d, 1})) return true;
    for (int h = 1; h <= 4; ++h) {
      if (tryMove(Move{*top, fromKind, n, Place::FreeCell, h, 1})) return true;
    }
    for (int c = 1; c <= 8; ++c) {
      if (fromKind == Place::FreeCell) {
        if (tryMove(Move{*top, fromKind, n, Place::Column, c, 1})) return true;
        continue;
      }
      const auto& column = before.columns[static_cast<size_t>(n - 1)];
      for (size_t k = 1; k <= column.size(); ++k) {
        if (tryMove(Move{column[column.size() - k], fromKind, n, Place::Column, c, static_cast<int>(k)})) return true;
      }
    }
  }
  return false;
}

}  // namespace solver
