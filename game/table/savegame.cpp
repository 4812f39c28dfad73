#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"

namespace {

// The store keeps 32-bit ints: the low 32 bits of a 64-bit counter go in.
int counter(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

std::string indexedKey(const char* prefix, size_t index) { return prefix + std::to_string(index); }

}  // namespace

void GameScene::updataMoveStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > moveCells.size() || static_cast<size_t>(n) > moveStrList.size()) return;
  moveStrList[static_cast<size_t>(n - 1)] = moveCellText(moveCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataHelpStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > helpCells.size() || static_cast<size_t>(n) > helpStrList.size()) return;
  helpStrList[static_cast<size_t>(n - 1)] = plainCellText(helpCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataDownStrAtCell(int n) {
  if (n < 1 || static_cast<size_t>(n) > downCells.size() || static_cast<size_t>(n) > downStrList.size()) return;
  downStrList[static_cast<size_t>(n - 1)] = plainCellText(downCells[static_cast<size_t>(n - 1)]);
}

void GameScene::updataMoveStr() {
  for (int n = 1; n <= MOVE_CELL_COUNT; ++n) updataMoveStrAtCell(n);
}

GameScene::SaveSnapshot GameScene::takeSnapshot() const {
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
  return snap;
}

void GameScene::saveDate(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setIntegerForKey("save_game_state", snap.gameState)
      .setIntegerForKey("save_step", counter(snap.gameSteps))
      .setIntegerForKey("save_time", counter(snap.gameTime))
      .setIntegerForKey("save_score", counter(snap.gameScore))
      .setIntegerForKey("game_combo", snap.combo);
}

void GameScene::saveDown(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.downStr.size(); ++i) batch.setStringForKey(indexedKey("save_down", i), snap.downStr[i]);
}

void GameScene::saveMove(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.moveStr.size(); ++i) batch.setStringForKey(indexedKey("save_move", i), snap.moveStr[i]);
}

void GameScene::saveHelp(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  for (size_t i = 0; i < snap.helpStr.size(); ++i) batch.setStringForKey(indexedKey("save_help", i), snap.helpStr[i]);
}

void GameScene::saveCardList(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey("card_list", snap.cardListStr);
}

void GameScene::saveOperation(engine::SettingsBatch& batch, const SaveSnapshot& snap) {
  batch.setStringForKey("oprate_step", snap.operationStr);
}

bool GameScene::writeSnapshot(engine::SettingsStore& store, const SaveSnapshot& snap) {
  // One transaction: a crash part-way leaves the previous position whole
  // instead of a table with cards lost or doubled.
  engine::SettingsBatch batch;
  saveDate(batch, snap);
  saveDown(batch, snap);
  saveMove(batch, snap);
  saveHelp(batch, snap);
  saveCardList(batch, snap);
  saveOperation(batch, snap);
  return store.commit(batch);
}

void GameScene::save() {
  if (gameState == 3) {
    SaveSnapshot snap = takeSnapshot();
    enqueueWrite([snap = std::move(snap)](engine::SettingsStore& store) { writeSnapshot(store, snap); });
  } else {
    const int state = gameState;
    enqueueWrite([state](engine::SettingsStore& store) { store.setIntegerForKey("save_game_state", state); });
  }
}

void GameScene::saveCloneList() {
  enqueueWrite([text = cloneListStr](engine::SettingsStore& store) { store.setStringForKey("clone_list", text); });
}

void GameScene::saveCardList() {
  enqueueWrite([text = cardListStr](engine::SettingsStore& store) { store.setStringForKey("card_list", text); });
}

void GameScene::enqueueWrite(std::function<void(engine::SettingsStore&)> write) {
  // Every saved-game write goes through the one ordered queue, so a later
  // state-only save or a shuffle's deck is never overtaken by an earlier
  // full save still waiting.
  engine::TaskPool::getInstance().enqueue(
      [write = std::move(write)] { write(engine::SettingsStore::getInstance()); });
}
