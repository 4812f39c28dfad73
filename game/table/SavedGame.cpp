#include "game/table/SavedGame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"
#include "game/card/Poker.h"
#include "game/table/NumberedDeal.h"

using namespace savedgame;

namespace {

template <size_t N>
bool sameCards(const std::array<cardrules::Card, N>& a, const std::vector<cardrules::Card>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

constexpr int kFaces = cardrules::FACE_COUNT;
constexpr int kSuits = cardrules::SUIT_COUNT;

bool namesCard(int32_t face, int32_t suit) { return cardrules::isCard({face, suit}); }

// A field of an entry; a missing one reads as 0, as an empty piece would.
int32_t field(const std::vector<int32_t>& entry, size_t i) { return i < entry.size() ? entry[i] : 0; }

std::string cardName(int32_t face, int32_t suit) { return std::to_string(face) + "," + std::to_string(suit); }

// Where each of the 52 cards was seen, to find a card held twice or not at all.
class CardCensus {
 public:
  // False (and `fault` set) when the card was seen already.
  bool see(int32_t face, int32_t suit, const std::string& where, std::string& fault) {
    std::string& seen = where_[static_cast<size_t>((suit - 1) * kFaces + (face - 1))];
    if (!seen.empty()) {
      fault = "card " + cardName(face, suit) + " is held twice (" + seen + " and " + where + ")";
      return false;
    }
    seen = where;
    return true;
  }
  bool complete(std::string& fault) const {
    for (size_t i = 0; i < where_.size(); ++i) {
      if (where_[i].empty()) {
        fault = "card " + cardName(static_cast<int32_t>(i % kFaces) + 1, static_cast<int32_t>(i / kFaces) + 1) +
                " is missing";
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<std::string> where_ = std::vector<std::string>(static_cast<size_t>(kFaces * kSuits));
};

std::string entryName(const std::string& key, size_t index) { return key + " entry " + std::to_string(index + 1); }

// A face-and-suit list (down cell, help cell, deck): every entry a card.
bool readCards(const engine::SettingsStore& store, const std::string& key, std::vector<cardrules::Card>& out,
               std::string& fault) {
  const auto entries = splitText(store.getStringForKey(key, ""));
  out.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t face = field(entries[i], 0);
    const int32_t suit = field(entries[i], 1);
    if (!namesCard(face, suit)) {
      fault = entryName(key, i) + " (" + cardName(face, suit) + ") names no card";
      return false;
    }
    out.push_back({face, suit});
  }
  return true;
}

}  // namespace

int32_t savedgame::number(const std::string& piece) {
  // atoi's reading, but a number too long for 32 bits saturates instead of
  // being undefined.
  size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    value = value * 10 + (piece[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

std::vector<std::vector<int32_t>> savedgame::splitText(const std::string& text) {
  std::vector<std::vector<int32_t>> entries;
  if (text.empty()) return entries;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    const size_t end = bar == std::string::npos ? text.size() : bar;
    std::vector<int32_t> fields;
    size_t piece = start;
    while (true) {
      const size_t comma = text.find(',', piece);
      const size_t stop = comma == std::string::npos || comma > end ? end : comma;
      fields.push_back(number(text.substr(piece, stop - piece)));
      if (stop == end) break;
      piece = stop + 1;
    }
    entries.push_back(std::move(fields));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return entries;
}

bool SavedGame::load(const engine::SettingsStore& store, SavedGame& out, std::string& fault) {
  fault.clear();
  out = SavedGame();
  if (store.getIntegerForKey(kStateKey, 0) != kPlayingState) return false;

  // Written as the low 32 bits. No game counts near 2^31 steps, seconds or
  // points, so a negative value is damage: it reads as 0, not as a count
  // above four thousand million.
  auto widened = [&](const char* key) {
    const int stored = store.getIntegerForKey(key, 0);
    if (stored >= 0) return static_cast<uint64_t>(stored);
    engine::logWarning("GameScene: the saved \"%s\" in %s is %d, out of range; reading 0", key, store.getPath().c_str(),
                       stored);
    return uint64_t{0};
  };
  out.gameSteps = widened(kStepKey);
  out.gameTime = widened(kTimeKey);
  out.gameScore = widened(kScoreKey);
  out.combo = store.getIntegerForKey(kComboKey, 0);

  CardCensus census;
  out.down.resize(cardrules::FOUNDATIONS);
  for (int n = 1; n <= cardrules::FOUNDATIONS; ++n) {
    const std::string key = indexedKey(kDownPrefix, static_cast<size_t>(n - 1));
    auto& cell = out.down[static_cast<size_t>(n - 1)];
    if (!readCards(store, key, cell, fault)) return false;
    // A down cell builds one suit from its Ace up; anything else could not
    // have been played there.
    for (size_t i = 0; i < cell.size(); ++i) {
      const cardrules::Face below = i == 0 ? 0 : cell[i - 1].face;
      if (!cardrules::foundationTakes(n, below, {cell[i].face, cell[i].suit})) {
        fault = entryName(key, i) + " (" + cardName(cell[i].face, cell[i].suit) + ") cannot lie on down cell " +
                std::to_string(n) + " there";
        return false;
      }
      if (!census.see(cell[i].face, cell[i].suit, key, fault)) return false;
    }
  }

  out.help.resize(cardrules::FREE_CELLS);
  for (int n = 1; n <= cardrules::FREE_CELLS; ++n) {
    const std::string key = indexedKey(kHelpPrefix, static_cast<size_t>(n - 1));
    auto& cell = out.help[static_cast<size_t>(n - 1)];
    if (!readCards(store, key, cell, fault)) return false;
    if (cell.size() > 1) {
      fault = key + " holds " + std::to_string(cell.size()) + " cards, a help cell holds one";
      return false;
    }
    for (const cardrules::Card& info : cell) {
      if (!census.see(info.face, info.suit, key, fault)) return false;
    }
  }

  out.move.resize(cardrules::COLUMNS);
  for (int n = 1; n <= cardrules::COLUMNS; ++n) {
    const std::string key = indexedKey(kMovePrefix, static_cast<size_t>(n - 1));
    const auto entries = splitText(store.getStringForKey(key, ""));
    auto& cell = out.move[static_cast<size_t>(n - 1)];
    cell.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const SavedCard card{field(entries[i], 0), field(entries[i], 1), field(entries[i], 2)};
      if (!namesCard(card.face, card.suit)) {
        fault = entryName(key, i) + " (" + cardName(card.face, card.suit) + ") names no card";
        return false;
      }
      // In a column a card lies face down (still being dealt) or face up.
      if (card.type != Poker::FACE_DOWN && card.type != Poker::IN_MOVE_CELL) {
        fault = entryName(key, i) + " has the card type " + std::to_string(card.type) + ", impossible in a move cell";
        return false;
      }
      if (!census.see(card.face, card.suit, key, fault)) return false;
      cell.push_back(card);
    }
  }

  if (!readCards(store, kCardListKey, out.cardList, fault)) return false;
  for (const cardrules::Card& info : out.cardList) {
    if (!census.see(info.face, info.suit, kCardListKey, fault)) return false;
  }
  if (!census.complete(fault)) return false;

  // The deal's deck only serves a replay: an unusable one costs the replay,
  // not the game.
  std::string cloneFault;
  CardCensus deck;
  if (readCards(store, kCloneListKey, out.cloneList, cloneFault)) {
    for (const cardrules::Card& info : out.cloneList) {
      if (!deck.see(info.face, info.suit, kCloneListKey, cloneFault)) break;
    }
    if (cloneFault.empty()) deck.complete(cloneFault);
  }
  if (!cloneFault.empty()) {
    out.cloneList.clear();
    out.cloneFault = cloneFault;
  }
  // A number counts only with the very deck it names; an older save without
  // the key is a shuffled deal.
  const int32_t number = store.getIntegerForKey(kDealNumberKey, 0);
  if (number != 0 && !out.cloneList.empty() && numbereddeal::isDealNumber(number) &&
      sameCards(numbereddeal::deck(number), out.cloneList)) {
    out.dealNumber = number;
  }

  for (const auto& entry : splitText(store.getStringForKey(kOperationKey, ""))) {
    // Records are not checked here: undoing a damaged one drops it.
    out.operations.push_back({field(entry, 0), field(entry, 1), field(entry, 2), field(entry, 3), field(entry, 4),
                              field(entry, 5), field(entry, 6), field(entry, 7), field(entry, 8), field(entry, 9)});
  }

  // The redo list only serves redo: an unusable one costs the redo, not the
  // game. Each entry must at least be a record of a known kind and a combo;
  // whether its move can be made is asked when it is redone.
  const auto redo = splitText(store.getStringForKey(kRedoKey, ""));
  for (size_t i = 0; i < redo.size(); ++i) {
    const auto& entry = redo[i];
    if (entry.size() != 11 || entry[0] < undo::HELP_TO_MOVE || entry[0] > undo::PROP_TO_DOWN || entry[10] < 0) {
      out.redo.clear();
      out.redoFault = entryName(kRedoKey, i) + " is no undone move";
      break;
    }
    out.redo.push_back(
        {{entry[0], entry[1], entry[2], entry[3], entry[4], entry[5], entry[6], entry[7], entry[8], entry[9]},
         entry[10]});
  }
  out.solverPlayed = store.getBoolForKey(kSolverPlayedKey, false);
  return true;
}

bool SavedGame::laidAsDealt() const {
  for (const auto* group : {&down, &help}) {
    for (const auto& cell : *group) {
      if (!cell.empty()) return false;
    }
  }
  if (!cardList.empty() || move.size() != static_cast<size_t>(cardrules::COLUMNS)) return false;
  // The deal takes the deck from its back, one card a column in turn, and
  // turns every card face up.
  const size_t deck = cloneList.empty() ? static_cast<size_t>(cardrules::DECK_SIZE) : cloneList.size();
  for (size_t c = 0; c < move.size(); ++c) {
    const auto& column = move[c];
    if (column.size() != (deck - c + cardrules::COLUMNS - 1) / cardrules::COLUMNS) return false;
    for (size_t r = 0; r < column.size(); ++r) {
      if (column[r].type != Poker::IN_MOVE_CELL) return false;
      if (cloneList.empty()) continue;
      const cardrules::Card& dealt = cloneList[deck - 1 - (c + r * cardrules::COLUMNS)];
      if (column[r].face != dealt.face || column[r].suit != dealt.suit) return false;
    }
  }
  return true;
}
