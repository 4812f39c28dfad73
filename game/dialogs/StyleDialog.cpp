/*
 * Builds the theme dialog and applies what the player picks in it. One page template is cloned
 * three times, and the fill methods turn table rows into cloned items whose picture carries the
 * row id as its tag. The touch handlers read that tag back, move the marker, save the choice in
 * UserData and pass it on to the game table if there is one. Photos share the background row with
 * the table's own styles, told apart by a tag above CUSTOM_TAG_BASE. Lock tips hang in the scene
 * and may outlive the dialog, so their end looks the dialog up again by name.
 */
#include "game/dialogs/StyleDialog.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/Sequence.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/RemoveDialog.h"
#include "game/host/HostBridge.h"
#include "game/table/GameScene.h"

using engine::ui::childByName;
using engine::ui::ImageView;
using engine::ui::ListView;
using engine::ui::TouchEventType;
using engine::ui::Widget;

namespace {

bool released(TouchEventType type) { return type == TouchEventType::ENDED; }

engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

// A null parent or a child the layout lacks is passed over, so callers can name markers without
// checking for them first.
void setChildVisible(engine::Node* parent, const char* name, bool visible) {
  if (engine::Node* child = parent != nullptr ? parent->getChildByName(name) : nullptr) child->setVisible(visible);
}

// The item's picture: the image "back" inside the item panel "back".
ImageView* pictureOf(Widget* item) { return childByName<ImageView>(item, "back"); }

// The end of a lock tip, whoever owns it by then: a dialog that has gone
// (closed, or rebuilt for another orientation) is not touched.
void lockTipDone(engine::Node* tip) {
  // The dialog found may be a rebuilt one that did not create this tip; deleteFun compares the tip
  // with its own before it clears anything.
  if (auto* dialog = dynamic_cast<StyleDialog*>(DialogFrame::findDialog("StyleDialog"))) {
    dialog->deleteFun(tip);
  } else {
    tip->removeFromParent();
  }
}

}  // namespace

StyleDialog* StyleDialog::create(ScreenOrientation o) { return finishCreate(new (std::nothrow) StyleDialog(), o); }

std::string StyleDialog::layoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/Style_H.csb" : "GameScene/Style_V.csb";
}

std::string StyleDialog::pageLayoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/Style_item_H.csb" : "GameScene/Style_item.csb";
}

std::string StyleDialog::customBackPath(int n) {
  return engine::FileUtils::getInstance().getWritablePath() + "custom_back_" + std::to_string(n) + ".jpg";
}

