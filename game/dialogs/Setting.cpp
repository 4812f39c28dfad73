/*
 * Builds the settings page from three layout files and keeps the player's choices in the shared
 * UserData. There is no apply step: a released switch stores its new value at once, redraws its
 * picture and, where the game on the table depends on it, tells the table. The three orientation
 * boxes act as one choice through chooseOrientation, which also asks the host to turn the window.
 * Rows and captions go in before the page is opened, because the fitting measures the words in the
 * player's language.
 */
#include "game/dialogs/Setting.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/host/HostBridge.h"
#include "game/table/GameScene.h"

using engine::Vec2;
using engine::ui::CheckBox;
using engine::ui::CheckBoxEventType;
using engine::ui::childByName;
using engine::ui::TouchEventType;
using engine::ui::Widget;

namespace {
// A touch reports more than its release; acting on ENDED alone makes one tap flip a switch once.
bool released(TouchEventType type) { return type == TouchEventType::ENDED; }
}  // namespace

Setting* Setting::create(ScreenOrientation o) { return finishCreate(new (std::nothrow) Setting(), o); }

// Every value but SCREEN_LANDSCAPE takes the upright file; the two functions below choose the same
// way.
std::string Setting::layoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/Setting_H.csb" : "GameScene/Setting_V.csb";
}

std::string Setting::rowLayoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/ItemNomal_L.csb" : "GameScene/ItemNomal.csb";
}

std::string Setting::orientationLayoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/ItemOrientation_H.csb" : "GameScene/ItemOrientation_V.csb";
}

bool Setting::init(ScreenOrientation o) {
  if (!initFrame("Setting", o, Style::FullPage)) return false;
  // Both row files are read before the page, as the page needs them whole.
  Widget* orientationRoot = engine::ui::LayoutLoader::createNodeWithFile(orientationLayoutFile(orientation));
  Widget* rowRoot = engine::ui::LayoutLoader::createNodeWithFile(rowLayoutFile(orientation));
  if (!loadLayout(layoutFile(orientation))) return true;  // an empty page; the back key still closes it
  fillPage(orientationRoot, rowRoot);
  // Opened once the rows are in, so the page is fitted to them.
  open();
  return true;
}

// The order of the calls is the order of the rows: six switches, then the orientation row. Without
// a list only the title and the buttons are filled in; without a switch model the orientation row
// is still added.
void Setting::fillPage(Widget* orientationRoot, Widget* rowRoot) {
  Widget* back = panel();
  engine::Node* head = back != nullptr ? back->getChildByName("head") : nullptr;
  if (auto* title = childByName<engine::ui::Text>(head, "title")) title->setString(languageText(textid::SETTINGS));
  if (auto* close = engine::ui::seekByName<engine::ui::Button>(head, "btn_close")) {
    close->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { closeTouch(s, t); });
  }
  wireButton(back, "btn_count", "Label_8", textid::SETTING_STATISTICS,
             [this](engine::Ref* s, TouchEventType t) { statisticsTouch(s, t); });

  auto* list = engine::ui::seekByName<engine::ui::ListView>(back, "list");
  if (list == nullptr) return;
  UserData* user = UserData::getInstance();
  // The model itself never enters the list; each switch row is a clone of it.
  if (Widget* model = childByName<Widget>(rowRoot, "back")) {
    addSwitchRow(list, model, textid::SETTING_HINTS, user->tipsSwitch, &Setting::tipsSwitchTouch);
    addSwitchRow(list, model, textid::SETTING_MUSIC, user->musicSwitch, &Setting::musicSwitchTouch);
    addSwitchRow(list, model, textid::SETTING_AUTO_COLLECT, user->autoCompeleteSwitch,
                 &Setting::autoCollectSwitchTouch);
    addSwitchRow(list, model, textid::SETTING_ERROR_TIPS, user->errorTipsSwitch, &Setting::errorTipsSwitchTouch);
    addSwitchRow(list, model, textid::SETTING_LEFT_HAND, user->operateMode == OPERATE_LEFT, &Setting::leftSwitchTouch);
    addSwitchRow(list, model, textid::SETTING_SOLVER, user->solverSwitch, &Setting::solverSwitchTouch);
  }

  Widget* row = childByName<Widget>(orientationRoot, "back");
  if (row == nullptr) return;
  // Leaving its loaded root could drop the row's last reference, so this one holds it until the
  // list has taken it.
  engine::RefPtr<Widget> keep(row);
  row->removeFromParent();
  list->pushBackCustomItem(row);
  if (auto* title = childByName<engine::ui::Text>(row, "title"))
    title->setString(languageText(textid::SETTING_ORIENTATION));
  engine::Node* check = row->getChildByName("check");
  checkAuto = childByName<CheckBox>(check, "check_auto");
  checkPort = childByName<CheckBox>(check, "check_port");
  checkLand = childByName<CheckBox>(check, "check_land");
  const struct {
    CheckBox* box;
    int textId;
    void (Setting::*handler)(engine::Ref*, CheckBoxEventType);
  } boxes[] = {{checkAuto, textid::ORIENTATION_AUTO, &Setting::autoTouch},
               {checkPort, textid::ORIENTATION_PORTRAIT, &Setting::autoPortTouch},
               {checkLand, textid::ORIENTATION_LANDSCAPE, &Setting::autoLandTouch}};
  for (const auto& b : boxes) {
    if (b.box == nullptr) continue;
    // The handler is copied into the listener, because the boxes table is a local that is gone by
    // the time a box is tapped.
    b.box->addEventListener([this, h = b.handler](engine::Ref* s, CheckBoxEventType t) { (this->*h)(s, t); });
    if (auto* caption = childByName<engine::ui::Text>(b.box, "Label")) caption->setString(languageText(b.textId));
  }
  // Must follow the captions' setString calls, as it measures the translated words.
  fitOrientationCaptions(row, check);
  const ScreenOrientation chosen = user->orientationType;
  if (checkAuto != nullptr) checkAuto->setSelected(chosen == SCREEN_AUTO);
  if (checkLand != nullptr) checkLand->setSelected(chosen == SCREEN_LANDSCAPE);
  // Portrait is the fallback: a stored value that is neither auto nor landscape shows here, so the
  // page does not open with no choice marked.
  if (checkPort != nullptr) checkPort->setSelected(chosen != SCREEN_AUTO && chosen != SCREEN_LANDSCAPE);
}

