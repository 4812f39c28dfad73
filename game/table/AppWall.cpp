#include "game/table/AppWall.h"

#include <string>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseBounceOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/data/AssetNames.h"
#include "game/host/HostBridge.h"
#include "game/host/NativeEntryPoints.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace {

constexpr const char* kAppwallLayout = "GameScene/appwall.csb";
constexpr float kAppwallDropTime = 1.5f;
// From the window's side edge, and above the bar's top.
constexpr float kAppwallMargin = 20.0f;
constexpr float kAppwallGap = 10.0f;

}  // namespace

void AppWall::setAppNum(int n) {
  appNum = n;
  table_.runAction(engine::Sequence::create(engine::DelayTime::create(0.01f),
                                            engine::CallFunc::create([this] { changeAppText(); })));
}

void AppWall::changeAppText() {
  if (appwallText != nullptr) appwallText->setString(std::to_string(appNum));
}

void AppWall::addAppwall() {
  appwallButton = engine::ui::LayoutLoader::createNodeWithFile(kAppwallLayout);
  appwallText = nullptr;
  if (appwallButton == nullptr) return;  // the loader has named the file and the fault
  auto* back = engine::ui::childByName<engine::ui::Widget>(appwallButton, "back");
  if (back != nullptr) {
    back->setTouchEnabled(true);
    back->addTouchEventListener(
        [this](engine::Ref* sender, engine::ui::TouchEventType type) { appwallTouch(sender, type); });
    appwallText = engine::ui::childByName<engine::ui::Text>(back->getChildByName("red"), "num");
  }
  appNum = 0;
  appNum = host::getNum();
  changeAppText();

  engine::Node* menu = table_.menuNode();
  if (menu == nullptr) {
    // Nothing holds the button: forget it before the pool frees it.
    forget();
    return;
  }
  menu->addChild(appwallButton);
  appwallButton->setVisible(host::HostBridge::getInstance().isAppWallShown());
  placeAppwall(true);
}

void AppWall::placeAppwall(bool drop) {
  engine::Node* menu = appwallButton != nullptr ? appwallButton->getParent() : nullptr;
  if (menu == nullptr) return;
  engine::Node* back = appwallButton->getChildByName("back");
  const engine::Size button = back != nullptr ? back->getContentSize() : engine::Size();
  const engine::Size win = GameScene::winSize();
  // Twenty units in from the window's edge, whatever part of the window the
  // bar spans: the corner is the window's, the height is the bar's.
  const bool rightCorner = table_.screenOrientation == SCREEN_PORTRAIT || table_.operateMode == OPERATE_LEFT;
  const float worldX = rightCorner ? win.width - kAppwallMargin - button.width / 2 : kAppwallMargin + button.width / 2;
  const float x = menu->convertToNodeSpace(engine::Vec2(worldX, 0)).x;
  const float y = menu->getContentSize().height + kAppwallGap + button.height / 2;
  appwallButton->stopAllActions();
  if (!drop) {
    appwallButton->setPosition(x, y);
    return;
  }
  // Drops in from above the window and bounces onto the bar.
  appwallButton->setPosition(x, win.height + button.height / 2);
  appwallButton->runAction(engine::EaseBounceOut::create(engine::MoveTo::create(kAppwallDropTime, engine::Vec2(x, y))));
}

void AppWall::appwallTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  host::IntentActivity();
}

void AppWall::forget() {
  appwallButton = nullptr;
  appwallText = nullptr;
}