// For example "Win %d more" with 3: the mark is at 4, so "Win ", "3" and " more" are joined. A
// text without the mark comes back unchanged.
std::string StyleDialog::formatCount(const std::string& format, long long value) {
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

ListView* StyleDialog::pageList(Widget* page) { return childByName<ListView>(page, "list"); }

// With a threshold of 50, 47 wins give 3 and 60 wins give 0. The cast keeps the comparison and the
// subtraction signed, and a threshold of 0 is met from the start.
long long StyleDialog::winsMissing(int unlockWins) {
  const auto wins = static_cast<long long>(UserData::getInstance()->foreverWinTimes);
  return unlockWins > wins ? unlockWins - wins : 0;
}

bool StyleDialog::init(ScreenOrientation o) {
  if (!initFrame("StyleDialog", o, Style::FullPage)) return false;
  if (!loadLayout(layoutFile(orientation))) return true;  // an empty page
  Widget* back = panel();
  Widget* head = childByName<Widget>(back, "head");
  if (auto* title = childByName<engine::ui::Text>(head, "title")) title->setString(languageText(textid::THEMES));
  if (auto* close = childByName<engine::ui::Button>(head, "btn_close")) {
    close->addTouchEventListener([this](engine::Ref* sender, TouchEventType type) { closeTouch(sender, type); });
  }

  auto* outer = childByName<ListView>(back, "list");
  Widget* pageRoot = engine::ui::LayoutLoader::createNodeWithFile(pageLayoutFile(orientation));
  Widget* pageTemplate = childByName<Widget>(pageRoot, "back");
  if (outer != nullptr && pageTemplate != nullptr) {
    // Set on the template before it is cloned, so it need not be repeated for the three pages.
    if (ListView* list = pageList(pageTemplate)) list->setScrollBarEnabled(false);
    // These members are plain pointers: the outer list holds the pages, and they are usable only
    // while it does. They are set before the fill methods run, because the touch handlers
    // installed there refer to them.
    facePage = pageTemplate->clone();
    backPage = pageTemplate->clone();
    backgroundPage = pageTemplate->clone();
    outer->pushBackCustomItem(facePage);
    outer->pushBackCustomItem(backPage);
    outer->pushBackCustomItem(backgroundPage);
    initFrontStyle(facePage);
    initCardBackStyle(backPage);
    initBackStyle(backgroundPage);
  }
  // Opened once the pages are in, so they are fitted to the window.
  open();
  return true;
}

// Nothing is handed over from the old dialog. The new one reads the chosen styles back from
// UserData, where the touch handlers saved them at once.
DialogFrame* StyleDialog::rebuild(ScreenOrientation o) { return create(o); }

namespace {

// Widens a page to `width`: its row of items grows with it, keeping its
// side margins, and the right arrow keeps its distance from the right edge.
void stretchPage(Widget* page, float width) {
  // The growth is taken from the page's present size, so laying out again at the same width
  // changes nothing and repeated calls do not add up.
  const engine::Size size = page->getContentSize();
  const float grow = width - size.width;
  if (grow == 0.0f) return;
  if (ListView* list = StyleDialog::pageList(page)) {
    const engine::Size ls = list->getContentSize();
    list->setContentSize(engine::Size(ls.width + grow, ls.height));
    // A list is placed by its anchor, so it moves by that share of the growth to keep its left
    // edge still: with anchor 0.5 and a growth of 100 it moves 50.
    list->setPositionX(list->getPositionX() + grow * list->getAnchorPoint().x);
  }
  if (engine::Node* right = page->getChildByName("right")) right->setPositionX(right->getPositionX() + grow);
  page->setContentSize(engine::Size(width, size.height));
}

}  // namespace

// Runs in a fixed order: the outer list gets its size, the pages are scaled and widened to it, and
// only then is the list laid out again and asked whether it still has to scroll.
void StyleDialog::layoutPage() {
  Widget* back = panel();
  auto* list = childByName<ListView>(back, "list");
  if (list == nullptr) return;
  const engine::Size win = winSize();
  engine::Node* head = back->getChildByName("head");
  const float hh = head != nullptr ? head->getContentSize().height : 0.0f;
  // The list fills the page below the head, as wide as the window allows.
  const float side = orientation == SCREEN_LANDSCAPE ? LANDSCAPE_SIDE : PORTRAIT_SIDE;
  const float width = win.width - 2 * side;
  const float height = win.height - hh - LIST_HEAD_GAP - LIST_BOTTOM;
  list->setContentSize(engine::Size(width, height));
  list->setPosition(back->convertToNodeSpace(engine::Vec2(win.width / 2, 0)).x,
                    win.height - hh - LIST_HEAD_GAP - height);

  // The three pages shrink together until all of them fit; a window too
  // short even for the smallest pages scrolls them, with its bar showing.
  const std::vector<Widget*> pages = list->getItems();
  float pagesHeight = 0;
  for (Widget* page : pages) pagesHeight += page->getContentSize().height;
  // Three pages have two gaps between them. The empty case is split off because size() - 1 is
  // unsigned and would wrap round at zero.
  const float margins = pages.empty() ? 0.0f : list->getItemsMargin() * static_cast<float>(pages.size() - 1);
  // With three pages of 300, gaps of 10 and a height of 740, the scale is (740 - 20) / 900 = 0.8.
  // The gaps are taken off first as they do not shrink. The upper bound of 1 keeps pages from
  // being enlarged in a tall window.
  const float scale = pagesHeight > 0 ? std::clamp((height - margins) / pagesHeight, MIN_PAGE_SCALE, 1.0f) : 1.0f;
  for (Widget* page : pages) {
    page->setScale(scale);
    // The scale also narrows the page, so its own width has to be larger to make up for it: 700 /
    // 0.8 = 875, which shows as 700 again.
    stretchPage(page, width / scale);
    refreshArrows(page);
  }
  list->refreshLayout();
  list->setScrollBarEnabled(list->canScroll());
}

// The item is still a child of the loaded layout root, so callers use it as a pattern and put
// clones of it into their lists.
Widget* StyleDialog::newItem() const {
  Widget* root = engine::ui::LayoutLoader::createNodeWithFile(kItemLayout);
  return childByName<Widget>(root, "back");
}

// The face page passes false for `arrows` and gets neither touch handlers nor a scroll listener;
// its arrows are just hidden.
void StyleDialog::fillTitle(Widget* page, int textId, bool arrows) {
  if (auto* label = childByName<engine::ui::Text>(page, "Label")) label->setString(languageText(textId));
  setChildVisible(page, "left", arrows);
  setChildVisible(page, "right", arrows);
  if (!arrows) return;
  // Each arrow pages the row it stands by; the row tells them when it moves.
  for (const char* name : {"left", "right"}) {
    auto* arrow = childByName<Widget>(page, name);
    if (arrow == nullptr) continue;
    const bool forward = arrow->getName() == "right";
    arrow->setTouchEnabled(true);
    arrow->addTouchEventListener(
        [this, page, forward](engine::Ref* sender, TouchEventType type) { arrowTouch(sender, type, page, forward); });
  }
  if (ListView* list = pageList(page)) list->setScrollListener([this, page] { refreshArrows(page); });
  // The callers add their rows after this, so the state set here is provisional. layoutPage and
  // the row's scroll listener bring it up to date.
  refreshArrows(page);
}

// The enabled state is checked again on release, since the row may have reached its end, and
// dimmed the arrow, while the finger was down.
void StyleDialog::arrowTouch(engine::Ref* sender, TouchEventType type, Widget* page, bool forward) {
  auto* arrow = dynamic_cast<Widget*>(sender);
  if (!released(type) || arrow == nullptr || !arrow->isEnabled()) return;
  playClick();
  if (ListView* list = pageList(page)) list->scrollByPage(forward, ARROW_PAGE_TIME);
}

void StyleDialog::refreshArrows(Widget* page) {
  ListView* list = pageList(page);
  if (list == nullptr) return;
  // Brings the item positions up to date before the list is asked how far it can scroll. A long
  // row at its left end gives a dimmed left arrow and a live right one; a row that fits whole dims
  // both.
  list->refreshLayout();
  const struct {
    const char* name;
    bool live;
  } arrows[] = {{"left", list->canScrollBack()}, {"right", list->canScrollOn()}};
  for (const auto& a : arrows) {
    auto* arrow = childByName<Widget>(page, a.name);
    if (arrow == nullptr) continue;
    // A dimmed arrow stands at an end of its row: it takes no tap and no
    // Tab stop.
    arrow->setEnabled(a.live);
    arrow->setOpacity(a.live ? 255 : DIMMED_ARROW_OPACITY);
  }
  // A focused item moves with its row; a focused arrow may have dimmed.
  refreshFocus();
}

// The listener and the tag go on the picture, not on the item around it, so the sender a touch
// handler gets is the picture and its tag is the row id.
void StyleDialog::addRowItem(ListView* list, Widget* model, const std::string& frame, int id, Page page) {
  Widget* item = model->clone();
  ImageView* picture = pictureOf(item);
  if (picture == nullptr) return;
  picture->loadTexture(frame, Widget::TextureResType::PLIST);
  picture->setTag(id);
  picture->setTouchEnabled(true);
  switch (page) {
    case Page::Faces:
      picture->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { cardStyleTouch(s, t); });
      break;
    case Page::Backs:
      picture->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { cardbackStyleTouch(s, t); });
      break;
    case Page::Backgrounds:
      picture->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { desktopStyleTouch(s, t); });
      break;
  }
  list->pushBackCustomItem(item);
}

