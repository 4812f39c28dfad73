#include "game/table/PositionSearch.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace solver {
namespace {

// A card as one byte: suit * 16 + face, 0 for none. Suits 1 and 3 are black.
using Byte = uint8_t;
constexpr int kColumns = 8;
constexpr int kCells = 4;
// Longer than any column the rules build from a deal (seven dealt cards
// and a run from a Queen down to an Ace on them is 19); a move that would
// go past it is not made, and the search then proves nothing.
constexpr int kDepth = 32;

constexpr int faceOf(Byte c) { return c & 15; }
constexpr int suitOf(Byte c) { return c >> 4; }
constexpr bool redSuit(int suit) { return (suit & 1) == 0; }
constexpr bool onto(Byte card, Byte on) {
  return faceOf(card) + 1 == faceOf(on) && redSuit(suitOf(card)) != redSuit(suitOf(on));
}

// Past its length a column holds zeros, so its hash can read it a word at
// a time; a column's hash is kept until a move changes the column.
struct Board {
  Byte col[kColumns][kDepth] = {};
  uint8_t len[kColumns] = {};
  Byte cell[kCells] = {};
  uint8_t found[5] = {};  // top face by suit, 1 to 4
  int out = 0;            // cards on the foundations
  uint8_t dirty = 0xff;   // columns whose hash is out of date
  uint64_t hash[kColumns] = {};

