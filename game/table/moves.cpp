#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/ui/Helper.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/record/SaveQueue.h"
#include "game/record/UserData.h"
#include "game/table/CellNumbers.h"
#include "game/table/GameScene.h"

using cells::inRange;
using engine::ui::centreOf;
using Role = CellGroup::Role;

namespace {

constexpr const char* kDownEffect = "effect/down.plist";

// A cell node's own rectangle in world space, whatever it holds.
engine::Rect worldBox(const engine::Node* node) {
  const engine::Size size = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
}

// Boxes that only share an edge count as overlapping.
bool boxesMeet(const engine::Rect& a, const engine::Rect& b) {
  return a.getMinX() <= b.getMaxX() && b.getMinX() <= a.getMaxX() && a.getMinY() <= b.getMaxY() &&
         b.getMinY() <= a.getMaxY();
}

// Moves a card under a new parent at a point of the parent's space, keeping
// it alive across the hand-over.
void rehang(Poker* card, engine::Node* parent, const engine::Vec2& at, bool cleanup) {
  engine::RefPtr<Poker> keep(card);
  card->removeFromParentAndCleanup(cleanup);
  parent->addChild(card);
  card->setPosition(at);
  // A card that flew carries the table's card scale. Under its new parent it takes on the parent's
  // scale, so its own goes back to 1.
  card->setScale(1.0f);
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Move:
      return "move";
    case Role::Help:
      return "help";
    case Role::Down:
      return "down";
  }
  return "";
}

// The kind of move a card lying as `from` makes into a cell of `to`; 0 for
// one no rule allows.
int kindOf(Poker::Card_Type from, Role to) {
  const bool fromMove = from == Poker::IN_MOVE_CELL;
  const bool fromHelp = from == Poker::IN_HELP_CELL;
  const bool fromDown = from == Poker::IN_DOWN_CELL;
  switch (to) {
    case Role::Move:
      return fromMove   ? GameScene::MOVE_TO_MOVE
             : fromHelp ? GameScene::HELP_TO_MOVE
             : fromDown ? GameScene::DOWN_TO_MOVE
                        : 0;
    case Role::Help:
      return fromMove ? GameScene::MOVE_TO_HELP : fromDown ? GameScene::DOWN_TO_HELP : 0;
    case Role::Down:
      return fromMove ? GameScene::MOVE_TO_DOWN : fromHelp ? GameScene::HELP_TO_DOWN : 0;
  }
  return 0;
}

// Takes a single card off the top of the cell it lies in (the cell its type
// and cell number name) and rebuilds that cell's saved text; false, with
// nothing changed, when the card is not there, which the move rules never
// let happen.
bool takeOffTop(GameScene& table, Poker* card) {
  CellGroup* group = table.groupOf(card->cardType);
  if (group == nullptr) return false;
  const auto n = static_cast<int64_t>(group->cellOf(card));
  if (!group->has(n) || group->top(n) != card) {
    if (group->has(n)) {
      engine::logError("GameScene: the card %d,%d is not the top of its %s cell, the move is dropped", card->face,
                       card->suit, roleName(group->role));
    }
    return false;
  }
  group->cells[static_cast<size_t>(n - 1)].pop_back();
  group->updateText(n);
  return true;
}

// Lifts a card onto the table where it is on screen and flies it to `landing`
// (table space); the cards lying on it travel as its descendants.
void fly(GameScene* table, Poker* card, const engine::Vec2& landing, std::function<void(engine::Node*)> done) {
  // Must be worked out before the card is removed, while it still has a parent to convert from.
  const engine::Vec2 start = table->convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition()));
  engine::RefPtr<Poker> keep(card);
  card->removeFromParent();
  table->addChild(card);
  card->setPosition(start);
  card->setScale(table->getCardScale());
  card->runAction(engine::Sequence::create(
      engine::EaseSineOut::create(engine::MoveTo::create(GameScene::MOVE_FLIGHT_TIME, landing)),
      engine::CallFuncN::create(std::move(done))));
  // A card in flight must not be picked up; the landing callbacks switch its touch on again.
  card->setCustomTouchEnabled(false);
}

