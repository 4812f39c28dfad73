#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace {
constexpr float kBadgeWidth = 25.0f;
}

void GameScene::updataPropNum() {
  engine::Node* menu = menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr;
  auto* button = engine::ui::childByName<engine::ui::Button>(menu, "prop");
  if (button == nullptr) return;
  if (engine::Node* badge = button->getChildByName("red")) {
    badge->setVisible(true);
    if (auto* num = engine::ui::childByName<engine::ui::Text>(badge, "num")) {
      num->setString(std::to_string(UserData::getInstance()->propNum));
      // Shrinks a long count into the badge, and lets a shorter one grow
      // back instead of keeping the scale an earlier count needed.
      const float width = num->getContentSize().width;
      num->setScale(width > kBadgeWidth ? kBadgeWidth / width : 1.0f);
    }
  }
  button->setBright(true);
  button->setTouchEnabled(true);
}