  Byte top(int c) const { return len[c] != 0 ? col[c][len[c] - 1] : Byte{0}; }
  bool fits(Byte c) const { return faceOf(c) == found[suitOf(c)] + 1; }
};

enum Kind : uint8_t { kColumn, kCell, kFoundation };

// One move on the board: `count` cards (more than one only between
// columns) from one cell to another, 0-based.
struct Step {
  Kind fromKind = kColumn;
  uint8_t from = 0;
  Kind toKind = kColumn;
  uint8_t to = 0;
  uint8_t count = 1;
};

void play(Board& b, const Step& s) {
  Byte moved[kDepth];
  int n = 0;
  if (s.fromKind == kColumn) {
    n = s.count;
    b.len[s.from] = static_cast<uint8_t>(b.len[s.from] - n);
    std::memcpy(moved, &b.col[s.from][b.len[s.from]], static_cast<size_t>(n));
    std::memset(&b.col[s.from][b.len[s.from]], 0, static_cast<size_t>(n));
    b.dirty = static_cast<uint8_t>(b.dirty | 1 << s.from);
  } else {
    n = 1;
    moved[0] = b.cell[s.from];
    b.cell[s.from] = 0;
  }
  switch (s.toKind) {
    case kColumn:
      std::memcpy(&b.col[s.to][b.len[s.to]], moved, static_cast<size_t>(n));
      b.len[s.to] = static_cast<uint8_t>(b.len[s.to] + n);
      b.dirty = static_cast<uint8_t>(b.dirty | 1 << s.to);
      break;
    case kCell:
      b.cell[s.to] = moved[0];
      break;
    case kFoundation:
      b.found[suitOf(moved[0])] = static_cast<uint8_t>(faceOf(moved[0]));
      ++b.out;
      break;
  }
}

// No card still in play could want `c` as a parent: both cards of the
// other colour one rank lower are up (or it is an Ace or a two).
bool harmless(const Board& b, Byte c) {
  const int face = faceOf(c);
  if (face <= 2) return true;
  const bool red = redSuit(suitOf(c));
  for (int s = 1; s <= 4; ++s) {
    if (redSuit(s) != red && b.found[s] < face - 1) return false;
  }
  return true;
}

// Sends up, card by card, everything the rule takes, in the table's order
// (columns first, lower numbers first); `record` is told of each card and
// its step. The end position does not depend on that order: a card sent up
// only lets more cards fit.
template <typename Record>
void collect(Board& b, Collection rule, Record&& record) {
  bool again = true;
  while (again) {
    again = false;
    for (int c = 0; c < kColumns; ++c) {
      const Byte t = b.top(c);
      if (t != 0 && b.fits(t) && (rule == Collection::Automatic || harmless(b, t))) {
        record(Step{kColumn, static_cast<uint8_t>(c), kFoundation, 0, 1}, t);
        play(b, Step{kColumn, static_cast<uint8_t>(c), kFoundation, 0, 1});
        again = true;
        break;
      }
    }
    if (again) continue;
    for (int h = 0; h < kCells; ++h) {
      const Byte t = b.cell[h];
      if (t != 0 && b.fits(t) && (rule == Collection::Automatic || harmless(b, t))) {
        record(Step{kCell, static_cast<uint8_t>(h), kFoundation, 0, 1}, t);
        play(b, Step{kCell, static_cast<uint8_t>(h), kFoundation, 0, 1});
        again = true;
        break;
      }
    }
  }
}

void collect(Board& b, Collection rule) {
  collect(b, rule, [](const Step&, Byte) {});
}

uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// The same for every order of the columns and of the free cells (a
// position whose columns were swapped is the same position): a sum of each
// column's and each free cell's own hash.
uint64_t keyOf(Board& b) {
  for (int c = 0; c < kColumns; ++c) {
    if ((b.dirty & (1 << c)) == 0) continue;
    uint64_t words[kDepth / 8];
    std::memcpy(words, b.col[c], sizeof words);
    uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (int w = 0; w < (b.len[c] + 7) / 8; ++w) h = mix(h ^ words[w]);
    b.hash[c] = h;
  }
  b.dirty = 0;
  uint64_t key = 0;
  for (uint64_t h : b.hash) key += h;
  for (Byte card : b.cell) key += mix(0xd6e8feb86659fd93ULL + card);
  return key == 0 ? 1 : key;
}

// The keys of the positions seen, in open addressing: eight bytes a
// position. That two of the three million positions a search may see share
// a 64-bit key is about one chance in four million.
class Seen {
 public:
  explicit Seen(size_t maxBytes) : maxSlots_(std::max<size_t>(1u << 12, maxBytes / sizeof(uint64_t))) {
    slots_.assign(std::min<size_t>(1u << 12, maxSlots_), 0);
  }
  // True when the key is new. `full` is set once the table can take no more.
  bool insert(uint64_t key, bool& full) {
    if ((count_ + 1) * 4 > slots_.size() * 3) {
      if (slots_.size() * 2 > maxSlots_) {
        full = true;
        return false;
      }
      grow();
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++count_;
        return true;
      }
    }
  }
  size_t bytes() const { return slots_.size() * sizeof(uint64_t); }

 private:
  void grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (uint64_t key : old) {
      if (key == 0) continue;
      size_t i = key & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = key;
    }
  }
  size_t maxSlots_;
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

// How near a win a position looks; lower is nearer. Each term counts a
// kind of work still to do: cards still out, cards lying on a lower card
// out of order (each must move before that one can go up), the cards above
// each suit's next card, free cells taken and columns not yet empty; and
// the moves made so far, so that a short win is found before a long one.
struct Weights {
  int out, block, next, cell, empty, depth;
};

// Each finds most wins within a few thousand positions, and each finds some
// the others need hundreds of thousands for (measured over the classic
// deals 1 to 32000 with bench/VerdictBench.cpp): they search side by side.
constexpr Weights kWeights[] = {{4, 2, 1, 2, 3, 2}, {3, 1, 2, 2, 3, 1}, {6, 2, 1, 2, 3, 1}, {4, 2, 2, 2, 3, 3}};

