#include <chrono>
#include <cstdlib>
#include <utility>

#include "engine/actions/CallFunc.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/TouchCatcher.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DealDialog.h"
#include "game/host/HostBridge.h"
#include "game/record/SaveQueue.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/NumberedDeal.h"

namespace {

engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

constexpr float kDealStepInterval = 0.03f;
constexpr float kDealFlightTime = 0.15f;

// Milliseconds of the time of day, cut to the 32 bits srand takes.
unsigned timeOfDaySeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<unsigned>(static_cast<uint64_t>(ms));
}

}  // namespace

bool GameScene::init(ScreenOrientation orientation, Operate_Mode mode) {
  if (!engine::Layer::init()) return false;
  setName("GameScene");

  UserData* user = UserData::getInstance();
  user->playBackgroundSound(asset::BACKGROUND_MUSIC);
  cardStyle = user->cardStyle;
  cardbackStyle = user->cardBackStyle;
  host::showBanner();
  std::srand(timeOfDaySeed());
  add_key_event();
  // Any touch stops solve-from-here, whatever it lands on.
  engine::EventDispatcher::getInstance().addTouchObserver(this, [this] { solve.stopSolveFromHere(); });
  listenImagePicker();

  setUpLayout(orientation, mode);
  saveMark.watchStore();
  saveMark.updataSaveMark();

  // A deal named on the command line replaces whatever would have come.
  const int32_t asked = host::getStartDeal();
  if (store().getBoolForKey("first_time", true)) {
    if (numbereddeal::isDealNumber(asked)) {
      startDeal(asked);
    } else {
      start();
    }
    store().setBoolForKey("first_time", false);
  } else {
    read();
    // Nothing restored (a won or given-up game, a quit during the first
    // deal, a damaged save): the player gets a new deal instead of an empty
    // table that nothing on it could deal.
    if (gameState != STATE_PLAYING) start();
    updataTipList();
    updataBtnBackStatu();
    solve.positionChanged();
    if (numbereddeal::isDealNumber(asked)) startDeal(asked);
  }
  updataDealTitle();
  return true;
}

bool GameScene::startDeal(int32_t n) {
  if (!numbereddeal::isDealNumber(n)) return false;
  requestedDeal = n;
  start();
  return true;
}

std::vector<TableForms::Card_Info> TableForms::numberedDeck(int32_t n) {
  const auto deck = numbereddeal::deck(n);
  return std::vector<Card_Info>(deck.begin(), deck.end());
}

void GameScene::openDealDialog() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr || scene->getChildByName(DealDialog::kName) != nullptr) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  if (DealDialog* dialog = DealDialog::create(screenOrientation)) scene->addChild(dialog);
}

void GameScene::updataDealTitle() {
  std::string title = languageText(textid::TITLE);
  if (dealNumber != 0) {
    title = languageText(textid::TITLE_DEAL);
    const size_t at = title.find("%d");
    if (at != std::string::npos) title.replace(at, 2, std::to_string(dealNumber));
  }
  host::setWindowTitle(title);
}

void GameScene::start() {
  if (!store().getBoolForKey("first_time", true) && gameStarted) {
    gameStarted = false;
    over();
  }
  clear();
  prepare(false);
  gameState = STATE_DEALING;
  layPile(screenOrientation == SCREEN_LANDSCAPE ? 270.0f : 400.0f);
}

void GameScene::replay() {
  if (gameStarted) {
    gameStarted = false;
    over();
  }
  clear();
  prepare(true);
  gameState = STATE_DEALING;
  layPile(270.0f);
}

void GameScene::layPile(float base) {
  const float width = winSize().width;
  for (size_t n = 0; n < cardList.size(); ++n) {
    const Card_Info& info = cardList[n];
    Poker* card = Poker::create(info.face, info.suit, Poker::FACE_DOWN, cardStyle, cardbackStyle, this);
    if (card == nullptr) {
      engine::logError("GameScene: could not create the card %d,%d for the deal", info.face, info.suit);
      continue;
    }
    addChild(card);
    card->setScale(getCardScale());
    const float offset = 0.5f * static_cast<float>(n);
    card->setPosition(width / 2 + offset, base - offset);
    card->setTag(static_cast<int>(n));
    pokerList.push_back(card);
  }
  dealCount = 0;
  dealRow = 1;
  dealColumn = 1;
  schedule([this](float dt) { rollInCard(dt); }, kDealStepInterval, kRollInKey);
  UserData::getInstance()->playEffectSound(asset::START_SOUND, 1);

  // A click anywhere but on the menu bar ends the deal: the bar's buttons
  // keep working while it runs. The deal ends on the next step, once the
  // press is over, so the press itself lifts no card.
  if (getChildByName(kDealCatcherName) == nullptr) {
    auto* catcher = engine::ui::TouchCatcher::create(
        [this] { runAction(engine::CallFunc::create([this] { skipDeal(); })); },
        [this](const engine::Vec2& at) {
          engine::Node* menu = menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr;
          if (menu == nullptr || !menu->isVisible()) return true;
          const engine::Size size = menu->getContentSize();
          const engine::Rect bar = menu->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
          return !bar.containsPoint(at);
        });
    if (catcher != nullptr) {
      catcher->setName(kDealCatcherName);
      addChild(catcher);
    }
  }
}

