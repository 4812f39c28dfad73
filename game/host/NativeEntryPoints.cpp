#include "game/host/NativeEntryPoints.h"

#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace host {
namespace {

engine::Scene* runningScene() { return engine::SceneManager::getInstance().getRunningScene(); }

}  // namespace

// The exit dialog, the custom photo background and the advertising follow-ups
// belong to the dialogs and the table's appearance; until those exist these
// entry points only report that they were called.
void Gameexit(int orientation) {
  GameScene::showlog("Gameexit " + std::to_string(orientation));
}

void ImageByPhoteComplete(const std::string& path) {
  if (path.empty()) return;
  GameScene::showlog("GetStringUTFChars");
}

void BannerShow(float bannerHeightPx) {
  if (runningScene() == nullptr) return;
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", true);
  GameScene::showlog("BannerShow");
  if (auto* table = dynamic_cast<GameScene*>(runningScene()->getChildByName("GameScene"))) {
    table->bannerShow(true, bannerHeightPx);
  }
}

void BannerHide() {
  if (runningScene() == nullptr) return;
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", false);
  GameScene::showlog("BannerHide");
  if (auto* table = dynamic_cast<GameScene*>(runningScene()->getChildByName("GameScene"))) {
    table->bannerShow(false, 0.0f);
  }
}

void FullAdvFun(int what) {
  GameScene::showlog("FullAdvFun " + std::to_string(what));
}

void GameShow() {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  if (engine::Node* loading = scene->getChildByName("LoadingScene")) loading->removeFromParent();
  const int orientation = engine::SettingsStore::getInstance().getIntegerForKey("screen_oritation_type", 3);
  GameScene* table = GameScene::create(static_cast<ScreenOrientation>(orientation),
                                       UserData::getInstance()->operateMode);
  if (table != nullptr) scene->addChild(table);
}

}  // namespace host