int score(const Board& b, const Weights& w) {
  int s = (52 - b.out) * w.out;
  for (int c = 0; c < kColumns; ++c) {
    if (b.len[c] == 0) {
      s -= w.empty;
      continue;
    }
    int lowest = 99;
    for (int i = 0; i < b.len[c]; ++i) {
      const Byte card = b.col[c][i];
      const bool ordered = i > 0 && onto(card, b.col[c][i - 1]);
      if (faceOf(card) > lowest && !ordered) s += w.block;
      lowest = std::min(lowest, faceOf(card));
      if (faceOf(card) == b.found[suitOf(card)] + 1) s += w.next * (b.len[c] - 1 - i);
    }
  }
  for (Byte h : b.cell) s += h != 0 ? w.cell : 0;
  return s;
}

// Every move from `b`, the first empty free cell and the first empty column
// standing for all of theirs, each handed to `offer` until it returns true.
// Runs move in one flight only under the table's collection, and only when
// `runs` allows them.
template <typename Offer>
bool eachMove(const Board& b, Collection rule, bool runs, Offer&& offer) {
  int freeCell = -1;
  int emptyColumn = -1;
  int freeCells = 0;
  int emptyColumns = 0;
  for (int h = 0; h < kCells; ++h) {
    if (b.cell[h] == 0) {
      ++freeCells;
      if (freeCell < 0) freeCell = h;
    }
  }
  for (int c = 0; c < kColumns; ++c) {
    if (b.len[c] == 0) {
      ++emptyColumns;
      if (emptyColumn < 0) emptyColumn = c;
    }
  }
  auto u8 = [](int v) { return static_cast<uint8_t>(v); };

  // To the foundations (after a collection only a card the rule left).
  for (int c = 0; c < kColumns; ++c) {
    if (b.len[c] != 0 && b.fits(b.top(c)) && offer(Step{kColumn, u8(c), kFoundation, 0, 1})) return true;
  }
  for (int h = 0; h < kCells; ++h) {
    if (b.cell[h] != 0 && b.fits(b.cell[h]) && offer(Step{kCell, u8(h), kFoundation, 0, 1})) return true;
  }
  for (int h = 0; h < kCells; ++h) {
    const Byte card = b.cell[h];
    if (card == 0) continue;
    for (int c = 0; c < kColumns; ++c) {
      if (b.len[c] != 0 && onto(card, b.top(c)) && offer(Step{kCell, u8(h), kColumn, u8(c), 1})) return true;
    }
    if (emptyColumn >= 0 && offer(Step{kCell, u8(h), kColumn, u8(emptyColumn), 1})) return true;
  }
  // Between columns: single cards always; runs only under the table's
  // collection, within its run limit.
  for (int c = 0; c < kColumns; ++c) {
    const int n = b.len[c];
    if (n == 0) continue;
    int run = 1;
    while (run < n && onto(b.col[c][n - run], b.col[c][n - run - 1])) ++run;
    const int longest = rule == Collection::Automatic && runs ? run : 1;
    for (int t = 0; t < kColumns; ++t) {
      if (t == c || b.len[t] == 0) continue;
      const Byte target = b.top(t);
      for (int k = 1; k <= longest; ++k) {
        if (!onto(b.col[c][n - k], target)) continue;
        if (k <= cardrules::movableRun(freeCells, emptyColumns) && offer(Step{kColumn, u8(c), kColumn, u8(t), u8(k)})) {
          return true;
        }
        break;
      }
    }
    if (emptyColumn >= 0) {
      // All of a column into an empty one changes nothing.
      const int most = std::min({longest, n - 1, cardrules::movableRun(freeCells, emptyColumns - 1)});
      for (int k = 1; k <= most; ++k) {
        if (offer(Step{kColumn, u8(c), kColumn, u8(emptyColumn), u8(k)})) return true;
      }
    }
  }
  if (freeCell >= 0) {
    for (int c = 0; c < kColumns; ++c) {
      if (b.len[c] != 0 && offer(Step{kColumn, u8(c), kCell, u8(freeCell), 1})) return true;
    }
  }
  return false;
}

// A position in 64 bytes: the cards column after column, the columns'
// lengths and the free cells; the foundations follow from the cards still
// in play.
struct Packed {
  Byte cards[52];
  uint8_t len[kColumns];
  Byte cell[kCells];
};

