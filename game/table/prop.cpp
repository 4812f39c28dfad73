#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/record/SaveQueue.h"
#include "game/record/UserData.h"
#include "game/table/CellNumbers.h"
#include "game/table/GameScene.h"

using engine::ui::centreOf;

namespace {

constexpr float kBadgeWidth = 25.0f;
// A game's props: the count a restored game could run up is bounded.
constexpr int kMaxPropsPerGame = 9998;

// Hangs a landed card under its new parent at the place the table gives it
// there. The flight aimed at that place; setting it rather than keeping the
// landing point holds even when the table was re-laid during the flight.
void settle(engine::Node* node, engine::Node* parent, const engine::Vec2& at) {
  engine::RefPtr<engine::Node> keep(node);
  node->removeFromParentAndCleanup(false);
  parent->addChild(node);
  node->setPosition(at);
  node->setScale(1.0f);
}

// Hangs the cards from `row` up (the card at `row` carries the rest) where
// the card at `row` - 1 would hold them: under that card one spacing down,
// or at the cell node's centre for the bottom row.
void hangColumnFrom(GameScene& table, int n, size_t row) {
  auto& column = table.moveCells[static_cast<size_t>(n - 1)];
  if (!cells::inRange(row, column.size())) return;
  Poker* card = column[row - 1];
  engine::Node* parent = row == 1 ? table.moveGroup.cellNode(n) : column[row - 2];
  if (parent == nullptr) return;
  engine::RefPtr<Poker> keep(card);
  card->removeFromParentAndCleanup(false);
  parent->addChild(card);
  if (row == 1) {
    // A bottom card rests on the cell itself; a respacing slide it may still
    // be running would carry it off the cell.
    card->stopAllActions();
    card->setPosition(centreOf(parent));
  } else {
    card->setPosition(engine::Vec2(0, -table.getCellSpace(n)));
  }
}

}  // namespace

void GameScene::updataPropNum() {
  auto* button = engine::ui::childByName<engine::ui::Button>(menuNode(), "prop");
  if (button == nullptr) return;
  if (engine::Node* badge = button->getChildByName("red")) {
    badge->setVisible(true);
    if (auto* num = engine::ui::childByName<engine::ui::Text>(badge, "num")) {
      num->setString(std::to_string(UserData::getInstance()->propNum));
      // Shrinks a long count into the badge, and lets a shorter one grow
      // back instead of keeping the scale an earlier count needed.
      const float width = num->getContentSize().width;
      num->setScale(width > kBadgeWidth ? kBadgeWidth / width : 1.0f);
    }
  }
  button->setBright(true);
  button->setTouchEnabled(true);
}

int GameScene::getPropDownCell() const {
  int best = 0;
  int64_t bestFace = 0;
  for (int d = 1; d <= static_cast<int>(downCells.size()); ++d) {
    const auto& cell = downCells[static_cast<size_t>(d - 1)];
    if (cell.empty()) return d;
    const int64_t needed = int64_t{cell.back()->face} + 1;
    if (best == 0 || needed < bestFace) {
      best = d;
      bestFace = needed;
    }
  }
  return best;
}

void GameScene::useProp() {
  UserData* user = UserData::getInstance();
  if (user->propNum == 0 || gameState != STATE_PLAYING || propsUsed > kMaxPropsPerGame || busy) return;
  // The prop spent, a first move's count of games and the lifted card's save
  // reach the store together.
  SaveQueue::Scope scope;
  startAddTime();
  user->setPropNum(user->propNum - 1);
  updataPropNum();
  propsUsed += 1;

  const int d = getPropDownCell();
  if (d == 0) return;
  const auto& down = downCells[static_cast<size_t>(d - 1)];
  const cardrules::Card needed{down.empty() ? cardrules::ACE : down.back()->face + 1, cardrules::suitOfDownCell(d)};
  auto isNeeded = [&needed](const Poker* card) { return card->face == needed.face && card->suit == needed.suit; };

  for (int m = 1; m <= static_cast<int>(moveCells.size()); ++m) {
    auto& column = moveCells[static_cast<size_t>(m - 1)];
    for (size_t i = 0; i < column.size(); ++i) {
      if (isNeeded(column[i])) {
        liftPropCard(m, static_cast<int>(i + 1), d);
        return;
      }
    }
  }
  for (int h = 1; h <= static_cast<int>(helpCells.size()); ++h) {
    const auto& cell = helpCells[static_cast<size_t>(h - 1)];
    if (!cell.empty() && isNeeded(cell.back())) {
      clickDownPoke(cell.back(), static_cast<unsigned long>(d), false);
      return;
    }
  }
  engine::logWarning("GameScene: the arrange prop found no card %d,%d for down cell %d", needed.face, needed.suit, d);
}

