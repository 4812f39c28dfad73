/*
 * Creates and tears down the table, and works out where a card belongs in its three cell groups.
 * groupOf maps a card's type to its group, getPreNode uses that to find the node a card hangs
 * from, and homePoint gives the resting position in that node's own space. The TableForms
 * functions build an ordered deck and turn cards and cells into text.
 */
#include <new>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "engine/ui/Helper.h"
#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"

GameScene* GameScene::create(ScreenOrientation orientation, Operate_Mode mode) {
  auto* table = new (std::nothrow) GameScene();
  if (table == nullptr) return nullptr;
  if (!table->init(orientation, mode)) {
    // Released before autorelease is reached, so a table that failed to set up is given up once
    // and the caller gets null.
    table->release();
    return nullptr;
  }
  table->autorelease();
  return table;
}

GameScene::~GameScene() {
  if (imagePickerListener != 0) {
    if (engine::EventDispatcher* events = engine::EventDispatcher::existingInstance()) {
      events->removeCustomEventListener(imagePickerListener);
    }
  }
  // The cards and layouts belong to the scene graph; only forget them here.
  cardList.clear();
  cloneList.clear();
  for (CellGroup* group : {&moveGroup, &helpGroup, &downGroup}) {
    group->cells.clear();
    group->texts.clear();
    group->node = nullptr;
  }
  pokerList.clear();
  tipsList.clear();
  operationList.clear();
  messages.nodes.clear();
  comboNode = nullptr;
  stepText = scoreText = timeText = nullptr;
  appwall.forget();
  backImage = nullptr;
  menuRoot = headRoot = nullptr;
}

CellGroup* GameScene::groupOf(Poker::Card_Type type) {
  switch (type) {
    case Poker::IN_MOVE_CELL:
      return &moveGroup;
    case Poker::IN_HELP_CELL:
      return &helpGroup;
    case Poker::IN_DOWN_CELL:
      return &downGroup;
    default:
      // Any other type, FACE_DOWN among them, belongs to no group, so callers have to check for
      // null.
      return nullptr;
  }
}

Poker* GameScene::getFrountPoke(unsigned long n) { return moveGroup.top(static_cast<int64_t>(n)); }

engine::Node* GameScene::getPreNode(Poker* card) {
  if (card == nullptr) return nullptr;
  const CellGroup* group = groupOf(card->cardType);
  if (group == nullptr) return nullptr;
  const auto n = static_cast<int64_t>(group->cellOf(card));
  if (group->role != CellGroup::Role::Move) {
    // Cards in help and down cells hang from the cell node itself, however many lie there.
    return group->numbers(n) ? group->cellNode(n) : nullptr;
  }
  // A card in a column rests on the card below it, the bottom card on the cell.
  if (!group->has(n)) return nullptr;
  // Rows count from 1: the card in row 3 hangs from the one in row 2, while row 1 goes straight to
  // the cell node.
  if (card->row >= 2) {
    if (Poker* below = group->at(n, static_cast<int64_t>(card->row) - 1)) return below;
  }
  return group->cellNode(n);
}

engine::Vec2 GameScene::homePoint(Poker* card, engine::Node* home) {
  const engine::Vec2 centre = engine::ui::centreOf(home);
  if (card->cardType != Poker::IN_MOVE_CELL || card->row <= 1) return centre;
  // The gap depends on the card underneath, not on the one being placed: a face-down card uses its
  // own fixed spacing, others the column's current one.
  if (const auto* under = dynamic_cast<const Poker*>(home); under != nullptr && under->cardType == Poker::FACE_DOWN) {
    return engine::Vec2(0, -faceDownSpace);
  }
  return engine::Vec2(0, -getCellSpace(static_cast<int>(card->moveCell)));
}

std::vector<TableForms::Card_Info> TableForms::newDeck() {
  std::vector<Card_Info> deck;
  deck.reserve(cardrules::DECK_SIZE);
  // Suit by suit, so the deck comes out sorted; shuffling is left to the caller.
  for (int32_t suit = 1; suit <= cardrules::SUIT_COUNT; ++suit) {
    for (int32_t face = cardrules::ACE; face <= cardrules::KING; ++face) deck.push_back({face, suit});
  }
  return deck;
}

std::string TableForms::cardInfoText(const Card_Info& info) {
  return std::to_string(info.face) + "," + std::to_string(info.suit);
}

std::string TableForms::cardInfoListText(const std::vector<Card_Info>& list) {
  std::string text;
  for (const Card_Info& info : list) {
    // The bar goes between cards only: {12,3} and {1,4} give "12,3|1,4", and an empty list gives
    // an empty string.
    if (!text.empty()) text += "|";
    text += cardInfoText(info);
  }
  return text;
}

std::string TableForms::moveCellText(const std::vector<Poker*>& cell) {
  return CellGroup::textOf(CellGroup::Role::Move, cell);
}

std::string TableForms::plainCellText(const std::vector<Poker*>& cell) {
  return CellGroup::textOf(CellGroup::Role::Help, cell);
}
