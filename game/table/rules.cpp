/*
 * Decides which moves the table's rules allow, without moving a card. Columns, help cells and down
 * cells are numbered from 1, and so is a card's row in its column, so each lookup subtracts one.
 * accepts picks the check for the target group, while selfCanMove answers separately whether a
 * card can be lifted with all that lies on it. The comparisons of rank and colour are left to
 * cardrules; the code here supplies the cards and counts and, for columns, the refusal tip.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/record/UserData.h"
#include "game/table/CellNumbers.h"
#include "game/table/GameScene.h"

using cells::inRange;

namespace {

constexpr float kRefusalTipTime = 2.0f;

// The language table's text with its two "%d" slots filled in order. The
// text is data, so only "%d" is honoured; any other '%' stays as written.
std::string fillTwoCounts(const std::string& format, int first, int second) {
  // With "%d of %d" and the counts 5 and 3 this gives "5 of 3". A third "%d" is copied as written,
  // because filled has reached 2.
  std::string out;
  int filled = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && filled < 2) {
      out += std::to_string(filled == 0 ? first : second);
      ++filled;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

bool TableForms::isdifferentcolor(int32_t a, int32_t b) { return cardrules::differentColours(a, b); }

// Tests the run from this card to the end of its column; every neighbouring pair must stack. Row 3
// of a five-card column compares indexes 2 with 3 and 3 with 4. The last card has no pair to
// compare and passes.
bool GameScene::selfCanMove(Poker* card) {
  if (card == nullptr) return false;
  if (card->cardType == Poker::IN_HELP_CELL) return true;
  // A card on a down cell still carries the column it last lay in; whatever
  // that old place says, no rule lets it leave the down cell, so it is not
  // lifted at all.
  if (card->cardType == Poker::IN_DOWN_CELL) return false;
  const auto c = static_cast<int64_t>(card->moveCell);
  const auto r = static_cast<int64_t>(card->row);
  if (!moveGroup.has(c)) return false;
  const auto& cell = moveCells[static_cast<size_t>(c - 1)];
  const auto n = static_cast<int64_t>(cell.size());
  if (!inRange(r, cell.size())) return false;
  for (int64_t i = r - 1; i + 1 < n; ++i) {
    const Poker* lower = cell[static_cast<size_t>(i)];
    const Poker* upper = cell[static_cast<size_t>(i + 1)];
    if (!cardrules::stacksOn({upper->face, upper->suit}, {lower->face, lower->suit})) return false;
  }
  return true;
}

// Counts empty help cells and empty columns and lets movableRun turn them into the longest run
// that may move. An empty target is normally left out, being the destination; it counts only for a
// king lying at row 1.
int GameScene::getCanMoveStep(Poker* card, int target) {
  int freeHelp = 0;
  for (const auto& cell : helpCells) freeHelp += cell.empty() ? 1 : 0;
  int emptyMove = 0;
  for (size_t i = 0; i < moveCells.size(); ++i) {
    if (!moveCells[i].empty()) continue;
    if (static_cast<int>(i) + 1 != target) {
      ++emptyMove;
    } else if (card != nullptr && card->face == cardrules::KING && card->row == 1) {
      ++emptyMove;
    }
  }
  return cardrules::movableRun(freeHelp, emptyMove);
}

// Checks the run's length and its fit on the target, not whether the run itself is in order; that
// is selfCanMove's part. Tips appear only when the caller asks for them and the player's switch is
// on.
bool GameScene::canMoveToCell(Poker* card, int target, bool showTips) {
  if (card == nullptr) return false;
  if (card->cardType == Poker::IN_DOWN_CELL) return false;
  if (card->cardType == Poker::IN_MOVE_CELL && static_cast<int64_t>(card->moveCell) == target) return false;
  if (!moveGroup.has(target)) return false;

  const bool tipsWanted = showTips && UserData::getInstance()->errorTipsSwitch;
  const bool fromHelp = card->cardType == Poker::IN_HELP_CELL;
  // Only a card lying in a column carries a run; a help-cell card goes alone.
  int needed = 1;
  if (!fromHelp) {
    if (!moveGroup.has(static_cast<int64_t>(card->moveCell))) return false;
    // Row 5 in a column of 7 needs 7 - 5 + 1 = 3 cards moved. The signed casts keep the
    // subtraction from wrapping round.
    needed = static_cast<int>(static_cast<int64_t>(moveCells[static_cast<size_t>(card->moveCell - 1)].size()) -
                              static_cast<int64_t>(card->row) + 1);
  }
  const int allowed = getCanMoveStep(card, target);
  // Always returns false, so the callers can show the tip and refuse in one statement.
  auto refuseTooLong = [&] {
    if (tipsWanted) {
      addTips(kRefusalTipTime, fillTwoCounts(languageText(textid::RUN_TOO_LONG), needed, allowed),
              asset::MOVE_TIPS_LAYOUT);
    }
    return false;
  };

  const auto& cell = moveCells[static_cast<size_t>(target - 1)];
  // An empty column takes a card of any rank here; only the run's length can refuse it.
  if (cell.empty()) {
    if (fromHelp || needed <= allowed) return true;
    return refuseTooLong();
  }
  const Poker* top = cell.back();
  if (cardrules::stacksOn({card->face, card->suit}, {top->face, top->suit})) {
    if (fromHelp || needed <= allowed) return true;
    return refuseTooLong();
  }
  if (tipsWanted) {
    // Rank is tested first, so a card wrong in both rank and colour gets the rank message.
    addTips(kRefusalTipTime,
            languageText(!cardrules::oneRankBelow(card->face, top->face) ? textid::WRONG_RANK : textid::WRONG_COLOUR),
            asset::MOVE_TIPS_LAYOUT);
  }
  return false;
}

namespace {

// A single card leaves its column only from the top: its row is the
// column's length.
bool topOfItsColumn(const CellGroup& columns, const Poker* card) {
  const auto c = static_cast<int64_t>(card->moveCell);
  return columns.has(c) && card->row == columns.cells[static_cast<size_t>(c - 1)].size();
}

}  // namespace

bool GameScene::canHeldToCell(Poker* card, int help) {
  if (card == nullptr) return false;
  if (card->cardType == Poker::IN_DOWN_CELL || card->cardType == Poker::IN_HELP_CELL) return false;
  // The column check comes first because only a single card fits a help cell; one with others
  // lying on it is refused.
  if (!topOfItsColumn(moveGroup, card) || !helpGroup.has(help)) return false;
  return helpCells[static_cast<size_t>(help - 1)].empty();
}

bool GameScene::canDownToCell(Poker* card, int down) {
  if (card == nullptr) return false;
  if (card->cardType == Poker::IN_DOWN_CELL) return false;
  // A help-cell card skips the column test, since it lies alone and its row says nothing about a
  // column.
  if (card->cardType != Poker::IN_HELP_CELL && !topOfItsColumn(moveGroup, card)) return false;
  if (!downGroup.has(down)) return false;
  const Poker* top = downGroup.top(down);
  // An empty down cell is passed on as rank 0.
  return cardrules::foundationTakes(down, top == nullptr ? 0 : top->face, {card->face, card->suit});
}

bool GameScene::accepts(const CellGroup& group, Poker* card, int n, bool showTips) {
  switch (group.role) {
    case CellGroup::Role::Move:
      return canMoveToCell(card, n, showTips);
    case CellGroup::Role::Help:
      return canHeldToCell(card, n);
    case CellGroup::Role::Down:
      return canDownToCell(card, n);
  }
  return false;
}
