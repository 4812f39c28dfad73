#include "game/host/HostBridge.h"
#include "game/table/GameScene.h"

void GameScene::showlog(std::string text) { host::cclog(text); }
