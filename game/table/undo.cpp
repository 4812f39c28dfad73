#include <cstdio>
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
#include "engine/ui/Widget.h"
#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/record/SaveQueue.h"
#include "game/record/UserData.h"
#include "game/table/CellNumbers.h"
#include "game/table/GameScene.h"

namespace {

// A menu button enabled and bright, or disabled with the grey picture and
// caption.
void showButtonState(engine::Node* menu, const char* name, bool enabled, const char* picture, const char* grey) {
  auto* button = engine::ui::childByName<engine::ui::Button>(menu, name);
  if (button == nullptr) return;
  auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label");
  button->setTouchEnabled(enabled);
  button->loadTextureNormal(enabled ? picture : grey, engine::ui::Widget::TextureResType::PLIST);
  if (label != nullptr) {
    label->setTextColor(enabled ? engine::Color4B(255, 255, 255, 255) : engine::Color4B(74, 74, 74, 255));
  }
}

}  // namespace

void GameScene::updataBtnBackStatu() {
  showButtonState(menuNode(), "back", !operationList.empty() && gameState == STATE_PLAYING, "undo_button.png",
                  "undo_button_grey.png");
  // Everything that changes what undo can do changes what redo can.
  updataBtnRedoStatu();
}

void GameScene::updataBtnRedoStatu() {
  showButtonState(menuNode(), "redo", !redoList.empty() && gameState == STATE_PLAYING, "redo_button.png",
                  "redo_button_grey.png");
}

std::string TableForms::operationText(const Operation_Info& op) {
  char text[128];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", op.type, op.fromMoveCell, op.fromMoveRow,
                op.toMoveCell, op.toMoveRow, op.fromDownCell, op.toDownCell, op.fromHelpCell, op.toHelpCell, op.score);
  return text;
}

std::string TableForms::redoText(const Redo_Info& entry) {
  return operationText(entry.op) + "," + std::to_string(entry.combo);
}

void GameScene::addOperation(int type, int fromMoveCell, int fromMoveRow, int toMoveCell, int toMoveRow,
                             int fromDownCell, int toDownCell, int fromHelpCell, int toHelpCell, int score) {
  recordOperation({type, fromMoveCell, fromMoveRow, toMoveCell, toMoveRow, fromDownCell, toDownCell, fromHelpCell,
                   toHelpCell, score});
  // A new move takes the table away from the undone line.
  clearRedo();
}

void GameScene::recordOperation(const Operation_Info& op) {
  operationList.push_back(op);
  addStep(1, false);
  const std::string text = operationText(op);
  if (operationStr.empty()) {
    operationStr = text;
  } else {
    operationStr += "|" + text;
  }
  updataBtnBackStatu();
}

GameScene::Operation_Info GameScene::popOperation() {
  if (operationList.empty()) return {};
  const Operation_Info op = operationList.back();
  operationList.pop_back();
  // Cuts at the last bar: "A|B|C" becomes "A|B", and a text without a bar was the only record.
  // This relies on operationText writing no bar itself.
  const size_t bar = operationStr.rfind('|');
  if (bar == std::string::npos) {
    operationStr.clear();
  } else {
    operationStr.erase(bar);
  }
  combo = 0;
  // Taking a move back counts as a step of its own; it does not lower the count.
  addStep(1, false);
  updataBtnBackStatu();
  return op;
}

void GameScene::pushRedo(const Operation_Info& op, int comboBefore) {
  const Redo_Info entry{op, comboBefore};
  redoList.push_back(entry);
  const std::string text = redoText(entry);
  if (redoStr.empty()) {
    redoStr = text;
  } else {
    redoStr += "|" + text;
  }
  updataBtnRedoStatu();
}

GameScene::Redo_Info GameScene::popRedo() {
  if (redoList.empty()) return {};
  const Redo_Info entry = redoList.back();
  redoList.pop_back();
  const size_t bar = redoStr.rfind('|');
  if (bar == std::string::npos) {
    redoStr.clear();
  } else {
    redoStr.erase(bar);
  }
  updataBtnRedoStatu();
  return entry;
}

void GameScene::clearRedo() {
  redoList.clear();
  redoStr.clear();
  updataBtnRedoStatu();
}