// Faces have no win threshold: the lock is hidden on the whole row, and cardStyleTouch applies a
// choice without asking winsMissing.
void StyleDialog::initFrontStyle(Widget* page) {
  ListView* list = pageList(page);
  if (list == nullptr) return;
  fillTitle(page, textid::STYLE_FACES, false);
  Widget* model = newItem();
  if (model == nullptr) return;
  const Card_Style current = UserData::getInstance()->cardStyle;
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCard()->GetAll()) {
    addRowItem(list, model, row->preview, id, Page::Faces);
    Widget* picture = pictureOf(list->getItem(static_cast<int>(list->getItemCount()) - 1));
    setChildVisible(picture, "select", id == current);
    setChildVisible(picture, "lock", false);
  }
}

// The preview frame's name doubles as the settings key that records a first choice. With a
// threshold of 50, a player with 40 wins sees the lock; with 60 wins and the key not yet set, the
// "new" badge. Renaming a preview frame therefore brings its badge back.
void StyleDialog::initCardBackStyle(Widget* page) {
  ListView* list = pageList(page);
  if (list == nullptr) return;
  fillTitle(page, textid::STYLE_BACKS, true);
  Widget* model = newItem();
  if (model == nullptr) return;
  const Cardback_Style current = UserData::getInstance()->cardBackStyle;
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCardBack()->GetAll()) {
    addRowItem(list, model, row->preview, id, Page::Backs);
    Widget* picture = pictureOf(list->getItem(static_cast<int>(list->getItemCount()) - 1));
    const bool locked = winsMissing(row->unlockWins) > 0;
    setChildVisible(picture, "select", id == current);
    setChildVisible(picture, "lock", locked);
    if (!locked && row->unlockWins > 0) setChildVisible(picture, "new", !store().getBoolForKey(row->preview, false));
  }
}