Packed pack(const Board& b) {
  Packed p{};
  int k = 0;
  for (int c = 0; c < kColumns; ++c) {
    std::memcpy(p.cards + k, b.col[c], b.len[c]);
    k += b.len[c];
    p.len[c] = b.len[c];
  }
  std::memcpy(p.cell, b.cell, sizeof p.cell);
  return p;
}

Board unpack(const Packed& p) {
  Board b;
  int k = 0;
  int inPlay[5] = {};
  for (int c = 0; c < kColumns; ++c) {
    std::memcpy(b.col[c], p.cards + k, p.len[c]);
    for (int i = 0; i < p.len[c]; ++i) ++inPlay[suitOf(p.cards[k + i])];
    k += p.len[c];
    b.len[c] = p.len[c];
  }
  std::memcpy(b.cell, p.cell, sizeof b.cell);
  for (Byte h : b.cell) {
    if (h != 0) ++inPlay[suitOf(h)];
  }
  for (int s = 1; s <= 4; ++s) {
    b.found[s] = static_cast<uint8_t>(13 - inPlay[s]);
    b.out += 13 - inPlay[s];
  }
  return b;
}

// A step in two bytes.
uint16_t code(const Step& s) {
  return static_cast<uint16_t>(s.fromKind | s.from << 2 | s.toKind << 5 | s.to << 7 | s.count << 10);
}
Step decode(uint16_t v) {
  Step s;
  s.fromKind = static_cast<Kind>(v & 3);
  s.from = static_cast<uint8_t>(v >> 2 & 7);
  s.toKind = static_cast<Kind>(v >> 5 & 3);
  s.to = static_cast<uint8_t>(v >> 7 & 7);
  s.count = static_cast<uint8_t>(v >> 10 & 31);
  return s;
}

// An opened position: where it came from, and every kCheckpoint moves deep
// the whole position (the others are rebuilt from the nearest one above
// them, a few moves away), so that it costs 12 bytes and a quarter of a
// position.
struct Node {
  uint32_t parent = 0;
  uint16_t via = 0;
  uint16_t depth = 0;
  uint32_t packed = UINT32_MAX;  // its position in the arena's positions, or none
};
constexpr int kCheckpoint = 4;

// Items in blocks that never move, so the store grows without a copy.
template <typename Item>
class Blocks {
 public:
  static constexpr size_t kBlock = 1024;
  uint32_t add(const Item& n) {
    if (count_ % kBlock == 0) blocks_.emplace_back(new Item[kBlock]);
    blocks_.back()[count_ % kBlock] = n;
    return static_cast<uint32_t>(count_++);
  }
  const Item& operator[](uint32_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  size_t bytes() const { return blocks_.size() * kBlock * sizeof(Item); }

 private:
  std::vector<std::unique_ptr<Item[]>> blocks_;
  size_t count_ = 0;
};

// The opened positions.
class Arena {
 public:
  uint32_t add(const Board& b, uint32_t parent, uint16_t via, uint16_t depth) {
    Node n{parent, via, depth, UINT32_MAX};
    if (depth % kCheckpoint == 0) n.packed = positions_.add(pack(b));
    return nodes_.add(n);
  }
  const Node& operator[](uint32_t i) const { return nodes_[i]; }
  // Node `i`'s position, played again from the nearest whole one above it.
  Board board(uint32_t i, const Board& root, Collection rule) const {
    Step line[kCheckpoint];
    int n = 0;
    while (nodes_[i].packed == UINT32_MAX && nodes_[i].parent != UINT32_MAX && n < kCheckpoint) {
      line[n++] = decode(nodes_[i].via);
      i = nodes_[i].parent;
    }
    Board b = nodes_[i].packed != UINT32_MAX ? unpack(positions_[nodes_[i].packed]) : root;
    while (n > 0) {
      play(b, line[--n]);
      collect(b, rule);
    }
    return b;
  }
  size_t bytes() const { return nodes_.bytes() + positions_.bytes(); }

