#include "game/host/NativeEntryPoints.h"

#include "engine/app/SceneManager.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/dialogs/StyleDialog.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace host {
namespace {

engine::Scene* runningScene() { return engine::SceneManager::getInstance().getRunningScene(); }

}  // namespace

// The exit dialog and the advertising follow-ups belong to dialogs that do
// not exist yet; until then these entry points only report that they were
// called.
void Gameexit(int orientation) {
  GameScene::showlog("Gameexit " + std::to_string(orientation));
}

void ImageByPhoteComplete(const std::string& path) {
  if (path.empty() || runningScene() == nullptr) return;
  GameScene::showlog("GetStringUTFChars");
  applyPickedPhoto(path);
}

void applyPickedPhoto(const std::string& path) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr || path.empty() || !engine::FileUtils::getInstance().isFileExist(path)) return;
  UserData::getInstance()->setDesktopBackStyle(9);
  GameScene::showlog("isFileExist");
  if (auto* table = dynamic_cast<GameScene*>(scene->getChildByName("GameScene"))) table->setBackTex(path);
  if (auto* styles = dynamic_cast<StyleDialog*>(scene->getChildByName("StyleDialog"))) styles->initBackStyle();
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
