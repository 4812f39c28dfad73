/*
 * Builds the quit question as a drop-in panel over the mask and wires its two buttons to opposite
 * ends: one takes the dialog off the scene and stops the scene manager, the other only plays the
 * frame's closing animation.
 */
#include "game/dialogs/ExitDialog.h"

#include <new>

#include "engine/app/SceneManager.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"

ExitDialog* ExitDialog::create(ScreenOrientation o) {
  return finishCreate(new (std::nothrow) ExitDialog(), o);
}

bool ExitDialog::init(ScreenOrientation o) {
  if (!initFrame("ExitDialog", o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(kLayoutFile)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text")) text->setString(languageText(TEXT_QUESTION));
  wireButton(back, "btn_cancel", "label", TEXT_QUIT,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { okTouch(sender, type); });
  wireButton(back, "btn_use", "label", TEXT_CANCEL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { noTouch(sender, type); });
  return true;
}

DialogFrame* ExitDialog::rebuild(ScreenOrientation o) { return create(o); }

void ExitDialog::screenSizeChanged(ScreenOrientation o) {
  // The click sounds only for a real change of orientation; a resize that keeps the shape, or
  // SCREEN_AUTO, stays silent.
  if (o != SCREEN_AUTO && o != orientation) playClick();
  DialogFrame::screenSizeChanged(o);
}

void ExitDialog::okTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  // Removal may drop the last reference to this dialog, so the line after it touches no member.
  removeFromParent();
  engine::SceneManager::getInstance().end();
}

void ExitDialog::noTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  animationClose();
}
