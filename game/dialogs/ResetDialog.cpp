/*
 * Puts the reset question into the same layout as the photo delete question and passes a yes to
 * the statistics page. No figures are held or changed here: the page is found by name when the
 * button is released, and its own reset does the work. Either answer ends in animationClose.
 */
#include "game/dialogs/ResetDialog.h"

#include <new>

#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/StatisticsDialog.h"

ResetDialog* ResetDialog::create(ScreenOrientation o) { return finishCreate(new (std::nothrow) ResetDialog(), o); }

bool ResetDialog::init(ScreenOrientation o) {
  if (!initFrame("ResetDialog", o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(asset::RESET_LAYOUT)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text"))
    text->setString(languageText(textid::RESET_QUESTION));
  wireButton(back, "btn_close", "Label", textid::RESET,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { resetTouch(sender, type); });
  wireButton(back, "btn_open", "Label", textid::CANCEL,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { useTouch(sender, type); });
  return true;
}

// Nothing needs carrying over, as the question has no state beyond its orientation.
DialogFrame* ResetDialog::rebuild(ScreenOrientation o) { return create(o); }

void ResetDialog::resetTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  // The back key may have closed the page first; then nothing is reset.
  if (auto* page = dynamic_cast<StatisticsDialog*>(findDialog("StatisticsDialog"))) page->reset();
  // Closes whether or not the page was found, so the question never outlasts its answer.
  animationClose();
}

void ResetDialog::useTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  animationClose();
}