 private:
  Blocks<Node> nodes_;
  Blocks<Packed> positions_;
};

// The moves of a line of steps from `start`, every card named; under the
// optional rule the harmless cards the search sent up after each step are
// moves too.
Move moveOf(const Step& s, Byte card) {
  Move m;
  m.card = Card{faceOf(card), suitOf(card)};
  m.fromKind = s.fromKind == kColumn ? Place::Column : Place::FreeCell;
  m.from = s.from + 1;
  m.toKind = s.toKind == kColumn ? Place::Column : s.toKind == kCell ? Place::FreeCell : Place::Foundation;
  m.to = s.toKind == kFoundation ? cardrules::downCellOf(suitOf(card)) : s.to + 1;
  m.count = s.count;
  return m;
}

std::vector<Move> movesOf(const Board& start, const std::vector<Step>& steps, Collection rule) {
  std::vector<Move> moves;
  auto record = [&](const Step& s, Byte card) { moves.push_back(moveOf(s, card)); };
  Board b = start;
  for (const Step& s : steps) {
    moves.push_back(moveOf(s, s.fromKind == kColumn ? b.col[s.from][b.len[s.from] - s.count] : b.cell[s.from]));
    play(b, s);
    if (rule == Collection::Optional) {
      collect(b, rule, record);
    } else {
      collect(b, rule);
    }
  }
  return moves;
}

// The budget a search runs under, and why it stopped.
class Spending {
 public:
  Spending(const SearchLimits& limits, const std::atomic<bool>* cancel, double started)
      : limits_(limits), cancel_(cancel), started_(started) {}
  // Looked at every few hundred positions.
  bool over(int64_t positions, size_t bytes) {
    if (positions >= limits_.positions || bytes > limits_.memoryBytes) return stopped_ = true;
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return stopped_ = cancelled_ = true;
    if (workSeconds() - started_ >= limits_.seconds) {
      return stopped_ = true;
    }
    return false;
  }
  bool stopped() const { return stopped_; }
  bool cancelled() const { return cancelled_; }

 private:
  SearchLimits limits_;
  const std::atomic<bool>* cancel_;
  double started_;
  bool stopped_ = false;
  bool cancelled_ = false;
};

// The position after `s` from `b` with its collection, unless a column
// would grow past kDepth (`truncated` is then set).
bool next(const Board& b, const Step& s, Collection rule, Board& out, bool& truncated) {
  if (s.toKind == kColumn && b.len[s.to] + s.count > kDepth) {
    truncated = true;
    return false;
  }
  out = b;
  play(out, s);
  collect(out, rule);
  return true;
}

// The positions seen and not yet opened, each as the opened position it
// comes from and the move (eight bytes until its turn comes), in a list per
// rank: pushing and taking the lowest cost next to nothing, and within a
// rank the newest comes first, which follows a promising line.
class Waiting {
 public:
  static constexpr int kRanks = 4096;
  static constexpr int kLowest = -512;  // scores run a little below 0 near a win
  void push(int rank, uint32_t parent, uint16_t via) {
    const int r = std::clamp(rank - kLowest, 0, kRanks - 1);
    auto& bucket = buckets_[static_cast<size_t>(r)];
    const size_t before = bucket.capacity();
    bucket.push_back(uint64_t{via} << 32 | parent);
    bytes_ += (bucket.capacity() - before) * sizeof(uint64_t);
    low_ = std::min(low_, r);
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  // The lowest rank's newest; only when not empty.
  void pop(uint32_t& parent, uint16_t& via) {
    while (buckets_[static_cast<size_t>(low_)].empty()) ++low_;
    auto& bucket = buckets_[static_cast<size_t>(low_)];
    const uint64_t entry = bucket.back();
    bucket.pop_back();
    --count_;
    parent = static_cast<uint32_t>(entry);
    via = static_cast<uint16_t>(entry >> 32);
  }
  size_t bytes() const { return bytes_ + sizeof buckets_; }

 private:
  std::array<std::vector<uint64_t>, kRanks> buckets_;
  int low_ = kRanks - 1;
  size_t count_ = 0;
  size_t bytes_ = 0;
};

// Best first: the position whose score is least among all those seen and
// not yet opened is opened next. It finds short wins fast, but it needs
// some 30 bytes a position seen, so it is not the search that proves a
// loss. Stepped a few positions at a time, so that several run side by side.
class BestFirst {
 public:
  enum class Status { Running, Won, Exhausted, Stuck };
  BestFirst(Collection rule, bool runs, const Weights& weights, const Board& root, size_t seenBytes)
      : rule_(rule), runs_(runs), weights_(weights), root_(root), seen_(seenBytes) {
    Board first = root;
    seen_.insert(keyOf(first), full_);
    open_.push(0, UINT32_MAX, 0);
  }
  // Opens up to `count` positions.
  Status step(int count);
  // The moves of the win, once Won.
  std::vector<Move> moves() const;
  int64_t positions() const { return positions_; }
  size_t bytes() const { return arena_.bytes() + seen_.bytes() + open_.bytes(); }

