#include <string>

#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/app/SceneManager.h"
#include "engine/events/EventDispatcher.h"
#include "game/host/HostBridge.h"
#include "game/host/NativeEntryPoints.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kMenuMoveTime = 0.3f;
constexpr float kMenuRestY = 20.0f;

}  // namespace

void GameScene::showlog(std::string text) { host::cclog(text); }

void GameScene::bannerShow(bool shown, float height) {
  engine::Node* menu = menuNode();
  const float w = winSize().width;
  if (shown) {
    // Screen pixels to design units. The window's height in design units is
    // what the fixed-width policy derived, not the height asked for.
    const float frameH = engine::SceneManager::getInstance().getFrameSize().height;
    bannerHeight = frameH > 0 ? height * winSize().height / frameH : height;
  }
  // A hidden bar stays hidden; showing it again takes the banner into account.
  if (!menuShown || menu == nullptr) return;
  menu->stopAllActions();
  const float y = shown ? bannerHeight : kMenuRestY;
  menu->runAction(engine::EaseSineOut::create(engine::MoveTo::create(kMenuMoveTime, engine::Vec2(w / 2, y))));
}

void GameScene::listenImagePicker() {
  imagePickerListener =
      engine::EventDispatcher::getInstance().addCustomEventListener("ImagePickerEvent", [](void* userData) {
        if (userData != nullptr) host::applyPickedPhoto(*static_cast<const std::string*>(userData));
      });
}