void GameScene::returnTouch(engine::Ref* /*sender*/, engine::ui::TouchEventType type) {
  if (gameState != STATE_PLAYING) return;
  resetIdelTime();
  if (type != engine::ui::TouchEventType::ENDED) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  if (busy) return;

  // What the undo takes back, for a redo to give again.
  const int comboBefore = combo;
  const Operation_Info op = popOperation();
  // The card and the cell it goes back to, when the record names them.
  Poker* card = nullptr;
  CellGroup* back = nullptr;
  int target = 0;
  auto returnsTo = [&back, &target](CellGroup& group, int cell) {
    back = &group;
    target = cell;
  };
  const bool helpFree = helpGroup.has(op.fromHelpCell) && helpGroup.top(op.fromHelpCell) == nullptr;
  switch (op.type) {
    case HELP_TO_MOVE:
      card = moveGroup.at(op.toMoveCell, op.toMoveRow);
      if (card != nullptr && card == moveGroup.top(op.toMoveCell) && helpFree) returnsTo(helpGroup, op.fromHelpCell);
      break;
    case DOWN_TO_MOVE:
      card = moveGroup.at(op.toMoveCell, op.toMoveRow);
      if (card != nullptr && card == moveGroup.top(op.toMoveCell) && downGroup.has(op.fromDownCell)) {
        returnsTo(downGroup, op.fromDownCell);
      }
      break;
    case MOVE_TO_MOVE:
      card = moveGroup.at(op.toMoveCell, op.toMoveRow);
      if (card != nullptr && moveGroup.has(op.fromMoveCell) && op.fromMoveCell != op.toMoveCell) {
        returnsTo(moveGroup, op.fromMoveCell);
      }
      break;
    case MOVE_TO_DOWN:
      card = downGroup.top(op.toDownCell);
      if (card != nullptr && moveGroup.has(op.fromMoveCell)) returnsTo(moveGroup, op.fromMoveCell);
      break;
    case HELP_TO_DOWN:
      card = downGroup.top(op.toDownCell);
      if (card != nullptr && helpFree) returnsTo(helpGroup, op.fromHelpCell);
      break;
    case MOVE_TO_HELP:
      card = helpGroup.top(op.toHelpCell);
      if (card != nullptr && moveGroup.has(op.fromMoveCell)) returnsTo(moveGroup, op.fromMoveCell);
      break;
    case PROP_TO_DOWN:
      if (!returnPropCard(op)) break;
      if (op.score != 0) addScore(-op.score);
      pushRedo(op, comboBefore);
      return;
    default:
      // DOWN_TO_HELP is never recorded; it and unknown kinds only cost the
      // record, the step and the combo.
      return;
  }
  if (back == nullptr) {
    engine::logWarning("GameScene: the undo record %s names no card that can go back, it is dropped",
                       operationText(op).c_str());
    return;
  }
  // Only a move that is really taken back gives its points back.
  if (op.score != 0) addScore(-op.score);
  flyTo(*back, card, static_cast<unsigned long>(target), true);
  // The flight sets `busy` when it starts; only a move really taken back
  // can be made again.
  if (busy) pushRedo(op, comboBefore);
}

void GameScene::redoTouch(engine::Ref* /*sender*/, engine::ui::TouchEventType type) {
  if (gameState != STATE_PLAYING) return;
  resetIdelTime();
  if (type != engine::ui::TouchEventType::ENDED) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  if (busy || redoList.empty()) return;
  const Redo_Info entry = popRedo();
  if (!startRedo(entry)) {
    engine::logWarning("GameScene: the redo entry %s names no move the table can make, it is dropped",
                       redoText(entry).c_str());
  }
}