 private:
  Collection rule_;
  bool runs_;
  Weights weights_;
  Board root_;
  Seen seen_;
  Arena arena_;
  Waiting open_;
  bool full_ = false;
  bool truncated_ = false;
  int64_t positions_ = 0;
  uint32_t winner_ = 0;
  Step last_;
};

BestFirst::Status BestFirst::step(int count) {
  for (int k = 0; k < count; ++k) {
    if (open_.empty()) return truncated_ || full_ ? Status::Stuck : Status::Exhausted;
    if (full_) return Status::Stuck;
    uint32_t from = 0;
    uint16_t via = 0;
    open_.pop(from, via);
    Board b = root_;
    uint16_t depth = 0;
    if (from != UINT32_MAX) {
      b = arena_.board(from, root_, rule_);
      play(b, decode(via));
      collect(b, rule_);
      depth = static_cast<uint16_t>(arena_[from].depth + 1);
    }
    const uint32_t here = arena_.add(b, from, via, depth);
    const bool won = eachMove(b, rule_, runs_, [&](const Step& s) {
      Board c;
      if (!next(b, s, rule_, c, truncated_) || !seen_.insert(keyOf(c), full_)) return false;
      ++positions_;
      if (c.out == 52) {
        winner_ = here;
        last_ = s;
        return true;
      }
      open_.push(score(c, weights_) + depth * weights_.depth, here, code(s));
      return false;
    });
    if (won) return Status::Won;
  }
  return Status::Running;
}

std::vector<Move> BestFirst::moves() const {
  std::vector<Step> steps{last_};
  for (uint32_t i = winner_; arena_[i].parent != UINT32_MAX; i = arena_[i].parent) {
    steps.push_back(decode(arena_[i].via));
  }
  std::reverse(steps.begin(), steps.end());
  return movesOf(root_, steps, rule_);
}

// Depth first, the most promising move first, keeping nothing but the
// keys of the positions seen (about 11 bytes each) and the line being
// followed (some 330 bytes a move): what proves that no position reachable
// wins.
class DepthFirst {
 public:
  DepthFirst(Collection rule, bool runs, Spending& budget, size_t seenBytes)
      : rule_(rule), runs_(runs), budget_(budget), seen_(seenBytes) {}
  Result run(const Board& root, int64_t positionsBefore);

 private:
  struct Frame {
    Board position;
    uint32_t first = 0;  // its moves in `moves_`, best first
    uint32_t next = 0;
    uint16_t via = 0;
  };
  size_t bytes() const {
    return seen_.bytes() + frames_.capacity() * sizeof(Frame) + moves_.capacity() * sizeof(uint16_t);
  }
  bool open(const Board& b, uint16_t via);

