#include <new>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "game/card/Poker.h"
#include "game/table/CardRules.h"
#include "game/table/GameScene.h"

GameScene* GameScene::create(ScreenOrientation orientation, Operate_Mode mode) {
  auto* table = new (std::nothrow) GameScene();
  if (table == nullptr) return nullptr;
  if (!table->init(orientation, mode)) {
    table->release();
    return nullptr;
  }
  table->autorelease();
  return table;
}

GameScene::~GameScene() {
  if (storeWatch) {
    storeWatch->alive = false;
    storeWatch->table = nullptr;
  }
  if (imagePickerListener != 0) {
    if (engine::EventDispatcher* events = engine::EventDispatcher::existingInstance()) {
      events->removeCustomEventListener(imagePickerListener);
    }
  }
  // The cards and layouts belong to the scene graph; only forget them here.
  cardList.clear();
  cloneList.clear();
  moveCells.clear();
  downCells.clear();
  helpCells.clear();
  moveStrList.clear();
  helpStrList.clear();
  downStrList.clear();
  pokerList.clear();
  tipsList.clear();
  operationList.clear();
  tipsNodes.clear();
  tipsPlaces.clear();
  comboNode = nullptr;
  stepText = scoreText = timeText = nullptr;
  appwallButton = nullptr;
  appwallText = nullptr;
  backImage = nullptr;
  helpNode = downNode = moveNode = nullptr;
  menuRoot = headRoot = nullptr;
}

engine::Node* GameScene::cellNode(engine::Node* container, int n) {
  if (container == nullptr) return nullptr;
  return container->getChildByName(std::to_string(n));
}

Poker* GameScene::getFrountPoke(unsigned long n) {
  if (n == 0 || n > moveCells.size()) return nullptr;
  const auto& cell = moveCells[n - 1];
  return cell.empty() ? nullptr : cell.back();
}

engine::Node* GameScene::getPreNode(Poker* card) {
  if (card == nullptr) return nullptr;
  switch (card->cardType) {
    case Poker::IN_MOVE_CELL: {
      if (card->moveCell < 1 || card->moveCell > moveCells.size()) return nullptr;
      const auto& cell = moveCells[static_cast<size_t>(card->moveCell - 1)];
      if (!cell.empty() && card->row >= 2 && card->row - 2 < cell.size()) return cell[static_cast<size_t>(card->row - 2)];
      return cellNode(moveNode, static_cast<int>(card->moveCell));
    }
    case Poker::IN_DOWN_CELL:
      if (card->downCell < 1 || card->downCell > static_cast<uint64_t>(DOWN_CELL_COUNT)) return nullptr;
      return cellNode(downNode, static_cast<int>(card->downCell));
    case Poker::IN_HELP_CELL:
      if (card->helpCell < 1 || card->helpCell > static_cast<uint64_t>(HELP_CELL_COUNT)) return nullptr;
      return cellNode(helpNode, static_cast<int>(card->helpCell));
    default:
      return nullptr;
  }
}

std::vector<GameScene::Card_Info> GameScene::newDeck() {
  std::vector<Card_Info> deck;
  deck.reserve(DECK_SIZE);
  for (int32_t suit = 1; suit <= cardrules::SUIT_COUNT; ++suit) {
    for (int32_t face = cardrules::ACE; face <= cardrules::KING; ++face) deck.push_back({face, suit});
  }
  return deck;
}

std::string GameScene::cardInfoText(const Card_Info& info) {
  return std::to_string(info.face) + "," + std::to_string(info.suit);
}

std::string GameScene::cardInfoListText(const std::vector<Card_Info>& list) {
  std::string text;
  for (const Card_Info& info : list) {
    if (!text.empty()) text += "|";
    text += cardInfoText(info);
  }
  return text;
}

std::string GameScene::moveCellText(const std::vector<Poker*>& cell) {
  std::string text;
  for (const Poker* card : cell) {
    const std::string entry = std::to_string(card->face) + "," + std::to_string(card->suit) + "," +
                              std::to_string(static_cast<int32_t>(card->cardType));
    text += text.empty() ? entry : "|" + entry;
  }
  return text;
}

std::string GameScene::plainCellText(const std::vector<Poker*>& cell) {
  std::string text;
  for (const Poker* card : cell) {
    const std::string entry = std::to_string(card->face) + "," + std::to_string(card->suit);
    text += text.empty() ? entry : "|" + entry;
  }
  return text;
}
