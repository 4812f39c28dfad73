/*
 * Shows the player's stored figures as a full page of rows, and can zero them and refill the same
 * list in place. init loads the page, wires the buttons and fills the rows before opening, because
 * the layout is fitted to the list's contents. The row template is cloned once for each figure.
 * The page remembers whether it was opened from the settings; that flag survives a rebuild and
 * decides whether closing brings the settings page back.
 */
#include "game/dialogs/StatisticsDialog.h"

#include <cstdio>
#include <new>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/dialogs/ResetDialog.h"
#include "game/dialogs/Setting.h"
#include "game/table/GameScene.h"

using engine::Vec2;
using engine::ui::childByName;
using engine::ui::TouchEventType;
using engine::ui::Widget;

StatisticsDialog* StatisticsDialog::create(ScreenOrientation o, bool fromSettings) {
  return finishCreate(new (std::nothrow) StatisticsDialog(), o, fromSettings);
}

std::string StatisticsDialog::layoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/tongji_V_H.csb" : "GameScene/tongji_V.csb";
}

std::string StatisticsDialog::rowLayoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/tongji_item_H.csb" : "GameScene/tongji_item.csb";
}

std::string StatisticsDialog::winRateText(uint64_t games, uint64_t wins) {
  // Avoids dividing by zero before the first game. Otherwise 3 wins in 8 games give 37.5 and the
  // text "37.50%".
  if (games == 0) return "0.00%";
  const float rate = static_cast<float>(wins) / static_cast<float>(games) * 100.0f;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(rate));
  return text;
}

bool StatisticsDialog::init(ScreenOrientation o, bool openedFromSettings) {
  if (!initFrame("StatisticsDialog", o, Style::FullPage)) return false;
  // Set before loading can fail, since both rebuild and closePage read it even on an empty page.
  fromSettings = openedFromSettings;
  if (!loadLayout(layoutFile(orientation))) return true;  // an empty page; the back key still closes it
  // Kept for reset, which finds the list through it again. It stays unset when the layout fails to
  // load, hence the null checks there.
  page = panel();
  engine::Node* head = page != nullptr ? page->getChildByName("head") : nullptr;
  if (auto* close = engine::ui::seekByName<engine::ui::Button>(head, "btn_close")) {
    close->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { closeTouch(s, t); });
  }
  wireButton(page, "btn_reset", "Label", textid::RESET, [this](engine::Ref* s, TouchEventType t) { resetTouch(s, t); });
  wireButton(page, "btn_ok", "Label", textid::STATS_OK, [this](engine::Ref* s, TouchEventType t) { closeTouch(s, t); });
  if (auto* title = childByName<engine::ui::Text>(head, "title")) title->setString(languageText(textid::STATS_TITLE));
  engine::Node* listBack = page != nullptr ? page->getChildByName("list_back") : nullptr;
  if (auto* list = childByName<engine::ui::ListView>(listBack, "list")) {
    list->setScrollBarEnabled(false);
    setData(list);
  }
  // Opened once the rows are in, so the page is fitted to them.
  open();
  return true;
}

void StatisticsDialog::layoutPage() {
  Widget* back = panel();
  if (back == nullptr) return;
  engine::Node* ok = back->getChildByName("btn_ok");
  const float bh = ok != nullptr ? ok->getContentSize().height : 0.0f;
  // fitPageList settles how high the buttons may sit, given their height and the preferred
  // margins. Both are then placed half a height above that: with bottom at 110 and a height of 80,
  // y is 150. The height of btn_ok serves for both buttons, and each keeps its own x.
  const float bottom = fitPageList(bh, BUTTON_BOTTOM, orientation == SCREEN_PORTRAIT ? PORTRAIT_GAP : LANDSCAPE_GAP);
  for (const char* name : {"btn_reset", "btn_ok"}) {
    if (engine::Node* button = back->getChildByName(name)) {
      button->setPosition(Vec2(button->getPositionX(), bottom + bh / 2));
    }
  }
}