void GameScene::skipDeal() {
  if (gameState == STATE_DEALING) finishRollIn();
}

void GameScene::over() {
  if (canWin()) return;  // a finished game is not recorded again
  // The given-up state and the loss land together or not at all.
  SaveQueue::Scope scope;
  stopAddTime();
  gameState = STATE_FINISHED;
  resetIdelTime();
  solve.positionChanged();
  save();

  UserData* user = UserData::getInstance();
  user->setWinStreak(0);
  // The store keeps 32-bit counters; the sum wraps the way the store would.
  const uint32_t total = static_cast<uint32_t>(user->totalScore) + static_cast<uint32_t>(gameScore);
  user->setTotalScore(total);
  if (user->bestScore < gameScore) user->setBestScore(gameScore);
  operationList.clear();
  clearRedo();
}

void GameScene::clear() {
  for (Poker* card : pokerList) card->removeFromParent();
  pokerList.clear();

  for (CellGroup* group : {&moveGroup, &downGroup, &helpGroup}) {
    for (auto& cell : group->cells) {
      for (auto it = cell.rbegin(); it != cell.rend(); ++it) (*it)->removeFromParent();
    }
    group->cells.clear();
  }
  for (CellGroup* group : {&moveGroup, &downGroup, &helpGroup}) {
    for (int n = 1; n <= group->count; ++n) {
      if (engine::Node* node = group->cellNode(n)) node->removeAllChildren();
    }
  }

  tipsList.clear();
  operationList.clear();
  clearRedo();
  redoFlight = false;
  unschedule(kRollInKey);
  solve.forgetSolve();
}

void GameScene::prepare(bool sameDeal) {
  gameTime = 0;
  gameSteps = 0;
  gameScore = 0;
  tipsShowing = false;
  busy = false;
  propsUsed = 0;
  combo = 0;
  idleTime = 0.0f;
  autoTipsShown = 0;
  operationStr.clear();
  cardListStr.clear();
  stopAddTime();
  updataBtnBackStatu();
  setStatusLabels();
  initCards(sameDeal);
  initclist();
  initnlist();
  inithlist();
  initspacelist();
}

void GameScene::initCards(bool sameDeal) {
  const int32_t asked = requestedDeal;
  requestedDeal = 0;
  if (sameDeal && !cloneList.empty()) {
    // A replay keeps the deal's number with its deck.
    cardList = cloneList;
    cardListStr = cloneListStr;
    return;
  }
  if (numbereddeal::isDealNumber(asked)) {
    dealNumber = asked;
    cardList = numberedDeck(asked);
    saveNewDeck();
  } else {
    dealNumber = 0;
    cardList = newDeck();
    shuffle();
  }
  cloneList = cardList;
  updataDealTitle();
  updataDealLabel();
}

void GameScene::shuffle() {
  if (cardList.empty()) return;
  const int size = static_cast<int>(cardList.size());
  for (int n = 0; n < DECK_SIZE - 1; ++n) {
    // i is drawn before j; the order of the two calls decides the deck.
    const int i = std::rand() % size;
    const int j = std::rand() % size;
    std::swap(cardList[static_cast<size_t>(i)], cardList[static_cast<size_t>(j)]);
  }
  saveNewDeck();
}

void GameScene::saveNewDeck() {
  cloneListStr = cardInfoListText(cardList);
  cardListStr = cloneListStr;
  // The new deck goes in with "save_game_state" 2, in one commit: beside the
  // previous game's columns under state 3 it would make a save the restore
  // refuses (every card held twice). Until the deal's last card lands and
  // saves, the store holds no game under way. The deck's number goes with
  // it, so a shuffled deck never keeps an old one.
  engine::SettingsBatch batch;
  batch.setIntegerForKey(savedgame::kStateKey, STATE_DEALING)
      .setStringForKey(savedgame::kCloneListKey, cloneListStr)
      .setStringForKey(savedgame::kCardListKey, cardListStr)
      .setIntegerForKey(savedgame::kDealNumberKey, dealNumber);
  SaveQueue::queue(std::move(batch));
}

