#include "game/table/GameScene.h"

bool GameScene::canWin() {
  for (const auto& cell : moveCells) {
    if (!cell.empty()) return false;
  }
  for (const auto& cell : helpCells) {
    if (!cell.empty()) return false;
  }
  return true;
}
