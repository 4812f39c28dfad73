#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

namespace {

struct MenuButton {
  const char* name;
  int labelId;
};

constexpr MenuButton kMenuButtons[] = {
    {"back", 4}, {"tip", 5}, {"prop", 6}, {"start", 7}, {"theme", 8}, {"seting", 9},
};

}  // namespace

void GameScene::initMenu() {
  if (menuRoot == nullptr) return;
  addChild(menuRoot);
  wireMenu();
  if (engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false)) {
    placeMenu(true);
  } else {
    showlog("_banner_show");
    placeMenu(false);
  }
}

void GameScene::fitCaption(engine::ui::Text* label, float buttonWidth) {
  // A caption shrinks to keep clear of its tile's rounded edge, whatever the
  // language makes of it.
  const float room = buttonWidth - 2 * CAPTION_MARGIN;
  const float width = label->getContentSize().width;
  label->setScale(width > room && room > 0 ? room / width : 1.0f);
}

void GameScene::wireMenu() {
  engine::Node* menu = menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr;
  if (menu == nullptr) {
    if (menuRoot != nullptr) {
      engine::logWarning("GameScene: %s has no node \"menu\"",
                         menuLayoutFile(screenOrientation, operateMode).c_str());
    }
    return;
  }
  for (const MenuButton& entry : kMenuButtons) {
    auto* button = engine::ui::childByName<engine::ui::Button>(menu, entry.name);
    if (button == nullptr) {
      engine::logWarning("GameScene: %s has no button \"%s\"", menuLayoutFile(screenOrientation, operateMode).c_str(),
                         entry.name);
      continue;
    }
    if (auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label")) {
      label->setString(languageText(entry.labelId));
      fitCaption(label, button->getContentSize().width);
    }
    if (std::string(entry.name) == "back") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { returnTouch(sender, type); });
    }
    if (std::string(entry.name) == "prop") updataPropNum();
  }
  wireTipButton();
}