  Collection rule_;
  bool runs_;
  Spending& budget_;
  Seen seen_;
  std::vector<Frame> frames_;
  std::vector<uint16_t> moves_;
  std::vector<std::pair<int, uint16_t>> ranked_;
  bool full_ = false;
  bool truncated_ = false;
  int64_t positions_ = 0;
  Step last_;
};

bool DepthFirst::open(const Board& b, uint16_t via) {
  ranked_.clear();
  const bool wins = eachMove(b, rule_, runs_, [&](const Step& s) {
    Board c;
    if (!next(b, s, rule_, c, truncated_) || !seen_.insert(keyOf(c), full_)) return false;
    ++positions_;
    if (c.out == 52) {
      last_ = s;
      return true;
    }
    ranked_.emplace_back(score(c, kWeights[0]), code(s));
    return false;
  });
  std::stable_sort(ranked_.begin(), ranked_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  Frame f;
  f.position = b;
  f.first = static_cast<uint32_t>(moves_.size());
  f.next = f.first;
  f.via = via;
  for (const auto& r : ranked_) moves_.push_back(r.second);
  frames_.push_back(f);
  return wins;
}

Result DepthFirst::run(const Board& root, int64_t positionsBefore) {
  Result result;
  Board first = root;
  seen_.insert(keyOf(first), full_);
  bool won = open(root, 0);
  for (int64_t k = 0; !won && !frames_.empty() && !full_; ++k) {
    if ((k & 255) == 0 && budget_.over(positionsBefore + positions_, bytes())) break;
    Frame& top = frames_.back();
    if (top.next == moves_.size()) {
      moves_.resize(top.first);
      frames_.pop_back();
      continue;
    }
    const uint16_t via = moves_[top.next++];
    Board b = top.position;
    play(b, decode(via));
    collect(b, rule_);
    won = open(b, via);
  }
  result.iterations = positions_;
  if (budget_.cancelled()) {
    result.verdict = Verdict::Cancelled;
  } else if (won) {
    result.verdict = Verdict::Winnable;
    std::vector<Step> steps;
    for (size_t i = 1; i < frames_.size(); ++i) steps.push_back(decode(frames_[i].via));
    steps.push_back(last_);
    result.moves = movesOf(root, steps, rule_);
  } else if (frames_.empty() && !full_ && !truncated_ && !budget_.stopped()) {
    result.verdict = Verdict::NotWinnable;
  }
  return result;
}

// The searches best first, side by side, each a slice at a time, until one
// wins, one runs out of positions to open (the position is lost), or the
// budget for them is spent.
Result sideBySide(Collection rule, const Board& root, const SearchLimits& limits, Spending& budget, bool& exhausted) {
  Result result;
  std::vector<BestFirst> searches;
  const size_t each = limits.memoryBytes / (2 * std::size(kWeights));
  for (const Weights& w : kWeights) searches.emplace_back(rule, !limits.singleCards, w, root, each);
  constexpr int kSlice = 64;
  constexpr int64_t kAlone = 100'000;
  exhausted = false;
  while (true) {
    int64_t positions = 0;
    size_t bytes = 0;
    for (const BestFirst& s : searches) {
      positions += s.positions();
      bytes += s.bytes();
    }
    result.iterations = positions;
    // Its own share spent, the proof may still come: only the clock, a
    // cancel or the whole budget end the search.
    if (positions >= limits.bestFirst || bytes > limits.memoryBytes || budget.over(positions, 0)) break;
    bool stuck = true;
    // The first alone while the position may be small: most wins, and a
    // small lost position's proof, come to it within kAlone positions, at a
    // quarter of the work of all four.
    const size_t active = positions < kAlone ? 1 : searches.size();
    for (size_t k = 0; k < active; ++k) {
      BestFirst& s = searches[k];
      switch (s.step(kSlice)) {
        case BestFirst::Status::Won:
          result.verdict = Verdict::Winnable;
          result.moves = s.moves();
          result.iterations = 0;
          for (const BestFirst& other : searches) result.iterations += other.positions();
          return result;
        case BestFirst::Status::Exhausted:
          exhausted = true;
          result.verdict = Verdict::NotWinnable;
          result.iterations = 0;
          for (const BestFirst& other : searches) result.iterations += other.positions();
          return result;
        case BestFirst::Status::Running:
          stuck = false;
          break;
        case BestFirst::Status::Stuck:
          break;
      }
    }
    if (stuck) break;
  }
  if (budget.cancelled()) result.verdict = Verdict::Cancelled;
  return result;
}

}  // namespace

double workSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Result search(const Position& position, Collection collection, const SearchLimits& limits,
              const std::atomic<bool>* cancel) {
  const auto started = std::chrono::steady_clock::now();
  const double startedWork = workSeconds();
  Result result;
  Board b;
  auto byte = [](const Card& c) -> int {
    if (!cardrules::isCard(c)) return -1;
    return c.suit * 16 + c.face;
  };
  for (size_t c = 0; c < position.columns.size(); ++c) {
    const auto& column = position.columns[c];
    if (column.size() > static_cast<size_t>(kDepth)) return result;  // no such column in a real game
    for (size_t i = 0; i < column.size(); ++i) {
      const int v = byte(column[i]);
      if (v < 0) return result;
      b.col[c][i] = static_cast<Byte>(v);
    }
    b.len[c] = static_cast<uint8_t>(column.size());
  }
  for (size_t h = 0; h < position.freeCells.size(); ++h) {
    if (position.freeCells[h].face == 0) continue;
    const int v = byte(position.freeCells[h]);
    if (v < 0) return result;
    b.cell[h] = static_cast<Byte>(v);
  }
  std::array<int, 80> count{};
  for (int d = 1; d <= 4; ++d) {
    const int face = position.foundations[static_cast<size_t>(d - 1)];
    if (face < 0 || face > 13) return result;
    const int suit = cardrules::suitOfDownCell(d);
    b.found[static_cast<size_t>(suit)] = static_cast<uint8_t>(face);
    b.out += face;
    for (int f = 1; f <= face; ++f) ++count[static_cast<size_t>(suit * 16 + f)];
  }
  for (int c = 0; c < kColumns; ++c) {
    for (int i = 0; i < b.len[c]; ++i) ++count[b.col[c][i]];
  }
  for (Byte h : b.cell) ++count[h];
  // Each card once, or the rules' reasoning holds for no such game.
  for (int suit = 1; suit <= 4; ++suit) {
    for (int f = 1; f <= 13; ++f) {
      if (count[static_cast<size_t>(suit * 16 + f)] != 1) return result;
    }
  }
  // Under the optional rule the harmless cards go up before anything else
  // (they are moves of the answer); under the table's own collection the
  // position stays as it is until the first move.
  std::vector<Move> first;
  if (collection == Collection::Optional) {
    collect(b, collection, [&](const Step& s, Byte card) { first.push_back(moveOf(s, card)); });
  }
  if (b.out == 52) {
    result.verdict = Verdict::Winnable;
  } else {
    Spending budget(limits, cancel, startedWork);
    bool exhausted = false;
    result = sideBySide(collection, b, limits, budget, exhausted);
    if (result.verdict == Verdict::Unknown && !budget.stopped()) {
      const int64_t before = result.iterations;
      result = DepthFirst(collection, !limits.singleCards, budget, limits.memoryBytes / 2).run(b, before);
      result.iterations += before;
    }
  }
  if (result.verdict == Verdict::Winnable) result.moves.insert(result.moves.begin(), first.begin(), first.end());
  // Without the runs the table allows, no search proves a loss under its
  // collection.
  if (result.verdict == Verdict::NotWinnable && limits.singleCards && collection == Collection::Automatic) {
    result.verdict = Verdict::Unknown;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace solver