GameScene::Card_Info GameScene::popCard() {
  if (cardList.empty()) return {};
  const Card_Info info = cardList.back();
  cardList.pop_back();
  const size_t bar = cardListStr.rfind('|');
  if (bar == std::string::npos) {
    cardListStr.clear();
  } else {
    cardListStr.erase(bar);
  }
  return info;
}

Poker* GameScene::dealNextCard() {
  const int column = dealColumn;
  ++dealCount;
  const Card_Info info = popCard();
  if (info.face == 0) return nullptr;

  Poker* card = pokerList.back();
  pokerList.pop_back();
  card->showOpenCard();
  card->setTag(static_cast<int>(dealCount));
  card->row = static_cast<uint64_t>(dealRow);
  card->moveCell = static_cast<uint64_t>(column);
  card->setScale(getCardScale());
  moveCells[static_cast<size_t>(column - 1)].push_back(card);

  if (dealColumn + 1 > MOVE_CELL_COUNT) {
    dealColumn = 1;
    ++dealRow;
  } else {
    ++dealColumn;
  }
  return card;
}

void GameScene::rollInCard(float /*dt*/) {
  if (pokerList.empty() || moveCells.size() != static_cast<size_t>(MOVE_CELL_COUNT)) {
    unschedule(kRollInKey);
    return;
  }
  const auto& column = moveCells[static_cast<size_t>(dealColumn - 1)];
  engine::Node* cell = moveGroup.cellNode(dealColumn);
  engine::Node* attach = column.empty() ? cell : column.back();
  const float cardsBelow = static_cast<float>(column.size());

  Poker* card = dealNextCard();
  if (card == nullptr) return;

  // Without a cell to land in (a broken table layout) the card stays where
  // the pile put it.
  engine::Vec2 landing = card->getPosition();
  if (cell != nullptr) {
    const engine::Vec2 p = cell->getPosition();
    const engine::Vec2 world = moveNode->convertToWorldSpace(engine::Vec2(p.x, p.y - faceUpSpace * cardsBelow));
    landing = convertToNodeSpace(world);
  }
  card->runAction(
      engine::Sequence::create(engine::EaseSineOut::create(engine::MoveTo::create(kDealFlightTime, landing)),
                               engine::CallFunc::create([this, card, attach] { rollInCallFun(card, attach); })));
}

void GameScene::rollInCallFun(engine::Node* node, engine::Node* attach) {
  auto* card = dynamic_cast<Poker*>(node);
  if (card == nullptr) return;
  const int tag = card->getTag();
  if (attach != nullptr) {
    const engine::Vec2 world = card->getParent()->convertToWorldSpace(card->getPosition());
    const engine::Vec2 local = attach->convertToNodeSpace(world);
    engine::RefPtr<Poker> keep(card);
    // Without cleanup: the flip started by the deal keeps running.
    card->removeFromParentAndCleanup(false);
    attach->addChild(card);
    card->setPosition(local);
    card->setScale(1.0f);
  }
  card->rollInDone = true;
  if (tag >= DECK_SIZE) finishDeal();
}

void GameScene::finishDeal() {
  gameState = STATE_PLAYING;
  if (engine::Node* catcher = getChildByName(kDealCatcherName)) catcher->removeFromParent();
  // The deal lays its cards at the default spacing, which a window shorter
  // than the design height cannot take: a column whose last card reaches
  // under the menu bar is spaced for the window.
  if (menuRoot != nullptr) {
    const float menuTop = menuBarTop();
    for (int n = 1; n <= MOVE_CELL_COUNT && static_cast<size_t>(n) <= moveCells.size(); ++n) {
      const auto& column = moveCells[static_cast<size_t>(n - 1)];
      if (column.empty()) continue;
      Poker* last = column.back();
      engine::Node* parent = last->getParent();
      if (parent == nullptr) continue;
      const float centreY = parent->convertToWorldSpace(last->getPosition()).y;
      const float bottom = centreY - getCardScale() * last->getContentSize().height / 2;
      if (bottom < menuTop) updataCellSpace(n);
    }
  }
  updataTipList();
  updataMoveStr();
  solve.positionChanged();
  save();
}
