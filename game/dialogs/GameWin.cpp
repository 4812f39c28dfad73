/*
 * Shows the result of a won game and leads on to the next one. init() fills the panel from the
 * create() arguments and from the player's stored records, and keeps the arguments so that
 * rebuild() can hand them to a copy for another orientation. Both buttons first run unlockCheck(),
 * which marks newly earned card backs and backgrounds as announced and opens a notice over the
 * scene. After that, closing only animates the panel away, while a new game restarts the table and
 * removes the dialog.
 */
#include "game/dialogs/GameWin.h"

#include <cmath>
#include <new>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/UnlocktipsDialog.h"
#include "game/table/GameScene.h"

using engine::Vec2;
using engine::ui::childByName;
using engine::ui::TouchEventType;

namespace {

// The first row in id order that the wins unlock and whose notice flag
// (keyed by the row's texture) is still false gets the flag.
template <typename Table>
bool takeFirstUnlocked(const Table* table, uint64_t wins) {
  if (table == nullptr) return false;
  auto& store = engine::SettingsStore::getInstance();
  for (const auto& [id, row] : table->GetAll()) {
    // A row with no positive win count is never announced. That test precedes the cast, since a
    // negative count would turn into a huge unsigned one. With unlockWins at 5, 4 wins skip the
    // row and 5 wins let it through.
    if (row == nullptr || row->unlockWins <= 0 || static_cast<uint64_t>(row->unlockWins) > wins) continue;
    if (store.getBoolForKey(row->texture, false)) continue;
    // Setting the flag here makes each row news only once. The scan stops at this row, so a second
    // unlocked row in the same table waits for the next call.
    store.setBoolForKey(row->texture, true);
    return true;
  }
  return false;
}

}  // namespace

GameWin* GameWin::create(ScreenOrientation o, int score, int moves, int seconds) {
  return finishCreate(new (std::nothrow) GameWin(), o, score, moves, seconds);
}

std::string GameWin::layoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/Gameover_H.csb" : "GameScene/Gameover_V.csb";
}

bool GameWin::init(ScreenOrientation o, int gameScore, int gameMoves, int gameSeconds) {
  if (!initFrame("GameWin", o, Style::DropIn)) return false;
  // Stored before the layout loads, so rebuild() has the figures even when only the mask came up.
  score = gameScore;
  moves = gameMoves;
  seconds = gameSeconds;
  addMask(DROP_IN_MASK_OPACITY);
  if (!loadLayout(layoutFile(orientation))) return true;  // only the mask shows; the back key still closes it
  open();

  if (engine::Node* quan = layoutRoot->getChildByName("quan")) {
    quan->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::DelayTime::create(HALO_INTERVAL),
                                 engine::CallFuncN::create([this](engine::Node* n) { GameWinQuanCallFun(n); }))));
  }

  engine::ui::Widget* back = panel();
  auto setText = [](engine::Node* parent, const char* name, const std::string& text) {
    if (auto* label = childByName<engine::ui::Text>(parent, name)) label->setString(text);
  };
  setText(back, "move_label", languageText(textid::MOVES));
  setText(back, "time_label", languageText(textid::TIME));
  setText(back, "todaybest_label", languageText(textid::WIN_TODAY_BEST));
  setText(back, "record_label", languageText(textid::WIN_RECORD));

  UserData* user = UserData::getInstance();
  // Figures read back from the store are its 32-bit ints.
  auto count = [](uint64_t n) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(n))); };
  setText(back != nullptr ? back->getChildByName("head") : nullptr, "score", std::to_string(score));
  setText(back, "move", std::to_string(moves));
  // Negative seconds become 0 before the cast; otherwise -1 would wrap to an enormous unsigned
  // time.
  setText(back, "time", GameScene::formatGameTime(static_cast<uint64_t>(seconds < 0 ? 0 : seconds)));
  // count() keeps the low 32 bits and reads them as signed, so 4294967295 would show as -1.
  setText(back, "todaybest", count(user->getTodayBestScore()));
  setText(back, "record", count(user->bestScore));

  wireButton(back, "btn_new", "Label", textid::WIN_NEW_GAME,
             [this](engine::Ref* s, TouchEventType t) { newgameTouch(s, t); });
  if (auto* close = engine::ui::seekByName<engine::ui::Button>(back, "btn_close")) {
    close->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { closeTouch(s, t); });
  }
  return true;
}

DialogFrame* GameWin::rebuild(ScreenOrientation o) { return create(o, score, moves, seconds); }

// Upright, the panel rests at the window's centre. In landscape its height decides: a panel 400
// high gets y = 200 + LANDSCAPE_BOTTOM, and without a panel the height counts as 0.
Vec2 GameWin::dropInTarget() const {
  const engine::Size win = winSize();
  if (orientation != SCREEN_LANDSCAPE) return Vec2(win.width / 2, win.height / 2);
  engine::ui::Widget* back = panel();
  const float h = back != nullptr ? back->getContentSize().height : 0.0f;
  return Vec2(win.width / 2, h / 2 + LANDSCAPE_BOTTOM);
}

void GameWin::screenSizeChanged(ScreenOrientation o) {
  if (closing) {
    // The player has already dismissed it: it goes now, and no copy for the
    // new shape comes back.
    removeFromParent();
    return;
  }
  DialogFrame::screenSizeChanged(o);
}

void GameWin::GameWinQuanCallFun(engine::Node* quan) {
  // fmod keeps the angle below a full turn however long the dialog stays open: with a step of 20,
  // 350 goes on to 10.
  if (quan != nullptr) quan->setRotation(std::fmod(quan->getRotation() + HALO_STEP, 360.0f));
}

bool GameWin::takeUnlockNews() {
  swCsvMgr* csv = swCsvMgr::GetInst();
  const uint64_t wins = UserData::getInstance()->foreverWinTimes;
  // Both scans run: one press may tell of a back and of a background.
  const bool back = takeFirstUnlocked(csv->GetCsvCardBack(), wins);
  // Kept out of the return expression, where || would skip this scan whenever a card back was
  // found.
  const bool desk = takeFirstUnlocked(csv->GetCsvDesktop(), wins);
  return back || desk;
}

void GameWin::unlockCheck() {
  if (!takeUnlockNews()) return;
  engine::Scene* scene = runningScene();
  // One notice at a time: while one is open under this name, no second is added.
  if (scene == nullptr || scene->getChildByName("UnlocktipsDialog") != nullptr) return;
  if (UnlocktipsDialog* notice = UnlocktipsDialog::create(orientation)) scene->addChild(notice);
}

void GameWin::closeTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  unlockCheck();
  animationClose();
}

void GameWin::newgameTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  unlockCheck();
  GameScene* t = table();
  engine::Scene* scene = runningScene();
  if (t == nullptr || scene == nullptr) return;  // no table: the dialog stays
  // The reference keeps this object alive until the handler returns, even if the restart or the
  // removal below drops the scene's hold on it. The dialog is looked up by name afterwards because
  // the restart may already have taken it away.
  engine::RefPtr<GameWin> keep(this);
  t->start();
  if (engine::Node* dialog = scene->getChildByName("GameWin")) dialog->removeFromParent();
}