// Works in three stages: the title is shrunk to its room, the captions are tested at full size
// where the file puts the boxes, and only if one overruns are all the boxes moved and, if need be,
// the words scaled.
void Setting::fitOrientationCaptions(engine::Node* row, engine::Node* check) {
  if (check == nullptr) return;
  // Each box's word runs to the right of its box, as far as the next box
  // (the last one as far as the row's end); a language whose word is longer
  // than that room gets it smaller, never running into the next box.
  std::vector<CheckBox*> boxes;
  for (CheckBox* box : {checkAuto, checkPort, checkLand}) {
    if (box != nullptr) boxes.push_back(box);
  }
  // Everything below takes the next entry as the neighbour to the right, so the order must come
  // from the positions, not from the member order.
  std::sort(boxes.begin(), boxes.end(),
            [](const CheckBox* a, const CheckBox* b) { return a->getPositionX() < b->getPositionX(); });
  // The left edge in the parent's space: a node at x 100, 40 wide, with anchor 0.5 starts at 80.
  auto leftOf = [](const engine::Node* n) {
    return n->getPositionX() - n->getAnchorPoint().x * n->getContentSize().width;
  };
  // A text 200 wide in a room of 150 is scaled to 0.75. A room of zero or less leaves it at full
  // size.
  auto fit = [](engine::ui::Text* text, float room) {
    const float width = text->getContentSize().width;
    text->setScale(width > room && room > 0 ? room / width : 1.0f);
  };
  // The row's title, likewise, as far as the first box, or the row's end
  // where the boxes stand on a line of their own under it (portrait).
  if (auto* title = childByName<engine::ui::Text>(row, "title"); title != nullptr && check->getParent() == row) {
    // The boxes count as below when their top edge does not pass the title's bottom edge; this
    // takes check's y as its bottom and the title's y as its middle.
    const bool boxesBelow = check->getPositionY() + check->getContentSize().height <=
                            title->getPositionY() - title->getContentSize().height / 2;
    float end = row->getContentSize().width;
    // The first box's edge is in check's space, so check's own left edge is added to bring it into
    // the row's, where the title stands.
    if (!boxesBelow && !boxes.empty()) end = leftOf(check) + leftOf(boxes.front());
    fit(title, end - CAPTION_GAP - leftOf(title));
  }
  // The words as drawn, and whether each ends before the next box (the last
  // one before the row's end) where the layout file puts the boxes.
  std::vector<engine::ui::Text*> captions;
  bool fits = true;
  for (size_t i = 0; i < boxes.size(); ++i) {
    auto* caption = childByName<engine::ui::Text>(boxes[i], "Label");
    captions.push_back(caption);
    if (caption == nullptr) continue;
    caption->setScale(1.0f);
    // A caption is placed relative to its box: with the box's edge at 10, the caption 50 into it
    // and a word 120 wide, the word ends at 180.
    const float captionEnd = leftOf(boxes[i]) + leftOf(caption) + caption->getContentSize().width;
    const float room =
        i + 1 < boxes.size() ? leftOf(boxes[i + 1]) - CAPTION_GAP : check->getContentSize().width - ROW_END_MARGIN;
    fits = fits && captionEnd <= room;
  }
  if (fits || boxes.empty()) return;
  // Otherwise the boxes are set again from the first one's place, each
  // with its word, the room left over shared between them; where even
  // that is short, the words get smaller together.
  const float from = leftOf(boxes.front());
  const float room = check->getContentSize().width - ROW_END_MARGIN - from;
  float boxesAndOffsets = 0;
  float words = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // A captioned box counts only up to where its word starts, since the word is added separately;
    // a box without a caption counts its full width.
    boxesAndOffsets += captions[i] != nullptr ? leftOf(captions[i]) : boxes[i]->getContentSize().width;
    if (captions[i] != nullptr) words += captions[i]->getContentSize().width;
  }
  const float gaps = static_cast<float>(boxes.size() - 1);
  // The least total space between the boxes, one share for each gap; three boxes have two gaps.
  const float least = gaps * (CAPTION_GAP + MIN_BOX_SPACING);
  float scale = 1.0f;
  // With room 500, boxesAndOffsets 150, least 40 and words 400, the need is 590, so the scale is
  // 310 / 400 = 0.775. The lower limit of 0 keeps the scale from turning negative when the boxes
  // alone overfill the room.
  if (words > 0 && boxesAndOffsets + words + least > room)
    scale = std::max(0.0f, room - boxesAndOffsets - least) / words;
  // In that example (500 - 150 - 310) / 2 gives 20 a gap, just the minimum. With words 250 the
  // scale stays 1 and each gap gets 50. A single box has no gap, and the test avoids dividing by
  // zero.
  const float spare = gaps > 0 ? (room - boxesAndOffsets - words * scale) / gaps : 0.0f;
  float x = from;
  for (size_t i = 0; i < boxes.size(); ++i) {
    CheckBox* box = boxes[i];
    // x runs along left edges, so the anchor's share of the width is added to get the position.
    box->setPositionX(x + box->getAnchorPoint().x * box->getContentSize().width);
    float width = box->getContentSize().width;
    if (engine::ui::Text* caption = captions[i]) {
      caption->setScale(scale);
      // Must match what was summed above, or the last word would miss the end of the room.
      width = leftOf(caption) + caption->getContentSize().width * scale;
    }
    x += width + spare;
  }
}