void StatisticsDialog::setData(engine::ui::ListView* list) {
  if (list == nullptr) return;
  Widget* root = engine::ui::LayoutLoader::createNodeWithFile(rowLayoutFile(orientation));
  Widget* model = childByName<Widget>(root, "back");
  // The old rows go before the template is checked, so a missing template leaves an empty list and
  // not outdated figures. It also lets reset call this again without doubling the rows.
  list->removeAllItems();
  if (model == nullptr) return;

  UserData* user = UserData::getInstance();
  // The store keeps 32-bit figures; a count is shown the way it was stored.
  auto count = [](uint64_t n) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(n))); };
  // The order here is the order on the page. A count past the signed 32-bit range wraps, so
  // 3000000000 would read -1294967296; the win rate is worked out from the figures without that
  // cast.
  const struct {
    int textId;
    std::string value;
  } rows[] = {
      {textid::STATS_GAMES, count(user->gameTimes)},
      {textid::STATS_WINS, count(user->winTimes)},
      {textid::STATS_STREAK, count(user->winStreak)},
      {textid::STATS_BEST_STREAK, count(user->bestWinStreak)},
      {textid::STATS_RATE, winRateText(user->gameTimes, user->winTimes)},
      {textid::STATS_BEST_STEP, count(user->bestStep)},
      {textid::STATS_BEST_TIME, GameScene::formatGameTime(user->bestTime)},
      {textid::STATS_BEST_SCORE, count(user->bestScore)},
      {textid::STATS_TOTAL_SCORE, count(user->totalScore)},
  };
  for (const auto& row : rows) {
    // Each row needs its own copy, because the title and value texts are set on the clone.
    Widget* item = model->clone();
    list->pushBackCustomItem(item);
    if (auto* title = childByName<engine::ui::Text>(item, "title")) title->setString(languageText(row.textId));
    if (auto* value = childByName<engine::ui::Text>(item, "value")) value->setString(row.value);
  }
}

void StatisticsDialog::reset() {
  // The win rate is not stored, so it needs no clearing: with zero games it comes out as "0.00%"
  // when the rows are filled again.
  UserData* user = UserData::getInstance();
  user->setGameTimes(0);
  user->setWinTimes(0);
  user->setWinStreak(0);
  user->setBestWinStreak(0);
  user->setBestStep(0);
  user->setBestTime(0);
  user->setBestScore(0);
  user->setTotalScore(0);
  engine::Node* listBack = page != nullptr ? page->getChildByName("list_back") : nullptr;
  setData(childByName<engine::ui::ListView>(listBack, "list"));
  // The new rows are fitted as the old ones were.
  if (layoutRoot != nullptr && layoutRoot->getParent() == this) layoutPage();
}

DialogFrame* StatisticsDialog::rebuild(ScreenOrientation o) { return create(o, fromSettings); }

void StatisticsDialog::resetTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  engine::Scene* scene = runningScene();
  // A second tap while the question is already in the scene does nothing, so two of them cannot be
  // stacked.
  if (scene == nullptr || scene->getChildByName("ResetDialog") != nullptr) return;
  if (ResetDialog* dialog = ResetDialog::create(orientation)) scene->addChild(dialog);
}

void StatisticsDialog::closeTouch(engine::Ref*, TouchEventType type) {
  if (type != TouchEventType::ENDED) return;
  playClick();
  closePage();
}

void StatisticsDialog::closePage() {
  // The flag and the orientation are still read after removeFromParent, which may drop the last
  // reference to this page, so it is held to the end. The parent is fetched first because a
  // removed node no longer has one.
  engine::RefPtr<StatisticsDialog> keep(this);
  engine::RefPtr<engine::Node> parent(getParent());
  removeFromParent();
  if (GameScene* t = table()) t->resetIdelTime();
  // The settings page returns only if this page came from it, there is a parent to hold it, and no
  // child of that name is already there.
  if (!fromSettings || !parent || parent->getChildByName("Setting") != nullptr) return;
  if (Setting* settings = Setting::create(orientation)) {
    parent->addChild(settings);
    // Called only after addChild, so the settings page is already in the tree when its opening is
    // finished.
    settings->finishOpening();
  }
}