void StyleDialog::initBackStyle(Widget* page) {
  ListView* list = pageList(page);
  if (list == nullptr) return;
  // This method also runs again on a filled page, through the delayed overload, so the old items
  // have to go first or the row would hold them twice.
  list->removeAllItems();
  fillTitle(page, textid::STYLE_BACKGROUNDS, true);
  Widget* model = newItem();
  if (model == nullptr) return;
  UserData* user = UserData::getInstance();
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvDesktop()->GetAll()) {
    addRowItem(list, model, row->preview, id, Page::Backgrounds);
    Widget* picture = pictureOf(list->getItem(static_cast<int>(list->getItemCount()) - 1));
    const bool locked = winsMissing(row->unlockWins) > 0;
    setChildVisible(picture, "select", id == user->desktopBackStyle);
    setChildVisible(picture, "lock", locked);
    setChildVisible(picture, "new", !locked && row->unlockWins > 0 && !store().getBoolForKey(row->preview, false));
  }

  auto& files = engine::FileUtils::getInstance();
  // The files themselves tell which slots are in use. Empty slots are skipped but the numbers
  // stay: photos in slots 2 and 5 stand side by side and are tagged 102 and 105.
  for (int n = 1; n <= CUSTOM_SLOTS; ++n) {
    const std::string path = customBackPath(n);
    if (!files.isFileExist(path)) continue;
    Widget* item = model->clone();
    // The tag is set twice for two readers: removeCustom searches the items by it, and
    // desktopStyleTouch reads it from the picture.
    item->setTag(n + CUSTOM_TAG_BASE);
    ImageView* picture = pictureOf(item);
    if (picture == nullptr) continue;
    // The photo is stretched over the preview's size, whatever its own.
    picture->ignoreContentAdaptWithSize(false);
    picture->loadTexture(path, Widget::TextureResType::LOCAL);
    picture->setTag(n + CUSTOM_TAG_BASE);
    picture->setTouchEnabled(true);
    picture->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { desktopStyleTouch(s, t); });
    setChildVisible(picture, "new", false);
    setChildVisible(picture, "lock", false);
    // The slot number alone is not enough, as it stays stored after the player goes back to a
    // table background; the style must say that a photo is in use.
    setChildVisible(picture, "select",
                    user->desktopBackStyle == CUSTOM_DESKTOP_STYLE && user->customBack == static_cast<uint64_t>(n));
    if (auto* del = childByName<engine::ui::Button>(picture, "delete")) {
      del->setVisible(true);
      // The bare slot number without CUSTOM_TAG_BASE, because delButtonTouch hands it straight to
      // RemoveDialog.
      del->setTag(n);
      del->setTouchEnabled(true);
      del->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { delButtonTouch(s, t); });
    }
    list->pushBackCustomItem(item);
  }

  // The last item shows only its button: the picture is hidden with its markers. It gets no tag
  // here, so removeCustom does not take it for a photo.
  Widget* add = model->clone();
  if (ImageView* picture = pictureOf(add)) {
    picture->setVisible(false);
    for (const char* marker : {"new", "lock", "select", "delete"}) setChildVisible(picture, marker, false);
  }
  if (auto* button = childByName<engine::ui::Button>(add, "add")) {
    button->setVisible(true);
    button->setTouchEnabled(true);
    button->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { addButtonTouch(s, t); });
  }
  list->pushBackCustomItem(add);
}

// The jump has to follow the rebuild, which throws away the old items and the scroll position with
// them.
void StyleDialog::initBackStyle() {
  runAction(engine::Sequence::create(engine::DelayTime::create(BACK_REBUILD_DELAY), engine::CallFunc::create([this] {
                                       initBackStyle(backgroundPage);
                                       if (ListView* list = pageList(backgroundPage)) list->jumpToRight();
                                     })));
}

