/*
 * Shows a small drop-in notice about unlocked styles over a mask, with one button to dismiss it
 * and one that opens the theme dialog. Both buttons end in animationClose, so the notice goes away
 * whichever is pressed.
 */
#include "game/dialogs/UnlocktipsDialog.h"

#include <new>

#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/dialogs/StyleDialog.h"

UnlocktipsDialog* UnlocktipsDialog::create(ScreenOrientation o) {
  return finishCreate(new (std::nothrow) UnlocktipsDialog(), o);
}

bool UnlocktipsDialog::init(ScreenOrientation o) {
  if (!initFrame("UnlocktipsDialog", o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(kLayoutFile)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text"))
    text->setString(languageText(textid::UNLOCK_NEWS));
  wireButton(back, "btn_close", "Label", textid::UNLOCK_LATER,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { cancelTouch(sender, type); });
  wireButton(back, "btn_open", "Label", textid::UNLOCK_OPEN,
             [this](engine::Ref* sender, engine::ui::TouchEventType type) { useTouch(sender, type); });
  return true;
}

DialogFrame* UnlocktipsDialog::rebuild(ScreenOrientation o) { return create(o); }

// Acts on release only, so pressing down or dragging does not close the notice.
void UnlocktipsDialog::cancelTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  animationClose();
}

void UnlocktipsDialog::useTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  // A theme dialog already in the scene is left as it is, so a second one is not stacked on top.
  // The close below runs in either case.
  if (scene != nullptr && scene->getChildByName("StyleDialog") == nullptr) {
    // Added after the notice, so it draws above it while the notice drops out.
    if (StyleDialog* styles = StyleDialog::create(orientation)) scene->addChild(styles);
  }
  animationClose();
}
