/*
 * Puts the delete question into the layout that the statistics reset also uses, and carries a slot
 * number from the caller to the style dialog. The deletion itself is StyleDialog's work; this
 * dialog only passes the slot on, and either answer ends in animationClose.
 */
#include "game/dialogs/RemoveDialog.h"

#include <new>

#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/StyleDialog.h"

RemoveDialog* RemoveDialog::create(ScreenOrientation o, int slot) {
  return finishCreate(new (std::nothrow) RemoveDialog(), o, slot);
}

bool RemoveDialog::init(ScreenOrientation o, int slotNumber) {
  if (!initFrame("RemoveDialog", o, Style::DropIn)) return false;
  // Stored before the layout is loaded, so a rebuild has the right slot even if the load fails.
  slot = slotNumber;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(asset::RESET_LAYOUT)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text"))
    text->setString(languageText(textid::REMOVE_QUESTION));
  wireButton(back, "btn_close", "Label", textid::REMOVE_DELETE,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { removeTouch(sender, type); });
  wireButton(back, "btn_open", "Label", textid::CANCEL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { cancleTouch(sender, type); });
  return true;
}

DialogFrame* RemoveDialog::rebuild(ScreenOrientation o) { return create(o, slot); }

void RemoveDialog::removeTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  // The style dialog is looked up at the tap, not kept as a pointer; if it has gone, nothing is
  // deleted and the question just closes.
  if (auto* styles = dynamic_cast<StyleDialog*>(findDialog("StyleDialog"))) styles->removeCustom(slot);
  animationClose();
}

void RemoveDialog::cancleTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  animationClose();
}
