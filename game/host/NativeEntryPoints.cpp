#include "game/host/NativeEntryPoints.h"

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/dialogs/DialogFrame.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/LoadingScene.h"
#include "game/dialogs/StyleDialog.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace host {
namespace {

engine::Scene* runningScene() { return engine::SceneManager::getInstance().getRunningScene(); }

GameScene* tableIn(engine::Scene* scene) { return dynamic_cast<GameScene*>(scene->getChildByName("GameScene")); }

// An orientation from outside, as the game's enumeration holds it: a value
// it has no name for would not even be a valid enumerator.
ScreenOrientation knownOrientation(int value, ScreenOrientation otherwise) {
  switch (value) {
    case SCREEN_LANDSCAPE: return SCREEN_LANDSCAPE;
    case SCREEN_PORTRAIT: return SCREEN_PORTRAIT;
    case SCREEN_AUTO: return SCREEN_AUTO;
    default: return otherwise;
  }
}

// The full-screen advertisement's follow-up runs from the action system, a
// frame after the host's call.
constexpr float kAdvertFollowUpDelay = 0.01f;

}  // namespace

void Gameexit(int orientation) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  if (engine::Node* open = scene->getChildByName("ExitDialog")) {
    if (auto* dialog = dynamic_cast<DialogFrame*>(open)) {
      dialog->animationClose();
    } else {
      open->removeFromParent();
    }
    return;
  }
  const engine::Size win = engine::SceneManager::getInstance().getWinSize();
  const ScreenOrientation shape = win.width > win.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  if (ExitDialog* dialog = ExitDialog::create(knownOrientation(orientation, shape))) scene->addChild(dialog);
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
    user->setCustomBack(static_cast<unsigned long>(slot));
  }
  user->setDesktopBackStyle(9);
  GameScene::showlog("isFileExist");
  if (auto* table = dynamic_cast<GameScene*>(scene->getChildByName("GameScene"))) table->setBackTex(path);
  if (auto* styles = dynamic_cast<StyleDialog*>(scene->getChildByName("StyleDialog"))) styles->initBackStyle();
}

void BannerShow(float bannerHeightPx) {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", true);
  GameScene::showlog("BannerShow");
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
  scene->runAction(engine::Sequence::create(
      engine::DelayTime::create(kAdvertFollowUpDelay), engine::CallFunc::create([scene, what] {
        GameScene* table = tableIn(scene);
        if (table == nullptr) return;
        if (what == 1) {
          table->start();
        } else if (what == 2) {
          table->replay();
        }
        for (const char* name : {"StartOpitionDialog", "GameWin"}) {
          if (engine::Node* dialog = scene->getChildByName(name)) dialog->removeFromParent();
        }
      })));
}

void GameShow() {
  engine::Scene* scene = runningScene();
  if (scene == nullptr) return;
  // The splash has already handed over: a second table would stack two games.
  if (tableIn(scene) != nullptr) {
    GameScene::showlog("GameShow: the table is already shown");
    return;
  }
  if (engine::Node* loading = scene->getChildByName("LoadingScene")) {
    // Cut short, the splash still hands over everything the table draws with.
    if (auto* splash = dynamic_cast<LoadingScene*>(loading)) splash->finishLoading();
    loading->removeFromParent();
  }
  const int stored = engine::SettingsStore::getInstance().getIntegerForKey("screen_oritation_type", 3);
  GameScene* table = GameScene::create(knownOrientation(stored, SCREEN_AUTO), UserData::getInstance()->operateMode);
  if (table != nullptr) scene->addChild(table);
}

}  // namespace host