// All three targets are asked, the move cells first, before one is chosen
// (the move cells' refusal tip shows even when a down cell takes the card);
// the card goes to a down cell first, then a move cell, then a help cell.
template <typename Target, typename Place>
bool placeAtFirst(GameScene& table, const Target& target, const Place& place) {
  const int toMove = target(table.moveGroup);
  const int toHelp = target(table.helpGroup);
  const int toDown = target(table.downGroup);
  if (toDown != 0) {
    place(table.downGroup, toDown);
  } else if (toMove != 0) {
    place(table.moveGroup, toMove);
  } else if (toHelp != 0) {
    place(table.helpGroup, toHelp);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int GameScene::tapTarget(const CellGroup& group, Poker* card) {
  if (!selfCanMove(card)) return 0;
  // The lowest cell that takes the card; in a column, one with cards before
  // an empty one.
  int firstEmpty = 0;
  for (int n = 1; n <= group.count; ++n) {
    if (!accepts(group, card, n, false)) continue;
    if (group.top(n) != nullptr) return n;
    if (firstEmpty == 0) firstEmpty = n;
  }
  return firstEmpty;
}

bool GameScene::collides(const CellGroup& group, Poker* card, int n) {
  if (card == nullptr) return false;
  if (group.role == Role::Move) {
    if (!group.has(n)) return false;
    if (card->cardType == Poker::IN_MOVE_CELL && static_cast<int64_t>(card->moveCell) == n) return false;
    // A column reaches as far as its top card.
    if (const Poker* top = group.top(n)) return boxesMeet(card->getBoundingBox(), top->getBoundingBox());
  } else if (!group.numbers(n)) {
    return false;
  }
  const engine::Node* node = group.cellNode(n);
  return node != nullptr && boxesMeet(card->getBoundingBox(), worldBox(node));
}

int GameScene::dropTarget(const CellGroup& group, Poker* card) {
  for (int n = 1; n <= group.count; ++n) {
    if (collides(group, card, n) && accepts(group, card, n, false)) return n;
  }
  // Nothing takes the card: a column explains the refusal of the lowest
  // cell it is over, once.
  if (group.role != Role::Move) return 0;
  for (int n = 1; n <= group.count; ++n) {
    if (collides(group, card, n)) {
      accepts(group, card, n, true);
      break;
    }
  }
  return 0;
}

bool GameScene::dropPoke(Poker* card) {
  return placeAtFirst(
      *this, [this, card](const CellGroup& group) { return dropTarget(group, card); },
      [this, card](CellGroup& group, int n) { placeCard(group, card, static_cast<unsigned long>(n), false); });
}

bool GameScene::tapPoke(Poker* card) {
  return placeAtFirst(
      *this, [this, card](const CellGroup& group) { return tapTarget(group, card); },
      [this, card](CellGroup& group, int n) { flyTo(group, card, static_cast<unsigned long>(n), false); });
}

void GameScene::flyTo(CellGroup& group, Poker* card, unsigned long n, bool undo) {
  if (busy) return;
  // A flight needs a card on stage and a cell to land in; without either
  // nothing starts, so `busy` is never left set by a flight that cannot end.
  if (card == nullptr || card->getParent() == nullptr || !group.has(static_cast<int64_t>(n))) return;
  engine::Node* cell = group.cellNode(static_cast<int64_t>(n));
  if (cell == nullptr) return;
  busy = true;
  // A column takes the card on its top card, every other cell at its centre.
  engine::Vec2 world = cell->convertToWorldSpace(centreOf(cell));
  if (Poker* top = group.role == Role::Move ? group.top(static_cast<int64_t>(n)) : nullptr) {
    const float space = top->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace;
    world = top->convertToWorldSpace(engine::Vec2(0, -space));
  }
  fly(this, card, convertToNodeSpace(world),
      [this, &group, n, undo](engine::Node* node) { landed(group, node, n, undo); });
}

void GameScene::landed(CellGroup& group, engine::Node* node, unsigned long n, bool undo) {
  busy = false;
  auto* card = dynamic_cast<Poker*>(node);
  if (card != nullptr) {
    engine::RefPtr<Poker> keep(card);
    placeCard(group, card, n, undo);
    card->setCustomTouchEnabled(true);
  }
  // A landing the completion refused ends the redo's flight all the same.
  redoFlight = false;
}

void GameScene::placeCard(CellGroup& group, Poker* card, unsigned long n, bool undo) {
  const auto cell = static_cast<int64_t>(n);
  if (card == nullptr || !group.has(cell)) return;
  const bool column = group.role == Role::Move;
  // Where the card comes to rest: on a column's top card, else at the cell's
  // centre.
  auto& target = group.cells[n - 1];
  const size_t below = target.size();
  engine::Node* parent = nullptr;
  engine::Vec2 at;
  if (column && below > 0) {
    parent = target.back();
    at = engine::Vec2(0, -(target.back()->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace));
  } else {
    parent = group.cellNode(cell);
    if (parent == nullptr) return;
    at = centreOf(parent);
  }
  // A first move's count of games and its save are one commit.
  SaveQueue::Scope scope;
  const uint64_t oc = card->moveCell;
  const uint64_t orow = card->row;
  const uint64_t od = card->downCell;
  const uint64_t oh = card->helpCell;
  const Poker::Card_Type type = card->cardType;
  const int kind = kindOf(type, group.role);
  if (kind == 0) return;

  if (column && type == Poker::IN_MOVE_CELL) {
    // A card leaves its column with every card lying on it.
    if (!moveGroup.has(static_cast<int64_t>(oc)) || oc == n) return;
    auto& source = moveCells[static_cast<size_t>(oc - 1)];
    if (!inRange(orow, source.size()) || source[static_cast<size_t>(orow - 1)] != card) return;
    const auto first = source.begin() + static_cast<std::ptrdiff_t>(orow - 1);
    target.insert(target.end(), first, source.end());
    source.erase(first, source.end());
    updataMoveStrAtCell(static_cast<int>(oc));
  } else {
    if (!takeOffTop(*this, card)) return;
    target.push_back(card);
  }
  // Only a move that happens starts the clock (and counts the game).
  startAddTime();

  // A run into a column leaves its slides behind; elsewhere the card's own
  // actions (a flip) go on.
  rehang(card, parent, at, column);
  for (size_t i = below; i < target.size(); ++i) {
    group.setCellOf(target[i], n);
    if (column) target[i]->row = i + 1;
    target[i]->setType(group.cardType);
  }

  // Only a collection keeps the combo going, and only a move of the player's
  // own scores it.
  int points = 0;
  if (group.role != Role::Down) {
    combo = 0;
  } else if (!undo) {
    const int before = combo;
    combo = before + 1;
    points = comboPoints(combo);
    if (before > 0) addComboEffect(before);
    addScore(points);
  }
  if (!undo) {
    // The source fields of the other groups keep whatever the card held.
    Operation_Info op{kind, static_cast<int32_t>(oc), static_cast<int32_t>(orow), 0, 0, 0, 0, 0, 0, points};
    switch (group.role) {
      case Role::Move:
        op.toMoveCell = static_cast<int32_t>(n);
        op.toMoveRow = static_cast<int32_t>(below + 1);
        op.fromDownCell = static_cast<int32_t>(od);
        op.fromHelpCell = static_cast<int32_t>(oh);
        break;
      case Role::Help:
        op.fromDownCell = static_cast<int32_t>(od);
        op.toHelpCell = static_cast<int32_t>(n);
        break;
      case Role::Down:
        op.toDownCell = static_cast<int32_t>(n);
        op.fromHelpCell = static_cast<int32_t>(oh);
        break;
    }
    addOperation(op.type, op.fromMoveCell, op.fromMoveRow, op.toMoveCell, op.toMoveRow, op.fromDownCell, op.toDownCell,
                 op.fromHelpCell, op.toHelpCell, op.score);
    if (group.role != Role::Down) {
      UserData::getInstance()->playEffectSound(asset::RIGHT_SOUND, 1);
    } else {
      const int k = combo % asset::COLLECT_SOUNDS == 0 ? asset::COLLECT_SOUNDS : combo % asset::COLLECT_SOUNDS;
      UserData::getInstance()->playEffectSound(asset::collectSound(k), 1);
      if (engine::ParticleSystem* effect = engine::ParticleSystem::create(kDownEffect)) {
        addChild(effect, DOWN_EFFECT_Z);
        effect->setAutoRemoveOnFinish(true);
        effect->setPosition(convertToNodeSpace(parent->convertToWorldSpace(centreOf(parent))));
        const std::string texture = "effect/suit_" + std::to_string(card->suit) + ".png";
        if (engine::Texture2D* picture = engine::TextureCache::getInstance().addImage(texture)) {
          effect->setTexture(picture);
        }
      }
    }
  }
  group.updateText(cell);
  landRedo();
  solve.positionChanged();
  save();
  updataTipList();
  if (column) updataCellSpace(static_cast<int>(n));
  updataCellSpace(static_cast<int>(oc));
  if (!undo) autoCollect();
  // A redo that lays the last card wins as the move itself would have.
  if (group.role == Role::Down && canWin()) sucess();
}

void GameScene::landRedo() {
  if (!redoFlight) return;
  redoFlight = false;
  combo = redoCombo;
}
