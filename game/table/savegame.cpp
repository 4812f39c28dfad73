#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/record/SaveQueue.h"
#include "game/table/GameScene.h"

using namespace savedgame;

static_assert(GameScene::STATE_PLAYING == kPlayingState, "the saved state means what the table's does");

void GameScene::updataMoveStr() {
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) updataMoveStrAtCell(n);
}

SaveSnapshot GameScene::takeSnapshot() const {
  SaveSnapshot snap;
  snap.gameState = gameState;
  snap.gameSteps = gameSteps;
  snap.gameTime = gameTime;
  snap.gameScore = gameScore;
  snap.combo = combo;
  // A group that does not exist yet saves as empty cells, so the snapshot
  // always has every key.
  snap.downStr = downStrList;
  snap.moveStr = moveStrList;
  snap.helpStr = helpStrList;
  snap.downStr.resize(DOWN_CELL_COUNT);
  snap.moveStr.resize(MOVE_CELL_COUNT);
  snap.helpStr.resize(HELP_CELL_COUNT);
  snap.cardListStr = cardListStr;
  snap.operationStr = operationStr;
  snap.redoStr = redoStr;
  snap.solverPlayed = solve.solverPlayed;
  return snap;
}

void TableForms::saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setIntegerForKey(kStateKey, snap.gameState)
      .setIntegerForKey(kStepKey, counter(snap.gameSteps))
      .setIntegerForKey(kTimeKey, counter(snap.gameTime))
      .setIntegerForKey(kScoreKey, counter(snap.gameScore))
      .setIntegerForKey(kComboKey, snap.combo);
}

void TableForms::saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.downStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kDownPrefix, i), snap.downStr[i]);
  }
}

void TableForms::saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.moveStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kMovePrefix, i), snap.moveStr[i]);
  }
}

void TableForms::saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.helpStr.size(); ++i) {
    batch.setStringForKey(indexedKey(kHelpPrefix, i), snap.helpStr[i]);
  }
}

void TableForms::saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kCardListKey, snap.cardListStr);
}

void TableForms::saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kOperationKey, snap.operationStr);
}

void TableForms::saveRedo(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey(kRedoKey, snap.redoStr);
}

void TableForms::saveSolverPlayed(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setBoolForKey(kSolverPlayedKey, snap.solverPlayed);
}

void TableForms::addSnapshot(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  saveDate(batch, snap);
  saveDown(batch, snap);
  saveMove(batch, snap);
  saveHelp(batch, snap);
  saveCardList(batch, snap);
  saveOperation(batch, snap);
  saveRedo(batch, snap);
  saveSolverPlayed(batch, snap);
}

bool TableForms::writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snap) {
  // One transaction: a crash part-way leaves the previous position whole
  // instead of a table with cards lost or doubled.
  engine::SettingsBatch batch;
  addSnapshot(batch, snap);
  return store.commit(batch);
}

void GameScene::save() {
  engine::SettingsBatch batch;
  if (gameState == STATE_PLAYING) {
    addSnapshot(batch, takeSnapshot());
  } else {
    batch.setIntegerForKey(kStateKey, gameState);
  }
  SaveQueue::queue(std::move(batch));
}

void GameScene::saveTime() {
  // Only a game in play keeps its counters; after a win or a given-up game
  // the stored time is no longer read.
  if (gameState != STATE_PLAYING) return;
  engine::SettingsBatch batch;
  batch.setIntegerForKey(kTimeKey, counter(gameTime));
  SaveQueue::queue(std::move(batch));
}

void GameScene::saveCloneList() {
  // The deck and its number go together: a replay after a restart is the
  // same numbered deal, and a shuffled deck never keeps an old number.
  engine::SettingsBatch batch;
  batch.setStringForKey(kCloneListKey, cloneListStr).setIntegerForKey(kDealNumberKey, dealNumber);
  SaveQueue::queue(std::move(batch));
}

void GameScene::saveCardList() {
  engine::SettingsBatch batch;
  batch.setStringForKey(kCardListKey, cardListStr);
  SaveQueue::queue(std::move(batch));
}

