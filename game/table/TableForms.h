#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/SettingsBatch.h"
#include "game/card/CardRules.h"
#include "game/table/CellGroup.h"
#include "game/table/SavedGame.h"
#include "game/table/UndoRecords.h"

namespace engine {
class Node;
class SettingsStore;
}  // namespace engine

class Poker;

// The table's pure functions and the plain types they speak of: the deck,
// the text forms the saved game writes and the steps that write it, the
// clock's text and the combo's points. They read no table, so the tests and
// the benchmarks call them without one; the table has them as its own.
struct TableForms {
  using Card_Info = cardrules::Card;
  using Operation_Info = undo::Operation_Info;
  using Redo_Info = undo::Redo_Info;

  // --- model.cpp ---------------------------------------------------------------
  // The cell node numbered n under a container, or null.
  static engine::Node* cellNode(engine::Node* container, int n) { return CellGroup::cellIn(container, n); }
  // The 52 cards, suit 1 to 4, each Ace to King.
  static std::vector<Card_Info> newDeck();
  // Text forms of cards and cells, as the saved game writes them.
  static std::string cardInfoText(const Card_Info& info);
  static std::string cardInfoListText(const std::vector<Card_Info>& list);
  static std::string moveCellText(const std::vector<Poker*>& cell);
  static std::string plainCellText(const std::vector<Poker*>& cell);

  // --- rules.cpp and autocollect.cpp: the card rules under the table's names ---
  static bool isdifferentcolor(int32_t a, int32_t b);
  // The down cell a suit is collected on (1 to 4; 0 for no suit).
  static int getDownIndex(int32_t suit);

  // --- deal.cpp ----------------------------------------------------------------
  // The deck whose deal lays numbered deal n.
  static std::vector<Card_Info> numberedDeck(int32_t n);

  // --- undo.cpp ----------------------------------------------------------------
  // "%d,...,%d" of the ten fields.
  static std::string operationText(const Operation_Info& op);
  // The record's ten fields and the combo, joined by ",".
  static std::string redoText(const Redo_Info& entry);

  // --- hints.cpp ---------------------------------------------------------------
  // One hinted move.
  struct Tips_info {
    Poker* card = nullptr;
    int toMoveCell = 0;
    int count = 0;
    int toHelpCell = 0;
    int toDownCell = 0;
    int type = 0;
  };

  // --- score.cpp ---------------------------------------------------------------
  // " mm:ss" as the time label prints it (minutes may pass 99).
  static std::string formatGameTime(uint64_t seconds);
  // Points of a collection by the combo count after it: 10, 15 (2 to 5), 20.
  static int comboPoints(int comboCount);

  // --- savegame.cpp ------------------------------------------------------------
  // A save's writing steps, in the saved game's order, and all of them as
  // one all-or-nothing batch.
  static void saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveRedo(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void saveSolverPlayed(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static void addSnapshot(engine::SettingsBatch& batch, const SaveSnapshot& snapshot);
  static bool writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snapshot);
};