// A missing button counts as height 0, so the list is still fitted.
void Setting::layoutPage() {
  Widget* back = panel();
  if (back == nullptr) return;
  engine::Node* button = back->getChildByName("btn_count");
  const float bh = button != nullptr ? button->getContentSize().height : 0.0f;
  const float bottom = fitPageList(bh, BUTTON_BOTTOM, orientation == SCREEN_PORTRAIT ? PORTRAIT_GAP : LANDSCAPE_GAP);
  // The bottom returned is used as the button's lower edge, and half its height is added to reach
  // the middle: 40 with a button 80 high gives 80. Its x stays as the file has it.
  if (button != nullptr) button->setPosition(Vec2(button->getPositionX(), bottom + bh / 2));
}

// The clone is changed, not the model, so the next row starts from the plain one. A row without an
// "op" picture keeps its title but takes no taps.
void Setting::addSwitchRow(Widget* list, Widget* model, int textId, bool on, SwitchHandler handler) {
  auto* listView = dynamic_cast<engine::ui::ListView*>(list);
  if (listView == nullptr) return;
  Widget* row = model->clone();
  listView->pushBackCustomItem(row);
  if (auto* title = childByName<engine::ui::Text>(row, "title")) title->setString(languageText(textId));
  auto* op = childByName<engine::ui::ImageView>(row, "op");
  if (op == nullptr) return;
  op->loadTexture(on ? kSwitchOn : kSwitchOff, Widget::TextureResType::PLIST);
  op->setTouchEnabled(true);
  op->addTouchEventListener([this, handler](engine::Ref* s, TouchEventType t) { (this->*handler)(s, t); });
}

// The choices live in UserData, so the new page reads them there and needs only the orientation.
DialogFrame* Setting::rebuild(ScreenOrientation o) { return create(o); }

