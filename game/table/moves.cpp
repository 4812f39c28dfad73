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
#include "game/record/UserData.h"
#include "game/table/CellNumbers.h"
#include "game/table/GameScene.h"

using cells::inRange;
using engine::ui::centreOf;

namespace {

constexpr const char* kRightSound = "sound/Right.mp3";
constexpr const char* kDownEffect = "effect/down.plist";
constexpr int kCollectSounds = 10;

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
  card->setScale(1.0f);
}

}  // namespace

int GameScene::getClickMoveCell(Poker* card) {
  if (!selfCanMove(card)) return 0;
  int firstEmpty = 0;
  for (int c = 1; c <= static_cast<int>(moveCells.size()); ++c) {
    if (card->cardType == Poker::IN_MOVE_CELL && static_cast<int64_t>(card->moveCell) == c) continue;
    if (!canMoveToCell(card, c, false)) continue;
    if (!moveCells[static_cast<size_t>(c - 1)].empty()) return c;
    if (firstEmpty == 0) firstEmpty = c;
  }
  return firstEmpty;
}

int GameScene::getClickHelpCell(Poker* card) {
  for (int i = 1; i <= HELP_CELL_COUNT; ++i) {
    if (canHeldToCell(card, i)) return i;
  }
  return 0;
}

int GameScene::getClickDownCell(Poker* card) {
  for (int i = 1; i <= DOWN_CELL_COUNT; ++i) {
    if (canDownToCell(card, i)) return i;
  }
  return 0;
}

bool GameScene::isCollisonMoveCell(Poker* card, int n) {
  if (card == nullptr || n < 1 || n > static_cast<int>(moveCells.size())) return false;
  if (card->cardType == Poker::IN_MOVE_CELL && static_cast<int64_t>(card->moveCell) == n) return false;
  const auto& cell = moveCells[static_cast<size_t>(n - 1)];
  if (!cell.empty()) return boxesMeet(card->getBoundingBox(), cell.back()->getBoundingBox());
  const engine::Node* node = cellNode(moveNode, n);
  return node != nullptr && boxesMeet(card->getBoundingBox(), worldBox(node));
}

bool GameScene::isCollisonHelpCell(Poker* card, int n) {
  if (card == nullptr || n < 1 || n > HELP_CELL_COUNT) return false;
  const engine::Node* node = cellNode(helpNode, n);
  return node != nullptr && boxesMeet(card->getBoundingBox(), worldBox(node));
}

bool GameScene::isCollisonDownCell(Poker* card, int n) {
  if (card == nullptr || n < 1 || n > DOWN_CELL_COUNT) return false;
  const engine::Node* node = cellNode(downNode, n);
  return node != nullptr && boxesMeet(card->getBoundingBox(), worldBox(node));
}

int GameScene::getCollisionMoveCell(Poker* card) {
  const int count = static_cast<int>(moveCells.size());
  for (int c = 1; c <= count; ++c) {
    if (isCollisonMoveCell(card, c) && canMoveToCell(card, c, false)) return c;
  }
  // Nothing takes the card: explain the refusal of the lowest cell it is
  // over, once.
  for (int c = 1; c <= count; ++c) {
    if (isCollisonMoveCell(card, c)) {
      canMoveToCell(card, c, true);
      break;
    }
  }
  return 0;
}

int GameScene::getCollisionHelpCell(Poker* card) {
  for (int i = 1; i <= HELP_CELL_COUNT; ++i) {
    if (isCollisonHelpCell(card, i) && canHeldToCell(card, i)) return i;
  }
  return 0;
}

int GameScene::getCollisionDownCell(Poker* card) {
  for (int i = 1; i <= DOWN_CELL_COUNT; ++i) {
    if (isCollisonDownCell(card, i) && canDownToCell(card, i)) return i;
  }
  return 0;
}