// Clears the whole row before marking one item, so at most one marker is left. On the background
// page this covers table styles and photos alike, and choosing one kind unmarks the other.
void StyleDialog::selectOnly(Widget* page, Widget* picture) {
  if (ListView* list = pageList(page)) {
    for (Widget* item : list->getItems()) setChildVisible(pictureOf(item), "select", false);
  }
  setChildVisible(picture, "select", true);
}

void StyleDialog::closeTouch(engine::Ref*, TouchEventType type) {
  if (!released(type)) return;
  playClick();
  // Must stay the last step: once the dialog has left its parent it may no longer exist.
  removeFromParent();
}

void StyleDialog::cardStyleTouch(engine::Ref* sender, TouchEventType type) {
  auto* picture = dynamic_cast<Widget*>(sender);
  if (!released(type) || picture == nullptr) return;
  const Card_Style chosen = picture->getTag();
  selectOnly(facePage, picture);
  UserData::getInstance()->setCardStyle(chosen);
  // Without a running game there is no table to restyle; the saved choice is what counts then.
  if (GameScene* t = table()) t->resetCardStyle(chosen);
}

void StyleDialog::cardbackStyleTouch(engine::Ref* sender, TouchEventType type) {
  auto* picture = dynamic_cast<Widget*>(sender);
  if (!released(type) || picture == nullptr) return;
  const Cardback_Style chosen = picture->getTag();
  const csvCardBack_s* row = swCsvMgr::GetInst()->GetCsvCardBack()->getCsvById(chosen);
  if (row == nullptr) return;
  // A locked back returns here before anything has changed, so the marker, the saved style and the
  // table stay as they were.
  if (const long long missing = winsMissing(row->unlockWins); missing > 0) {
    addTips(formatCount(countedText(textid::STYLE_LOCKED, missing), missing));
    return;
  }
  selectOnly(backPage, picture);
  if (row->unlockWins > 0) store().setBoolForKey(row->preview, true);
  UserData::getInstance()->setCardBackStyle(chosen);
  if (GameScene* t = table()) t->resetCardbackStyle(chosen);
}

void StyleDialog::desktopStyleTouch(engine::Ref* sender, TouchEventType type) {
  auto* picture = dynamic_cast<Widget*>(sender);
  if (!released(type) || picture == nullptr) return;
  const int tag = picture->getTag();
  UserData* user = UserData::getInstance();
  // The tag alone tells the two kinds apart: 3 is row 3 of the background table, 104 is photo slot
  // 4. A table id above 100 would be taken for a photo.
  if (tag <= CUSTOM_TAG_BASE) {
    const csvDesktop_s* row = swCsvMgr::GetInst()->GetCsvDesktop()->getCsvByID(tag);
    if (row == nullptr) return;
    if (const long long missing = winsMissing(row->unlockWins); missing > 0) {
      addTips(formatCount(countedText(textid::STYLE_LOCKED, missing), missing));
      return;
    }
    selectOnly(backgroundPage, picture);
    // This is the key initBackStyle reads for the "new" badge. Rows without a threshold show no
    // badge there, so nothing is stored for them.
    if (row->unlockWins > 0) store().setBoolForKey(row->preview, true);
    user->setDesktopBackStyle(tag);
    const std::string texture = swCsvMgr::GetInst()->GetCsvDesktop()->getTexById(tag);
    if (!texture.empty()) {
      if (GameScene* t = table()) t->resetDesktopTexture(texture);
    }
    return;
  }
  const int n = tag - CUSTOM_TAG_BASE;
  selectOnly(backgroundPage, picture);
  // The slot is stored before the style, so that on a change from a table background the photo
  // style is not set while the old slot is still recorded.
  user->setCustomBack(static_cast<unsigned long>(n));
  user->setDesktopBackStyle(CUSTOM_DESKTOP_STYLE);
  const std::string path = customBackPath(n);
  if (engine::FileUtils::getInstance().isFileExist(path)) {
    if (GameScene* t = table()) t->resetDesktopTexture(path);
  }
}

void StyleDialog::addButtonTouch(engine::Ref*, TouchEventType type) {
  if (!released(type)) return;
  // A slot number of 0 means that none is free. Otherwise the host is told which path belongs to
  // the slot; no item is added here, as the row finds photos by their files when it is rebuilt.
  const int n = UserData::getInstance()->addCustomBack();
  if (n == 0) {
    addTips(languageText(textid::PHOTOS_FULL));
    return;
  }
  host::getImageByPhote(customBackPath(n));
}

