/*
 * Shows the new-game choices as a panel that pops up from the table's start button, and turns each
 * tap into a call on the table. One small table in init ties button names, captions and handlers
 * together, so all four buttons are wired and fitted alike. The solve button also follows the
 * state of the game: a repeating check runs while it is greyed and stops once it is lit. The
 * handlers act only when a touch ends, and do nothing to the table unless both a running scene and
 * a table exist.
 */
#include "game/dialogs/StartOpitionDialog.h"

#include <new>

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

namespace {

// A caption shrinks to keep clear of its pill's rounded ends, whatever the
// language makes of it.
void fitCaption(engine::ui::Button* button, const char* captionName) {
  if (button == nullptr) return;
  auto* caption = engine::ui::childByName<engine::ui::Text>(button, captionName);
  if (caption == nullptr) return;
  // The margin is taken off both ends: a pill 200 wide leaves 168, so a caption 210 wide is scaled
  // to 0.8. A caption that fits, or a pill too narrow to leave any room, gets scale 1.
  const float room = button->getContentSize().width - 2 * StartOpitionDialog::CAPTION_MARGIN;
  const float width = caption->getContentSize().width;
  caption->setScale(width > room && room > 0 ? room / width : 1.0f);
}

}  // namespace

StartOpitionDialog* StartOpitionDialog::create(ScreenOrientation o, Operate_Mode mode) {
  return finishCreate(new (std::nothrow) StartOpitionDialog(), o, mode);
}

std::string StartOpitionDialog::layoutFile(ScreenOrientation o, Operate_Mode mode) {
  const bool right = mode == OPERATE_RIGHT;
  if (o == SCREEN_LANDSCAPE) return right ? "GameScene/StartOpition_H_R.csb" : "GameScene/StartOpition_H.csb";
  return right ? "GameScene/StartOpition_V_R.csb" : "GameScene/StartOpition_V.csb";
}

bool StartOpitionDialog::init(ScreenOrientation o, Operate_Mode mode) {
  // The handlers search the scene's children for this same string, so the two must stay equal.
  if (!initFrame("StartOpitionDialog", o, Style::PopUp)) return false;
  addMask(POP_UP_MASK_OPACITY,
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { closeTouch(sender, type); });
  // Stored before the layout is loaded, so that rebuild can pass the same mode on after a turn of
  // the screen even if loading fails.
  operateMode = mode;
  if (!loadLayout(layoutFile(orientation, mode))) return true;  // only the mask shows
  open();
  const struct {
    const char* name;
    int text;
    TouchCallback handler;
  } buttons[] = {
      {"btn_start", textid::OPTION_NEW_DEAL,
       [this](engine::Ref* sender, engine::ui::TouchEventType type) { OneGameTouch(sender, type); }},
      {"btn_replay", textid::REPLAY,
       [this](engine::Ref* sender, engine::ui::TouchEventType type) { replayTouch(sender, type); }},
      {"btn_choose", textid::OPTION_CHOOSE_DEAL,
       [this](engine::Ref* sender, engine::ui::TouchEventType type) { chooseTouch(sender, type); }},
      {"btn_solve", textid::OPTION_SOLVE,
       [this](engine::Ref* sender, engine::ui::TouchEventType type) { solveTouch(sender, type); }},
  };
  for (const auto& b : buttons) {
    engine::ui::Button* button = wireButton(layoutRoot, b.name, "Label", b.text, b.handler);
    fitCaption(button, "Label");
    // The pointer has to be set before updataSolveButton runs below, which returns at once without
    // it.
    if (std::string(b.name) == "btn_solve") solveButton = button;
  }
  updataSolveButton();
  return true;
}

DialogFrame* StartOpitionDialog::rebuild(ScreenOrientation o) { return create(o, operateMode); }

// Without a table there is no start button to grow from; false is returned and worldPoint is left
// as it was.
bool StartOpitionDialog::popUpAnchor(engine::Vec2& worldPoint) const {
  GameScene* t = table();
  if (t == nullptr) return false;
  worldPoint = t->getBtnStartPos();
  return true;
}

void StartOpitionDialog::updataSolveButton() {
  if (solveButton == nullptr) return;
  const GameScene* t = table();
  // The state is 1 only with a table, a game in play and no automatic solving under way. The
  // stored solveButtonState begins at -1, which matches neither value, so the first call always
  // sets up the button.
  const int state = t != nullptr && t->gameState == GameScene::STATE_PLAYING && !t->solve.autoSolving ? 1 : 0;
  // Greyed, it looks again now and then (a deal lands under the open
  // options); lit, it has nothing to wait for, and the frame loop may sleep.
  if (state == 0 && !isScheduled(kSolveCheckKey)) {
    schedule([this](float) { updataSolveButton(); }, SOLVE_CHECK_INTERVAL, kSolveCheckKey);
  } else if (state == 1 && isScheduled(kSolveCheckKey)) {
    unschedule(kSolveCheckKey);
  }
  // The check above repeats every 0.1 seconds while the button is greyed. Leaving here when
  // nothing changed avoids setting the same texture again each time.
  if (state == solveButtonState) return;
  solveButtonState = state;
  solveButton->setEnabled(state == 1);
  solveButton->setTouchEnabled(state == 1);
  solveButton->loadTextureNormal(state == 1 ? kSolveFrame : kSolveOffFrame, TextureResType::PLIST);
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
  if (scene == nullptr || t == nullptr) return;
  // The table is called while the options are still in the scene. The dialog is looked up by name
  // afterwards, so nothing is removed if it has already gone.
  t->start();
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
}

void StartOpitionDialog::replayTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  GameScene* t = table();
  if (scene == nullptr || t == nullptr) return;
  t->replay();
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
}

void StartOpitionDialog::chooseTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  engine::Scene* scene = runningScene();
  GameScene* t = table();
  if (scene == nullptr || t == nullptr) {
    playClick();
    return;
  }
  // The entry takes the options' place; opening it plays the click.
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
  // The dialog may be destroyed by the removal above, so from there on only the local t is used,
  // not a member of this object.
  t->openDealDialog();
}

void StartOpitionDialog::solveTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (type != engine::ui::TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  GameScene* t = table();
  if (scene == nullptr || t == nullptr) return;
  // The options leave before the solver starts, unlike in the two deal handlers, which call the
  // table first. The call that follows again relies only on the local pointer.
  if (engine::Node* dialog = scene->getChildByName("StartOpitionDialog")) dialog->removeFromParent();
  t->solve.solveFromHere();
}