bool GameScene::startRedo(const Redo_Info& entry) {
  const Operation_Info& op = entry.op;
  // Redo is strictly last-in first-out after the undos, so every cell is as
  // it was just before the move; the rules are asked all the same, so a
  // damaged saved entry cannot make a move the table would refuse.
  auto landsAt = [this](int cell, int row) {
    return moveGroup.has(cell) && moveCells[static_cast<size_t>(cell - 1)].size() + 1 == static_cast<size_t>(row);
  };
  CellGroup* to = nullptr;
  int target = 0;
  Poker* card = nullptr;
  switch (op.type) {
    case HELP_TO_MOVE:
      card = helpGroup.top(op.fromHelpCell);
      if (canMoveToCell(card, op.toMoveCell, false) && landsAt(op.toMoveCell, op.toMoveRow)) {
        to = &moveGroup;
        target = op.toMoveCell;
      }
      break;
    case MOVE_TO_MOVE:
      card = moveGroup.at(op.fromMoveCell, op.fromMoveRow);
      if (selfCanMove(card) && canMoveToCell(card, op.toMoveCell, false) && landsAt(op.toMoveCell, op.toMoveRow)) {
        to = &moveGroup;
        target = op.toMoveCell;
      }
      break;
    case MOVE_TO_DOWN:
      card = moveGroup.at(op.fromMoveCell, op.fromMoveRow);
      if (canDownToCell(card, op.toDownCell)) {
        to = &downGroup;
        target = op.toDownCell;
      }
      break;
    case HELP_TO_DOWN:
      card = helpGroup.top(op.fromHelpCell);
      if (canDownToCell(card, op.toDownCell)) {
        to = &downGroup;
        target = op.toDownCell;
      }
      break;
    case MOVE_TO_HELP:
      card = moveGroup.at(op.fromMoveCell, op.fromMoveRow);
      if (canHeldToCell(card, op.toHelpCell)) {
        to = &helpGroup;
        target = op.toHelpCell;
      }
      break;
    case PROP_TO_DOWN:
      return redoProp(entry);
    default:
      // No rule lets a card leave a down cell, and other kinds name no move.
      return false;
  }
  if (to == nullptr) return false;
  // The flight in undo mode records, scores and collects nothing; the redo
  // puts back the record and the points now, and the combo when it lands.
  redoFlight = true;
  redoCombo = entry.combo;
  flyTo(*to, card, static_cast<unsigned long>(target), true);
  if (!busy) {
    redoFlight = false;
    return false;
  }
  recordOperation(op);
  if (op.score != 0) addScore(op.score);
  return true;
}

bool GameScene::redoProp(const Redo_Info& entry) {
  const Operation_Info& op = entry.op;
  UserData* user = UserData::getInstance();
  Poker* card = moveGroup.at(op.fromMoveCell, op.fromMoveRow);
  if (card == nullptr || user->propNum == 0 || !downGroup.has(op.toDownCell) ||
      downGroup.cellNode(op.toDownCell) == nullptr) {
    return false;
  }
  const Poker* top = downGroup.top(op.toDownCell);
  if (!cardrules::foundationTakes(op.toDownCell, top == nullptr ? 0 : top->face, {card->face, card->suit})) {
    return false;
  }
  // The prop spent again and the lifted card's save reach the store
  // together, as the prop's own use does.
  SaveQueue::Scope scope;
  user->setPropNum(user->propNum - 1);
  updataPropNum();
  propsUsed += 1;
  liftPropCard(op.fromMoveCell, op.fromMoveRow, op.toDownCell, &entry);
  return true;
}

bool GameScene::returnPropCard(const Operation_Info& op) {
  Poker* card = downGroup.top(op.toDownCell);
  if (card == nullptr || card->getParent() == nullptr || !moveGroup.has(op.fromMoveCell)) return false;
  const int n = op.fromMoveCell;
  const int row = op.fromMoveRow;
  const auto& column = moveCells[static_cast<size_t>(n - 1)];
  // The card goes back between the cards that were below and above it: any
  // row from the bottom to one past the top names a place.
  if (!cells::inRange(row, column.size() + 1)) return false;
  engine::Node* target = row > 1 ? column[static_cast<size_t>(row - 2)] : moveGroup.cellNode(n);
  if (target == nullptr) return false;

  busy = true;
  const engine::Vec2 start = convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition()));
  engine::RefPtr<Poker> keep(card);
  card->removeFromParentAndCleanup(false);
  addChild(card);
  card->setPosition(start);
  card->setScale(getCardScale());
  const engine::Vec2 point = row > 1 ? engine::Vec2(0, -getCellSpace(n)) : engine::ui::centreOf(target);
  const engine::Vec2 landing = convertToNodeSpace(target->convertToWorldSpace(point));
  const int down = op.toDownCell;
  card->runAction(
      engine::Sequence::create(engine::EaseSineOut::create(engine::MoveTo::create(MOVE_FLIGHT_TIME, landing)),
                               engine::CallFuncN::create([this, target, n, row, down](engine::Node* node) {
                                 userPropReturnCallFun(node, target, n, row, down);
                               })));
  return true;
}