// The sender is the picture that was tapped, so the handlers need not remember which row is
// theirs.
void Setting::showSwitch(engine::Ref* sender, bool on) {
  if (auto* op = dynamic_cast<engine::ui::ImageView*>(sender)) {
    op->loadTexture(on ? kSwitchOn : kSwitchOff, Widget::TextureResType::PLIST);
  }
}

// Each switch clicks before its value changes: turning the sound on is
// silent, turning it off still clicks.
void Setting::tipsSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  user->setTipsSwitch(!user->tipsSwitch);
  // Drawn from the field after the setter has run, so the picture shows what was stored.
  showSwitch(sender, user->tipsSwitch);
}

void Setting::musicSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  user->setMusicSwitch(!user->musicSwitch);
  showSwitch(sender, user->musicSwitch);
  // Tests the new value, so the music starts or stops with the tap.
  if (user->musicSwitch) {
    user->playBackgroundSound(asset::BACKGROUND_MUSIC);
  } else {
    user->stopBackgroundSound();
  }
}

void Setting::autoCollectSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  // Stored before the table is told, so whatever it reads from UserData is already the new value.
  user->setAutoCompeleteSwitch(!user->autoCompeleteSwitch);
  showSwitch(sender, user->autoCompeleteSwitch);
  // Whether the position can be won depends on the table's collection.
  if (GameScene* scene = table()) scene->solve.collectSwitchChanged();
}

// Like the hints switch, this one only stores its value; the table is not told.
void Setting::errorTipsSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  user->setErrortipsSwitch(!user->errorTipsSwitch);
  showSwitch(sender, user->errorTipsSwitch);
}

void Setting::solverSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  user->setSolverSwitch(!user->solverSwitch);
  showSwitch(sender, user->solverSwitch);
  // Off stops the search at once and hides the mark; on answers the
  // position on the table.
  if (GameScene* scene = table()) scene->solve.solverSwitchChanged();
}

void Setting::leftSwitchTouch(engine::Ref* sender, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  UserData* user = UserData::getInstance();
  // Any mode other than left becomes left, matching the row, which shows on only for OPERATE_LEFT.
  const Operate_Mode mode = user->operateMode == OPERATE_LEFT ? OPERATE_RIGHT : OPERATE_LEFT;
  user->setOperateMode(mode);
  showSwitch(sender, mode == OPERATE_LEFT);
  if (GameScene* t = table()) t->operateModeChanged(mode);
}

// Makes the three boxes behave as one choice: the tapped box has already changed its own mark, so
// only the others are cleared here. Choosing the current box again stores nothing and does not
// call the host.
void Setting::chooseOrientation(CheckBox* box, CheckBoxEventType type, ScreenOrientation value) {
  if (box == nullptr) return;
  if (type == CheckBoxEventType::UNSELECTED) {
    // The chosen box was tapped again: one box always stays chosen.
    box->setSelected(true);
    return;
  }
  playClick();
  for (CheckBox* other : {checkAuto, checkPort, checkLand}) {
    if (other != nullptr && other != box) other->setSelected(false);
  }
  // Stored before the host is called, because a page built during that call marks its box from
  // orientationType.
  UserData::getInstance()->setOrientationType(value);
  // The window may turn at once; the screen-size handler then replaces this
  // page, so nothing of it is touched after the call.
  host::setScreenOrientarion(value);
}

void Setting::autoTouch(engine::Ref*, CheckBoxEventType type) { chooseOrientation(checkAuto, type, SCREEN_AUTO); }
void Setting::autoPortTouch(engine::Ref*, CheckBoxEventType type) {
  chooseOrientation(checkPort, type, SCREEN_PORTRAIT);
}
void Setting::autoLandTouch(engine::Ref*, CheckBoxEventType type) {
  chooseOrientation(checkLand, type, SCREEN_LANDSCAPE);
}

void Setting::statisticsTouch(engine::Ref*, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  if (GameScene* t = table()) t->resetIdelTime();
  engine::Scene* scene = runningScene();
  // Looked up by name so that a second statistics page is not stacked on an open one.
  if (scene != nullptr && scene->getChildByName("StatisticsDialog") == nullptr) {
    if (StatisticsDialog* page = StatisticsDialog::create(orientation, true)) scene->addChild(page);
  }
  // Comes last, as leaving the scene may free this page, and the lines above still use its
  // orientation.
  removeFromParent();
}

void Setting::closeTouch(engine::Ref*, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  // Holds the page until the method ends, since more is done here after it has left its parent.
  engine::RefPtr<Setting> keep(this);
  removeFromParent();
  if (GameScene* t = table()) t->resetIdelTime();
}
