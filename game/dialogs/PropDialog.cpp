/*
 * Fills the pop-up from two readings taken once in init, the player's propNum and the table's
 * gameState; it does not follow later changes to either. The answers then go separate ways: a
 * cancel, from the button or from the mask, only takes the dialog off the scene, while a use also
 * goes on to the table, whose useProp is called after the dialog has left.
 */
#include "game/dialogs/PropDialog.h"

#include <new>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

PropDialog* PropDialog::create(ScreenOrientation o, Operate_Mode mode) {
  return finishCreate(new (std::nothrow) PropDialog(), o, mode);
}

std::string PropDialog::layoutFile(Operate_Mode mode) {
  return mode == OPERATE_LEFT ? "GameScene/Prop_H.csb" : "GameScene/Prop_H_R.csb";
}

bool PropDialog::init(ScreenOrientation o, Operate_Mode mode) {
  if (!initFrame("PropDialog", o, Style::PopUp)) return false;
  operateMode = mode;
  addMask(POP_UP_MASK_OPACITY,
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { cancelTouch(sender, type); });
  if (!loadLayout(layoutFile(mode))) return true;  // only the mask shows; a tap on it closes the dialog
  open();

  // Only a count of exactly 0 turns the question into the notice; the same flag dims the use
  // button below.
  const bool none = UserData::getInstance()->propNum == 0;
  engine::ui::Widget* back = panel();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text")) {
    text->setString(languageText(none ? textid::PROP_NONE_LEFT : textid::PROP_ASK));
  }
  wireButton(back, "btn_cancel", "label", textid::PROP_CANCEL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { cancelTouch(sender, type); });
  engine::ui::Button* use =
      wireButton(back, "btn_use", "label", textid::PROP_USE,
                 [this](engine::Ref* sender, engine::ui::TouchEventType type) { useTouch(sender, type); });
  GameScene* t = table();
  // With 3 props but no table, or a game not in STATE_PLAYING, the text still asks, yet the button
  // is dead.
  if (use != nullptr && (none || t == nullptr || t->gameState != GameScene::STATE_PLAYING)) {
    use->setBright(false);
    use->setTouchEnabled(false);
  }
  return true;
}

// Only the hand mode is carried over; the new dialog's init reads the prop count and the game
// state afresh.
DialogFrame* PropDialog::rebuild(ScreenOrientation o) { return create(o, operateMode); }

// Without a table it returns false and leaves worldPoint as it was.
bool PropDialog::popUpAnchor(engine::Vec2& worldPoint) const {
  GameScene* t = table();
  if (t == nullptr) return false;
  worldPoint = t->getBtnPropPos();
  return true;
}

void PropDialog::cancelTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  removeFromParent();
}

void PropDialog::useTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  // The table is looked up before the dialog leaves: nothing of the dialog
  // is used once it is off the scene.
  GameScene* t = table();
  removeFromParent();
  if (t != nullptr) t->useProp();
}
