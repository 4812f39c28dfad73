#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

void GameScene::updataBtnBackStatu() {
  engine::Node* menu = menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr;
  auto* button = engine::ui::childByName<engine::ui::Button>(menu, "back");
  if (button == nullptr) return;
  auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label");
  const bool canUndo = !operationList.empty() && gameState == 3;
  button->setTouchEnabled(canUndo);
  button->loadTextureNormal(canUndo ? "undo_button.png" : "undo_button_grey.png",
                            engine::ui::Widget::TextureResType::PLIST);
  if (label != nullptr) {
    label->setTextColor(canUndo ? engine::Color4B(255, 255, 255, 255) : engine::Color4B(74, 74, 74, 255));
  }
}