void GameScene::read() {
  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  SavedGame saved;
  std::string fault;
  if (!SavedGame::load(store, saved, fault)) {
    if (!fault.empty()) {
      engine::logError("GameScene: the saved game in %s is damaged, nothing restored: %s", store.getPath().c_str(),
                       fault.c_str());
    }
    return;
  }
  if (!saved.cloneFault.empty()) {
    engine::logWarning("GameScene: the saved deck \"clone_list\" in %s is unusable (%s); a replay shuffles anew",
                       store.getPath().c_str(), saved.cloneFault.c_str());
  }
  if (!saved.redoFault.empty()) {
    engine::logWarning("GameScene: the saved redo list \"%s\" in %s is unusable (%s); the game comes back without it",
                       kRedoKey, store.getPath().c_str(), saved.redoFault.c_str());
  }

  gameState = STATE_PLAYING;
  gameSteps = saved.gameSteps;
  gameTime = saved.gameTime;
  gameScore = saved.gameScore;
  combo = saved.combo;
  // A game under way was counted as played at its first move: the next move
  // must not count it again, and replacing it records the loss. Cards moved
  // or undone moves say so whatever the saved count of steps says.
  gameStarted = saved.gameSteps > 0 || !saved.operations.empty() || !saved.redo.empty() || !saved.laidAsDealt();
  solve.solverPlayed = saved.solverPlayed;

  initclist();
  initnlist();
  inithlist();
  initspacelist();

  auto place = [this](Poker* card, engine::Node* parent, engine::Vec2 at) {
    // Without its cell node (a broken table layout) a card still needs an
    // owner in the scene graph.
    (parent != nullptr ? parent : this)->addChild(card);
    card->setPosition(at);
    card->rollInDone = true;
  };

  // The down cells, then the help cells: a card of each at its cell's centre.
  const std::pair<CellGroup*, const std::vector<std::vector<Card_Info>>*> parked[] = {{&downGroup, &saved.down},
                                                                                      {&helpGroup, &saved.help}};
  for (const auto& [group, cells] : parked) {
    for (int n = 1; n <= group->count; ++n) {
      engine::Node* node = group->cellNode(n);
      for (const Card_Info& info : (*cells)[static_cast<size_t>(n - 1)]) {
        Poker* card = Poker::create(info.face, info.suit, group->cardType, cardStyle, cardbackStyle, this);
        if (card == nullptr) continue;
        group->setCellOf(card, static_cast<uint64_t>(n));
        place(card, node, engine::ui::centreOf(node));
        group->cells[static_cast<size_t>(n - 1)].push_back(card);
      }
      group->updateText(n);
    }
  }
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) {
    engine::Node* node = moveGroup.cellNode(n);
    auto& column = moveCells[static_cast<size_t>(n - 1)];
    for (const SavedCard& savedCard : saved.move[static_cast<size_t>(n - 1)]) {
      Poker* card = Poker::create(savedCard.face, savedCard.suit, static_cast<Poker::Card_Type>(savedCard.type),
                                  cardStyle, cardbackStyle, this);
      if (card == nullptr) continue;
      card->moveCell = static_cast<uint64_t>(n);
      card->row = column.size() + 1;
      if (column.empty()) {
        place(card, node, engine::ui::centreOf(node));
      } else {
        Poker* below = column.back();
        const float gap = below->cardType == Poker::FACE_DOWN ? faceDownSpace : faceUpSpace;
        place(card, below, engine::Vec2(0, -gap));
      }
      column.push_back(card);
    }
    updataMoveStrAtCell(n);
    updataCellSpace(n);
  }

  cardList = saved.cardList;
  cardListStr = cardInfoListText(cardList);
  cloneList = saved.cloneList;
  cloneListStr = cardInfoListText(cloneList);
  dealNumber = saved.dealNumber;
  updataDealLabel();

  operationList.clear();
  operationStr.clear();
  // The step label is set once at the end: a long game's hundreds of
  // intermediate counts would each lay out text no frame ever shows.
  engine::ui::Text* steps = stepText;
  stepText = nullptr;
  for (const Operation_Info& op : saved.operations) {
    addOperation(op.type, op.fromMoveCell, op.fromMoveRow, op.toMoveCell, op.toMoveRow, op.fromDownCell, op.toDownCell,
                 op.fromHelpCell, op.toHelpCell, op.score);
  }
  stepText = steps;
  // Replaying the records counted steps; the restore does not.
  gameSteps = saved.gameSteps;
  // After the records: replaying them as new moves would empty the list.
  redoList = saved.redo;
  redoStr.clear();
  for (const Redo_Info& entry : redoList) redoStr += (redoStr.empty() ? "" : "|") + redoText(entry);
  updataBtnRedoStatu();
  setStatusLabels();
}
