/*
 * Carries the host's events into the game: each function finds the running scene, then reaches the
 * table as its child named "GameScene" or the application through GameShell. A picked photo passes
 * first through the host's own import and, if that declines, straight to applyPickedPhoto, which
 * records it before showing it. Banner state is stored even when no table is there to react.
 */
#include "game/host/NativeEntryPoints.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace host {
namespace {

engine::Scene* runningScene() { return engine::SceneManager::getInstance().getRunningScene(); }

// The scene must not be null. One null result covers both a missing child and a child of another
// type, since dynamic_cast passes null through.
GameScene* tableIn(engine::Scene* scene) { return dynamic_cast<GameScene*>(scene->getChildByName("GameScene")); }

// Null when the application does not implement GameShell, which is why callers test the result.
GameShell* shell() { return dynamic_cast<GameShell*>(engine::Application::getInstance()); }

// The full-screen advertisement's follow-up runs from the action system, a
// frame after the host's call.
constexpr float kAdvertFollowUpDelay = 0.01f;

}  // namespace

void Gameexit(int orientation) {
  if (runningScene() == nullptr) return;
  if (GameShell* game = shell()) game->exitRequested(orientation);
}

void ImageByPhoteComplete(const std::string& path) {
  if (path.empty() || runningScene() == nullptr) return;
  GameScene::showlog("GetStringUTFChars");
  // A host that checks pictures itself reports back once one is written.
  if (importPhoto(path)) return;
  applyPickedPhoto(path);
}

void applyPickedPhoto(const std::string& path) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr || path.empty() || !engine::FileUtils::getInstance().isFileExist(path)) return;
  UserData* user = UserData::getInstance();
  // The photo in a slot is the one shown from now on, after a restart too.
  if (const int slot = UserData::customBackSlotOf(path); slot != 0) {
    // A file outside the ten slots leaves customBack as it was, but style 9 is still set and the
    // file still shown.
    user->setCustomBack(static_cast<unsigned long>(slot));
  }
  user->setDesktopBackStyle(9);
  GameScene::showlog("isFileExist");
  if (GameScene* table = tableIn(scene)) table->showPickedPhoto(path);
}

void BannerShow(float bannerHeightPx) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", true);
  GameScene::showlog("BannerShow");
  // The table may be absent; the stored flag then remains the only trace of the event.
  if (GameScene* table = tableIn(scene)) table->bannerShow(true, bannerHeightPx);
}

void BannerHide() {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", false);
  GameScene::showlog("BannerHide");
  if (GameScene* table = tableIn(scene)) table->bannerShow(false, 0.0f);
}

void FullAdvFun(int what) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  scene->runAction(
      engine::Sequence::create(engine::DelayTime::create(kAdvertFollowUpDelay), engine::CallFunc::create([scene, what] {
                                 // The table is looked up when the action runs, not when the host
                                 // calls, so one that has gone by then is simply skipped.
                                 GameScene* table = tableIn(scene);
                                 if (table == nullptr) return;
                                 if (what == 1) {
                                   table->start();
                                 } else if (what == 2) {
                                   table->replay();
                                 }
                                 // Both dialogs go after the table has acted, and for other values
                                 // of what too: 3 starts nothing but still closes them.
                                 for (const char* name : {"StartOpitionDialog", "GameWin"}) {
                                   if (engine::Node* dialog = scene->getChildByName(name)) dialog->removeFromParent();
                                 }
                               })));
}

void GameShow() {
  if (runningScene() == nullptr) return;
  if (GameShell* game = shell()) game->showTable();
}

}  // namespace host
