#include "game/table/GameScene.h"

void GameScene::updataTipList() {
  tipsList.clear();
  tipsIndex = 0;
  if (moveCells.empty()) return;
  // The ranked moves are not searched yet: the list stays empty.
}