void StyleDialog::delButtonTouch(engine::Ref* sender, TouchEventType type) {
  auto* button = dynamic_cast<Widget*>(sender);
  if (!released(type) || button == nullptr) return;
  engine::Scene* scene = runningScene();
  // One question at a time: while a RemoveDialog is in the scene, further taps on a delete button
  // are ignored. Nothing is deleted in this method.
  if (scene == nullptr || scene->getChildByName("RemoveDialog") != nullptr) return;
  if (RemoveDialog* dialog = RemoveDialog::create(orientation, button->getTag())) scene->addChild(dialog);
}

void StyleDialog::removeCustom(int n) {
  const std::string path = customBackPath(n);
  auto& files = engine::FileUtils::getInstance();
  if (files.isFileExist(path)) {
    files.removeFile(path);
    // Textures are cached by path and a slot's path is used again, so a later photo in this slot
    // would otherwise show the old picture.
    engine::TextureCache::getInstance().removeTextureForKey(path);
    if (ListView* list = pageList(backgroundPage)) {
      const std::vector<Widget*> items = list->getItems();
      for (size_t i = 0; i < items.size(); ++i) {
        // The position cannot be worked out from the slot. With 12 table backgrounds and photos in
        // slots 2 and 5, slot 5 is at index 13. Table items carry their id on the picture only, so
        // they do not match here.
        if (items[i]->getTag() != n + CUSTOM_TAG_BASE) continue;
        const int index = static_cast<int>(i);
        list->removeItem(index);
        // Brings the item left of the gap back into view after the removal.
        if (index > 0) list->jumpToItem(index - 1, engine::Vec2(0, 0), engine::Vec2(0, 0));
        break;
      }
    }
  }
  UserData* user = UserData::getInstance();
  // Checked even if the file was already gone, so a saved choice of a vanished photo falls back
  // too.
  if (user->desktopBackStyle == CUSTOM_DESKTOP_STYLE && user->customBack == static_cast<uint64_t>(n)) {
    if (GameScene* t = table()) t->resetDesktopTexture(swCsvMgr::GetInst()->GetCsvDesktop()->getTexById(1));
    user->setDesktopBackStyle(1);
  }
}

void StyleDialog::addTips(std::string text) {
  if (lockTip) {
    // Stops the old tip's sequence along with its closing callback, since the tip is removed right
    // here.
    lockTip->stopAllActions();
    lockTip->removeFromParent();
    lockTip = nullptr;
  }
  engine::Scene* scene = runningScene();
  Widget* tip = engine::ui::LayoutLoader::createNodeWithFile(asset::LOCK_TIPS_LAYOUT);
  if (scene == nullptr || tip == nullptr) return;
  auto* label = childByName<engine::ui::Text>(tip, "text");
  if (label != nullptr) {
    label->setString(text);
    label->setTextHorizontalAlignment(engine::TextHAlign::Center);
  }
  const engine::Size win = winSize();
  if (auto* back = childByName<Widget>(tip, "back")) FloatingTips::wrap(tip, win.width, back->getContentSize().height);
  scene->addChild(tip);
  tip->setPosition(win.width / 2, win.height / 2);
  // Lets the children follow the tip's opacity; without it the text would not fade with its
  // parent. The tip then starts at 0, where the fade-in begins.
  engine::ui::cascadeOpacity(tip);
  tip->setOpacity(0);
  // A tip lasts 0.2 + 2.0 + 0.5 = 2.7 s. The callback captures no dialog and works from the node
  // it is given, because the dialog may have closed in the meantime.
  tip->runAction(engine::Sequence::create(engine::FadeIn::create(TIP_FADE_IN), engine::DelayTime::create(TIP_SHOW),
                                          engine::FadeOut::create(TIP_FADE_OUT),
                                          engine::CallFuncN::create([](engine::Node* node) { lockTipDone(node); })));
  lockTip = tip;
}

void StyleDialog::deleteFun(engine::Node* tip) {
  if (tip == nullptr) return;
  // Only the current tip clears the member. When a tip left by a dialog before a rebuild ends, the
  // new dialog's own tip stays recorded.
  if (lockTip.get() == tip) lockTip = nullptr;
  tip->removeFromParent();
}
