/*
 * Builds the end-of-game panel over a mask from one layout file and connects its two buttons to
 * the table. The mask goes up before the layout is loaded, so a failed load still leaves a dialog
 * on screen. Both handlers take the same path: wait for the touch to end, look up the table, leave
 * the scene, then have the table deal.
 */
#include "game/dialogs/SolvedDialog.h"

#include <new>

#include "engine/base/RefPtr.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

using engine::ui::TouchEventType;

SolvedDialog* SolvedDialog::create(ScreenOrientation o) { return finishCreate(new (std::nothrow) SolvedDialog(), o); }

bool SolvedDialog::init(ScreenOrientation o) {
  if (!initFrame(kName, o, Style::DropIn)) return false;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(kLayoutFile)) return true;  // only the mask shows; the back key still closes it
  open();
  engine::ui::Widget* back = panel();
  if (auto* title = engine::ui::childByName<engine::ui::Text>(back, "title")) {
    title->setString(languageText(textid::SOLVED_TITLE));
  }
  if (auto* text = engine::ui::childByName<engine::ui::Text>(back, "text")) {
    text->setString(languageText(textid::SOLVED_NOT_COUNTED));
  }
  wireButton(back, "btn_new", "Label", textid::WIN_NEW_GAME,
             [this](engine::Ref* s, TouchEventType t) { newgameTouch(s, t); });
  wireButton(back, "btn_replay", "Label", textid::REPLAY,
             [this](engine::Ref* s, TouchEventType t) { replayTouch(s, t); });
  return true;
}

void SolvedDialog::newgameTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  GameScene* t = table();
  if (t == nullptr) return;  // no table: the dialog stays
  // removeFromParent may drop the last reference to this dialog, and with it the button whose
  // callback is still running. The extra reference holds both until the handler returns.
  engine::RefPtr<SolvedDialog> keep(this);
  removeFromParent();
  t->start();
}

void SolvedDialog::replayTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  GameScene* t = table();
  if (t == nullptr) return;
  engine::RefPtr<SolvedDialog> keep(this);
  removeFromParent();
  t->replay();
}
