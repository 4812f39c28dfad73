#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/card/CardRules.h"
#include "game/table/UndoRecords.h"

namespace engine {
class SettingsStore;
}

// The game in progress as the settings store keeps it: the keys, what one
// save writes (taken on the main thread, so the writer thread never touches
// the table), and what a restore reads back, checked before anything of the
// table changes.
namespace savedgame {

// The three cell groups' keys end in the cell's number from 0 ("save_move0"
// to "save_move7").
inline constexpr const char* kStateKey = "save_game_state";
inline constexpr const char* kStepKey = "save_step";
inline constexpr const char* kTimeKey = "save_time";
inline constexpr const char* kScoreKey = "save_score";
inline constexpr const char* kComboKey = "game_combo";
inline constexpr const char* kDownPrefix = "save_down";
inline constexpr const char* kMovePrefix = "save_move";
inline constexpr const char* kHelpPrefix = "save_help";
inline constexpr const char* kCardListKey = "card_list";
inline constexpr const char* kCloneListKey = "clone_list";
inline constexpr const char* kOperationKey = "oprate_step";
// The redo list: entries of eleven numbers, the record and the combo.
inline constexpr const char* kRedoKey = "redo_step";
// Solve-from-here played a move of the game, so its win is not counted.
inline constexpr const char* kSolverPlayedKey = "solver_played";
// The classic number of the deal in "clone_list", 0 for a shuffled one;
// written with it.
inline constexpr const char* kDealNumberKey = "deal_number";

// The saved state that means a game is under way: the table's state while
// a game is in play.
inline constexpr int kPlayingState = 3;

inline std::string indexedKey(const char* prefix, size_t index) { return prefix + std::to_string(index); }

// The store keeps 32-bit ints: the low 32 bits of a 64-bit counter go in.
inline int counter(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// A saved text's entries, each split at its commas into numbers read the way
// atoi reads them (saturating instead of overflowing).
std::vector<std::vector<int32_t>> splitText(const std::string& text);
int32_t number(const std::string& piece);

}  // namespace savedgame

// Everything one full save writes.
struct SaveSnapshot {
  int gameState = 0;
  uint64_t gameSteps = 0;
  uint64_t gameTime = 0;
  uint64_t gameScore = 0;
  int combo = 0;
  std::vector<std::string> downStr;  // 4
  std::vector<std::string> moveStr;  // 8
  std::vector<std::string> helpStr;  // 4
  std::string cardListStr;
  std::string operationStr;
  std::string redoStr;
  bool solverPlayed = false;
};

// One card of a saved move cell: face, suit and the card type it had.
struct SavedCard {
  int32_t face = 0;
  int32_t suit = 0;
  int32_t type = 0;
};

// The saved game as read back from the store.
struct SavedGame {
  uint64_t gameSteps = 0;
  uint64_t gameTime = 0;
  uint64_t gameScore = 0;
  int combo = 0;
  std::vector<std::vector<cardrules::Card>> down;  // 4 cells, bottom card first
  std::vector<std::vector<cardrules::Card>> help;  // 4
  std::vector<std::vector<SavedCard>> move;        // 8
  std::vector<cardrules::Card> cardList;
  // Empty when the saved deck of the deal was unusable (a replay then
  // shuffles anew); cloneFault says why.
  std::vector<cardrules::Card> cloneList;
  std::string cloneFault;
  // 0 unless the key names the very deck in cloneList.
  int32_t dealNumber = 0;
  std::vector<undo::Operation_Info> operations;
  // Empty when the saved redo list was unusable (the game is restored
  // without it); redoFault says why.
  std::vector<undo::Redo_Info> redo;
  std::string redoFault;
  bool solverPlayed = false;

  // False with `fault` empty when no game is saved, false with the fault
  // named when the saved table is damaged; the store is only read.
  static bool load(const engine::SettingsStore& store, SavedGame& out, std::string& fault);
  // Whether the saved cells are exactly what the deal lays from the saved
  // deck (without a usable deck: the dealt shape, nothing parked or home).
  bool laidAsDealt() const;
};