void GameScene::liftPropCard(int m, int r, int d, const Redo_Info* redo) {
  engine::Node* target = downGroup.cellNode(d);
  if (target == nullptr) return;
  auto& column = moveCells[static_cast<size_t>(m - 1)];
  Poker* card = column[static_cast<size_t>(r - 1)];
  engine::RefPtr<Poker> keep(card);

  // The cards lying on it close the gap: the card above takes its place and
  // carries the rest. Index r is the card above while the lifted one is
  // still in the vector; after the erase it is row r.
  column.erase(column.begin() + (r - 1));
  if (static_cast<size_t>(r) <= column.size()) hangColumnFrom(*this, m, static_cast<size_t>(r));

  busy = true;
  const engine::Vec2 start = convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition()));
  card->removeFromParentAndCleanup(false);
  // Whatever slide it was in makes way for the flight.
  card->stopAllActions();
  addChild(card);
  card->setPosition(start);
  card->setScale(getCardScale());
  const engine::Vec2 landing = convertToNodeSpace(target->convertToWorldSpace(centreOf(target)));
  card->runAction(engine::Sequence::create(
      engine::EaseSineOut::create(engine::MoveTo::create(MOVE_FLIGHT_TIME, landing)),
      engine::CallFuncN::create([this, target, m](engine::Node* node) { usePropCallFun(node, target, m); })));
  card->setCustomTouchEnabled(false);
  card->downCell = static_cast<uint64_t>(d);
  card->setType(Poker::IN_DOWN_CELL);

  downCells[static_cast<size_t>(d - 1)].push_back(card);
  for (size_t i = 0; i < column.size(); ++i) column[i]->row = i + 1;

  if (redo == nullptr) {
    combo += 1;
    const int points = comboPoints(combo);
    addScore(points);
    addOperation(PROP_TO_DOWN, m, r, 0, 0, 0, d, 0, 0, points);
  } else {
    // What the undo took back, exactly: the points, the combo, the record.
    combo = redo->combo;
    addScore(redo->op.score);
    recordOperation(redo->op);
    redoFlight = true;
    redoCombo = redo->combo;
  }

  updataMoveStrAtCell(m);
  updataDownStrAtCell(d);
  solve.positionChanged();
  save();
  updataTipList();
}

void GameScene::usePropCallFun(engine::Node* node, engine::Node* downCell, int n) {
  if (node != nullptr && downCell != nullptr && node->getParent() != nullptr) {
    settle(node, downCell, centreOf(downCell));
  }
  busy = false;
  updataCellSpace(n);
  // A redone prop lands as an undo does: the collections that followed it
  // are on the redo list to be made again one by one.
  const bool redo = redoFlight;
  redoFlight = false;
  if (!redo) {
    if (combo > 1) addComboEffect(combo - 1);
    autoCollect();
  }
  if (canWin()) sucess();
  if (!redo) UserData::getInstance()->playEffectSound(asset::ARRANGE_SOUND, 1);
}

void GameScene::userPropReturnCallFun(engine::Node* node, engine::Node* target, int n, int row, int down) {
  busy = false;
  // The prop given back and the board without its record reach the store
  // together, or a kill could return the prop twice.
  SaveQueue::Scope scope;
  UserData* user = UserData::getInstance();
  user->setPropNum(user->propNum + 1);
  updataPropNum();
  propsUsed -= 1;

  auto* card = dynamic_cast<Poker*>(node);
  if (card == nullptr || target == nullptr || !moveGroup.has(n) || !downGroup.has(down)) return;
  engine::RefPtr<Poker> keep(card);
  settle(card, target, row > 1 ? engine::Vec2(0, -getCellSpace(n)) : centreOf(target));
  card->moveCell = static_cast<uint64_t>(n);
  card->setType(Poker::IN_MOVE_CELL);

  auto& column = moveCells[static_cast<size_t>(n - 1)];
  const size_t at = static_cast<size_t>(row - 1);
  // The card that slid down into the gap goes back up, on the returned one.
  if (at < column.size()) {
    Poker* above = column[at];
    engine::RefPtr<Poker> keepAbove(above);
    above->removeFromParentAndCleanup(false);
    card->addChild(above);
    above->setPosition(engine::Vec2(0, -getCellSpace(n)));
  }

  auto& cell = downCells[static_cast<size_t>(down - 1)];
  if (!cell.empty() && cell.back() == card) cell.pop_back();
  column.insert(column.begin() + static_cast<std::ptrdiff_t>(std::min(at, column.size())), card);
  for (size_t i = 0; i < column.size(); ++i) column[i]->row = i + 1;

  updataMoveStrAtCell(n);
  updataDownStrAtCell(down);
  solve.positionChanged();
  updataTipList();
  save();
  // The column is a card longer again: it may need squeezing to stay above
  // the bar.
  updataCellSpace(n);
}