namespace {

// A group of cells as a released card sees it: which of them it goes to
// (0 for none) and how it gets there.
struct Route {
  int (GameScene::*target)(Poker*);
  void (GameScene::*place)(Poker*, unsigned long, bool);
};

// All three targets are asked, the move cells first, before one is chosen
// (the move cells' refusal tip shows even when a down cell takes the card);
// the card goes to a down cell first, then a move cell, then a help cell.
bool placeAtFirst(GameScene& table, Poker* card, const Route& move, const Route& help, const Route& down) {
  const int toMove = (table.*move.target)(card);
  const int toHelp = (table.*help.target)(card);
  const int toDown = (table.*down.target)(card);
  if (toDown != 0) {
    (table.*down.place)(card, static_cast<unsigned long>(toDown), false);
  } else if (toMove != 0) {
    (table.*move.place)(card, static_cast<unsigned long>(toMove), false);
  } else if (toHelp != 0) {
    (table.*help.place)(card, static_cast<unsigned long>(toHelp), false);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool GameScene::dropPoke(Poker* card) {
  return placeAtFirst(*this, card, {&GameScene::getCollisionMoveCell, &GameScene::movePoke},
                      {&GameScene::getCollisionHelpCell, &GameScene::helpPoke},
                      {&GameScene::getCollisionDownCell, &GameScene::downPoke});
}

bool GameScene::tapPoke(Poker* card) {
  return placeAtFirst(*this, card, {&GameScene::getClickMoveCell, &GameScene::clickMovePoke},
                      {&GameScene::getClickHelpCell, &GameScene::clickHelpPoke},
                      {&GameScene::getClickDownCell, &GameScene::clickDownPoke});
}

namespace {

// Lifts a card onto the table where it is on screen and flies it to `landing`
// (table space); the cards lying on it travel as its descendants.
void fly(GameScene* table, Poker* card, const engine::Vec2& landing, std::function<void(engine::Node*)> done) {
  const engine::Vec2 start = table->convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition()));
  engine::RefPtr<Poker> keep(card);
  card->removeFromParent();
  table->addChild(card);
  card->setPosition(start);
  card->setScale(table->getCardScale());
  card->runAction(engine::Sequence::create(
      engine::EaseSineOut::create(engine::MoveTo::create(GameScene::MOVE_FLIGHT_TIME, landing)),
      engine::CallFuncN::create(std::move(done))));
  card->setCustomTouchEnabled(false);
}

}  // namespace

void GameScene::clickMovePoke(Poker* card, unsigned long n, bool undo) {
  if (busy) return;
  // A flight needs a card on stage and a cell to land in; without either
  // nothing starts, so `busy` is never left set by a flight that cannot end.
  if (card == nullptr || card->getParent() == nullptr || !inRange(n, moveCells.size())) return;
  engine::Node* cell = cellNode(moveNode, static_cast<int>(n));
  if (cell == nullptr) return;
  busy = true;
  const auto& column = moveCells[n - 1];
  engine::Vec2 world;
  if (column.empty()) {
    world = cell->convertToWorldSpace(centreOf(cell));
  } else {
    Poker* top = column.back();
    const float space = top->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace;
    world = top->convertToWorldSpace(engine::Vec2(0, -space));
  }
  fly(this, card, convertToNodeSpace(world),
      [this, n, undo](engine::Node* node) { clickMovePokeCallFun(node, n, undo); });
}

void GameScene::clickHelpPoke(Poker* card, unsigned long n, bool undo) {
  if (busy) return;
  if (card == nullptr || card->getParent() == nullptr || !inRange(n, helpCells.size())) return;
  engine::Node* cell = cellNode(helpNode, static_cast<int>(n));
  if (cell == nullptr) return;
  busy = true;
  fly(this, card, convertToNodeSpace(cell->convertToWorldSpace(centreOf(cell))),
      [this, n, undo](engine::Node* node) { clickHelpPokeCallFun(node, n, undo); });
}

void GameScene::clickDownPoke(Poker* card, unsigned long n, bool undo) {
  if (busy) return;
  if (card == nullptr || card->getParent() == nullptr || !inRange(n, downCells.size())) return;
  engine::Node* cell = cellNode(downNode, static_cast<int>(n));
  if (cell == nullptr) return;
  busy = true;
  fly(this, card, convertToNodeSpace(cell->convertToWorldSpace(centreOf(cell))),
      [this, n, undo](engine::Node* node) { clickDownPokeCallFun(node, n, undo); });
}

void GameScene::clickMovePokeCallFun(engine::Node* node, unsigned long n, bool undo) {
  busy = false;
  auto* card = dynamic_cast<Poker*>(node);
  if (card != nullptr) {
    engine::RefPtr<Poker> keep(card);
    movePoke(card, n, undo);
    card->setCustomTouchEnabled(true);
  }
  // A landing the completion refused ends the redo's flight all the same.
  redoFlight = false;
}

void GameScene::clickHelpPokeCallFun(engine::Node* node, unsigned long n, bool undo) {
  busy = false;
  auto* card = dynamic_cast<Poker*>(node);
  if (card != nullptr) {
    engine::RefPtr<Poker> keep(card);
    helpPoke(card, n, undo);
    card->setCustomTouchEnabled(true);
  }
  // A landing the completion refused ends the redo's flight all the same.
  redoFlight = false;
}

void GameScene::clickDownPokeCallFun(engine::Node* node, unsigned long n, bool undo) {
  busy = false;
  auto* card = dynamic_cast<Poker*>(node);
  if (card != nullptr) {
    engine::RefPtr<Poker> keep(card);
    downPoke(card, n, undo);
    card->setCustomTouchEnabled(true);
  }
  // A landing the completion refused ends the redo's flight all the same.
  redoFlight = false;
}

namespace {

// Takes `card` off the top of `cell`; false (and nothing changed) when it is
// not the top card, which the move rules never let happen.
bool popTop(std::vector<Poker*>& cell, Poker* card, const char* what) {
  if (cell.empty() || cell.back() != card) {
    engine::logError("GameScene: the card %d,%d is not the top of its %s cell, the move is dropped", card->face,
                     card->suit, what);
    return false;
  }
  cell.pop_back();
  return true;
}

// Takes a single card off the top of the cell it lies in (the cell its type
// and cell number name) and rebuilds that cell's saved text; false, with
// nothing changed, when the card is not there.
bool takeOffTop(GameScene& table, Poker* card) {
  switch (card->cardType) {
    case Poker::IN_MOVE_CELL:
      if (!inRange(card->moveCell, table.moveCells.size()) ||
          !popTop(table.moveCells[static_cast<size_t>(card->moveCell - 1)], card, "move")) {
        return false;
      }
      table.updataMoveStrAtCell(static_cast<int>(card->moveCell));
      return true;
    case Poker::IN_HELP_CELL:
      if (!inRange(card->helpCell, table.helpCells.size()) ||
          !popTop(table.helpCells[static_cast<size_t>(card->helpCell - 1)], card, "help")) {
        return false;
      }
      table.updataHelpStrAtCell(static_cast<int>(card->helpCell));
      return true;
    case Poker::IN_DOWN_CELL:
      if (!inRange(card->downCell, table.downCells.size()) ||
          !popTop(table.downCells[static_cast<size_t>(card->downCell - 1)], card, "down")) {
        return false;
      }
      table.updataDownStrAtCell(static_cast<int>(card->downCell));
      return true;
    default:
      return false;
  }
}

void autoCollect(GameScene* table) {
  if (!UserData::getInstance()->autoCompeleteSwitch) return;
  // Solve-from-here's moves were found with this same collection after each.
  if (Poker* next = table->getCanDownPoke()) {
    table->clickDownPoke(next, static_cast<unsigned long>(table->getDownIndex(next->suit)), false);
  }
}

}  // namespace

void GameScene::movePoke(Poker* card, unsigned long n, bool undo) {
  if (card == nullptr || !inRange(n, moveCells.size())) return;
  // A first move's count of games and its save are one commit.
  WriteScope scope(this);
  const uint64_t oc = card->moveCell;
  const uint64_t orow = card->row;
  const uint64_t od = card->downCell;
  const uint64_t oh = card->helpCell;
  const Poker::Card_Type type = card->cardType;

  auto& target = moveCells[n - 1];
  const size_t below = target.size();
  engine::Node* parent = nullptr;
  engine::Vec2 at;
  if (below == 0) {
    parent = cellNode(moveNode, static_cast<int>(n));
    if (parent == nullptr) return;
    at = centreOf(parent);
  } else {
    parent = target.back();
    at = engine::Vec2(0, -(target.back()->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace));
  }

  int kind = 0;
  switch (type) {
    case Poker::IN_MOVE_CELL: {
      if (!inRange(oc, moveCells.size()) || oc == n) return;
      auto& source = moveCells[static_cast<size_t>(oc - 1)];
      if (!inRange(orow, source.size()) || source[static_cast<size_t>(orow - 1)] != card) return;
      const auto first = source.begin() + static_cast<std::ptrdiff_t>(orow - 1);
      target.insert(target.end(), first, source.end());
      source.erase(first, source.end());
      updataMoveStrAtCell(static_cast<int>(oc));
      kind = MOVE_TO_MOVE;
      break;
    }
    case Poker::IN_HELP_CELL:
    case Poker::IN_DOWN_CELL:
      if (!takeOffTop(*this, card)) return;
      target.push_back(card);
      kind = type == Poker::IN_HELP_CELL ? HELP_TO_MOVE : DOWN_TO_MOVE;
      break;
    default:
      return;
  }
  // Only a move that happens starts the clock (and counts the game).
  startAddTime();

  rehang(card, parent, at, true);
  card->setType(Poker::IN_MOVE_CELL);
  for (size_t i = below; i < target.size(); ++i) {
    target[i]->row = i + 1;
    target[i]->moveCell = n;
    target[i]->setType(Poker::IN_MOVE_CELL);
  }
  combo = 0;

  if (!undo) {
    addOperation(kind, static_cast<int>(oc), static_cast<int>(orow), static_cast<int>(n), static_cast<int>(below + 1),
                 static_cast<int>(od), 0, static_cast<int>(oh), 0, 0);
    UserData::getInstance()->playEffectSound(kRightSound, 1);
  }
  updataMoveStrAtCell(static_cast<int>(n));
  landRedo();
  save();
  updataTipList();
  updataCellSpace(static_cast<int>(n));
  updataCellSpace(static_cast<int>(oc));
  if (!undo) autoCollect(this);
}

void GameScene::helpPoke(Poker* card, unsigned long n, bool undo) {
  if (card == nullptr || !inRange(n, helpCells.size())) return;
  engine::Node* parent = cellNode(helpNode, static_cast<int>(n));
  if (parent == nullptr) return;
  WriteScope scope(this);
  const uint64_t orow = card->row;
  const uint64_t od = card->downCell;
  const uint64_t oc = card->moveCell;
  const Poker::Card_Type type = card->cardType;

  if (type != Poker::IN_MOVE_CELL && type != Poker::IN_DOWN_CELL) return;
  if (!takeOffTop(*this, card)) return;
  startAddTime();
  const int kind = type == Poker::IN_MOVE_CELL ? MOVE_TO_HELP : DOWN_TO_HELP;
  helpCells[n - 1].push_back(card);

  rehang(card, parent, centreOf(parent), false);
  card->helpCell = n;
  card->setType(Poker::IN_HELP_CELL);

  if (!undo) {
    addOperation(kind, static_cast<int>(oc), static_cast<int>(orow), 0, 0, static_cast<int>(od), 0, 0,
                 static_cast<int>(n), 0);
    UserData::getInstance()->playEffectSound(kRightSound, 1);
  }
  combo = 0;
  updataHelpStrAtCell(static_cast<int>(n));
  updataCellSpace(static_cast<int>(oc));
  updataTipList();
  landRedo();
  save();
  if (!undo) autoCollect(this);
}

void GameScene::downPoke(Poker* card, unsigned long n, bool undo) {
  if (card == nullptr || !inRange(n, downCells.size())) return;
  engine::Node* parent = cellNode(downNode, static_cast<int>(n));
  if (parent == nullptr) return;
  WriteScope scope(this);
  const uint64_t orow = card->row;
  const uint64_t oh = card->helpCell;
  const uint64_t oc = card->moveCell;
  const Poker::Card_Type type = card->cardType;

  if (type != Poker::IN_MOVE_CELL && type != Poker::IN_HELP_CELL) return;
  if (!takeOffTop(*this, card)) return;
  startAddTime();
  const int kind = type == Poker::IN_MOVE_CELL ? MOVE_TO_DOWN : HELP_TO_DOWN;
  downCells[n - 1].push_back(card);

  rehang(card, parent, centreOf(parent), false);
  card->downCell = n;
  card->setType(Poker::IN_DOWN_CELL);

  if (!undo) {
    const int before = combo;
    combo = before + 1;
    const int points = comboPoints(combo);
    if (before > 0) addComboEffect(before);
    addScore(points);
    addOperation(kind, static_cast<int>(oc), static_cast<int>(orow), 0, 0, 0, static_cast<int>(n),
                 static_cast<int>(oh), 0, points);
    const int k = combo % kCollectSounds == 0 ? kCollectSounds : combo % kCollectSounds;
    UserData::getInstance()->playEffectSound("sound/score_collect_" + std::to_string(k) + ".mp3", 1);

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
  updataDownStrAtCell(static_cast<int>(n));
  updataCellSpace(static_cast<int>(oc));
  updataTipList();
  landRedo();
  save();
  if (!undo) autoCollect(this);
  // A redo that lays the last card wins as the move itself would have.
  if (canWin()) sucess();
}

void GameScene::landRedo() {
  if (!redoFlight) return;
  redoFlight = false;
  combo = redoCombo;
}
