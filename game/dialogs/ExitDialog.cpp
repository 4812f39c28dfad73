/*
 * Builds the quit question as a drop-in panel and acts on its two buttons. init() asks the host
 * once whether quitting is offered, and that answer settles the text, the staying button's caption
 * and whether the quitting button shows. okTouch() ends the scene manager, while noTouch() only
 * starts the inherited closing animation.
 */
#include "game/dialogs/ExitDialog.h"

#include <new>

#include "engine/app/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/host/HostBridge.h"

ExitDialog* ExitDialog::create(ScreenOrientation o) { return finishCreate(new (std::nothrow) ExitDialog(), o); }

bool ExitDialog::init(ScreenOrientation o) {
  if (!initFrame("ExitDialog", o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(asset::EXIT_LAYOUT)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  const bool quitOffered = host::HostBridge::getInstance().isQuitOffered();
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text")) {
    text->setString(languageText(quitOffered ? textid::EXIT_QUESTION : textid::EXIT_NO_QUIT));
  }
  engine::ui::Button* quit =
      wireButton(back, "btn_cancel", "label", textid::EXIT_QUIT,
                 [this](engine::Ref* sender, engine::ui::TouchEventType type) { okTouch(sender, type); });
  engine::ui::Button* stay =
      wireButton(back, "btn_use", "label", quitOffered ? textid::CANCEL : textid::KEEP_PLAYING,
                 [this](engine::Ref* sender, engine::ui::TouchEventType type) { noTouch(sender, type); });
  if (!quitOffered && quit != nullptr) {
    // A hidden button takes no touches, so nothing can end the page.
    quit->setVisible(false);
    quit->setTouchEnabled(false);
    // The position is in the panel's own space: a panel 400 wide puts the button at 200.
    if (stay != nullptr && back != nullptr) stay->setPositionX(back->getContentSize().width / 2);
  }
  return true;
}

DialogFrame* ExitDialog::rebuild(ScreenOrientation o) { return create(o); }

void ExitDialog::screenSizeChanged(ScreenOrientation o) {
  // Tested before the base call, which may replace this dialog. A turn clicks; a mere resize or
  // SCREEN_AUTO stays silent.
  if (o != SCREEN_AUTO && o != orientation) playClick();
  DialogFrame::screenSizeChanged(o);
}

void ExitDialog::okTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  // Leaving the scene can release the dialog, so nothing after this touches a member.
  removeFromParent();
  engine::SceneManager::getInstance().end();
}

void ExitDialog::noTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  animationClose();
}
