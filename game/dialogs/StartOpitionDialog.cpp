/*
 * Offers a new deal or a replay and passes the choice to the table. init picks one of four layouts
 * from the orientation and hand mode, and keeps the mode for rebuild. Both choices run the table
 * call first and then take the dialog off the scene by its name; a tap on the mask only closes it.
 */
#include "game/dialogs/StartOpitionDialog.h"

#include <new>

#include "engine/scene/Scene.h"
#include "game/table/GameScene.h"

StartOpitionDialog* StartOpitionDialog::create(ScreenOrientation o, Operate_Mode mode) {
  return finishCreate(new (std::nothrow) StartOpitionDialog(), o, mode);
}

std::string StartOpitionDialog::layoutFile(ScreenOrientation o, Operate_Mode mode) {
  // Hand and orientation are chosen separately: landscape with the right hand gives
  // StartOpition_H_R, portrait with the left hand gives StartOpition_V.
  const bool right = mode == OPERATE_RIGHT;
  if (o == SCREEN_LANDSCAPE) return right ? "GameScene/StartOpition_H_R.csb" : "GameScene/StartOpition_H.csb";
  return right ? "GameScene/StartOpition_V_R.csb" : "GameScene/StartOpition_V.csb";
}

bool StartOpitionDialog::init(ScreenOrientation o, Operate_Mode mode) {
  if (!initFrame("StartOpitionDialog", o, Style::PopUp)) return false;
  addMask(POP_UP_MASK_OPACITY,
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { closeTouch(sender, type); });
  // Set before the layout load can return early, so rebuild still has the mode.
  operateMode = mode;
  if (!loadLayout(layoutFile(orientation, mode))) return true;  // only the mask shows
  open();
  wireButton(layoutRoot, "btn_start", "Label", TEXT_NEW_DEAL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { OneGameTouch(sender, type); });
  wireButton(layoutRoot, "btn_replay", "Label", TEXT_REPLAY,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { replayTouch(sender, type); });
  return true;
}

DialogFrame* StartOpitionDialog::rebuild(ScreenOrientation o) { return create(o, operateMode); }

bool StartOpitionDialog::popUpAnchor(engine::Vec2& worldPoint) const {
  GameScene* t = table();
  if (t == nullptr) return false;
  worldPoint = t->getBtnStartPos();
  return true;
}

void StartOpitionDialog::closeTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  removeFromParent();
}

void StartOpitionDialog::OneGameTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  GameScene* t = table();
  // Without a scene or a table the tap only clicks, and the dialog stays open.
  if (scene == nullptr || t == nullptr) return;
  t->start();
  // The dialog is looked up again after start has run, not reached through this. If it has already
  // left the scene, nothing is removed and no member is touched.
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
}

void StartOpitionDialog::replayTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  GameScene* t = table();
  if (scene == nullptr || t == nullptr) return;
  // Same order as in OneGameTouch: the table acts first, then the dialog is found by name and
  // removed.
  t->replay();
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
}
