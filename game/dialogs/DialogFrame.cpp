#include "game/dialogs/DialogFrame.h"

#include <algorithm>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/EaseBackIn.h"
#include "engine/actions/EaseBackOut.h"
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/data/swCsvMgr.h"
#include "game/table/GameScene.h"

using engine::Vec2;

bool DialogFrame::isDialogName(const std::string& name) {
  for (const char* n : kDialogNames) {
    if (name == n) return true;
  }
  return false;
}

void DialogFrame::playClick() { UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1); }

engine::Scene* DialogFrame::runningScene() { return engine::SceneManager::getInstance().getRunningScene(); }

// The table is a child of the running scene, not the scene itself, so it is found by name and then
// checked by type. The result is null when the running scene holds no table.
GameScene* DialogFrame::table() {
  engine::Scene* scene = runningScene();
  return scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
}

engine::Size DialogFrame::winSize() { return engine::SceneManager::getInstance().getWinSize(); }

engine::Node* DialogFrame::findDialog(const std::string& name) {
  engine::Scene* scene = runningScene();
  return scene != nullptr ? scene->getChildByName(name) : nullptr;
}

engine::ui::Button* DialogFrame::wireButton(engine::Node* parent, const std::string& name,
                                            const std::string& captionName, int textId, TouchCallback handler) {
  auto* button = engine::ui::seekByName<engine::ui::Button>(parent, name);
  if (button == nullptr) return nullptr;
  button->addTouchEventListener(std::move(handler));
  if (auto* caption = engine::ui::childByName<engine::ui::Text>(button, captionName)) {
    caption->setString(languageText(textId));
    GameScene::fitCaption(caption, button->getContentSize().width);
  }
  return button;
}

bool DialogFrame::initFrame(const std::string& name, ScreenOrientation o, Style frameStyle) {
  if (!Widget::init()) return false;
  setName(name);
  // SCREEN_AUTO is resolved before it is stored, because screenSizeChanged compares the stored
  // value with a definite orientation. Landscape needs more width than height, so an 800 by 800
  // window counts as portrait.
  if (o == SCREEN_AUTO) {
    const engine::Size win = winSize();
    o = win.width > win.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  }
  orientation = o;
  style = frameStyle;
  return true;
}

// The root is only created here and has no parent until open adds it. That is why refit,
// animationClose and focusables check its parent as well as null.
bool DialogFrame::loadLayout(const std::string& file) {
  layoutRoot = engine::ui::LayoutLoader::createNodeWithFile(file);
  return layoutRoot != nullptr;
}

engine::ui::Widget* DialogFrame::panel() const {
  return layoutRoot != nullptr ? engine::ui::childByName<engine::ui::Widget>(layoutRoot, "back") : nullptr;
}

void DialogFrame::addMask(uint8_t opacity, TouchCallback onTap) {
  mask = engine::ui::Layout::create();
  mask->setTouchEnabled(true);
  mask->setBackGroundColor(engine::Color3B{0, 0, 0});
  mask->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
  mask->setOpacity(0);
  fitMask();
  addChild(mask);
  mask->runAction(engine::FadeTo::create(MASK_FADE_TIME, opacity));
  if (onTap) mask->addTouchEventListener(std::move(onTap));
}

void DialogFrame::fitMask() {
  if (mask == nullptr) return;
  mask->setContentSize(winSize());
  // The window's corner is converted into the dialog's own space, so the mask covers the window
  // wherever the dialog itself stands.
  mask->setPosition(convertToNodeSpace(Vec2(0, 0)));
}

void DialogFrame::open() {
  if (layoutRoot == nullptr) return;
  addChild(layoutRoot);
  switch (style) {
    case Style::DropIn:
      placeDropIn(true);
      break;
    case Style::PopUp:
      placePopUp(true);
      break;
    case Style::FullPage:
      placeFullPage(true);
      break;
  }
}

Vec2 DialogFrame::dropInTarget() const {
  const engine::Size win = winSize();
  return Vec2(win.width / 2, win.height / 2);
}

// By default there is no anchor, and placePopUp then leaves the root where it is.
bool DialogFrame::popUpAnchor(Vec2&) const { return false; }

void DialogFrame::placeDropIn(bool animate) {
  const Vec2 target = dropInTarget();
  // A drop still running would go on moving the root away from the position set below.
  layoutRoot->stopAllActions();
  if (!animate) {
    layoutRoot->setPosition(target);
    return;
  }
  const engine::Size win = winSize();
  engine::ui::Widget* back = panel();
  const float h = back != nullptr ? back->getContentSize().height : 0.0f;
  // The start lies above the window: with a height of 720 and a panel 400 high, y is 720 + 200 =
  // 920, which puts the lower edge of a panel centred on the root at the window's top. Without a
  // panel h is 0 and the root starts on the edge itself.
  layoutRoot->setPosition(win.width / 2, win.height + h / 2);
  layoutRoot->runAction(engine::EaseBackOut::create(engine::MoveTo::create(DROP_IN_TIME, target)));
}

void DialogFrame::placePopUp(bool animate) {
  Vec2 anchor;
  // The anchor comes in window coordinates and is converted to the dialog's space before the rise
  // is added.
  if (popUpAnchor(anchor)) layoutRoot->setPosition(convertToNodeSpace(anchor) + Vec2(0, POP_UP_RISE));
  // Actions are not stopped here: a refit during the opening moves the root while its scaling runs
  // on to 1.
  if (!animate) return;
  layoutRoot->setScale(POP_UP_START_SCALE);
  layoutRoot->runAction(engine::EaseSineOut::create(engine::ScaleTo::create(POP_UP_TIME, 1.0f)));
}

void DialogFrame::placeFullPage(bool animate) {
  const engine::Size win = winSize();
  const Vec2 centre(win.width / 2, win.height / 2);
  layoutRoot->stopAllActions();
  // The root must stand at its final place before the head's position is converted below, because
  // that conversion goes through the root. The start of the slide is therefore set last.
  layoutRoot->setPosition(centre);
  engine::ui::Widget* back = panel();
  if (back != nullptr) {
    // The page's children were laid out for its present width; a page that
    // widens with the window (a desktop window beyond the design width)
    // keeps them where they stand relative to its centre. Children the page
    // places itself are placed again below anyway.
    const float dx = (win.width - back->getContentSize().width) / 2;
    // The page takes the window's width further down, so the next call measures from there and
    // shifts do not add up: going from 1280 to 1400 moves the children by 60, going back moves
    // them by -60, and an unchanged width moves nothing.
    if (dx != 0.0f) {
      for (engine::Node* child : back->getChildren()) child->setPositionX(child->getPositionX() + dx);
    }
    // True on opening and false on a refit, so the picture is loaded once and later calls only
    // resize it.
    if (animate) {
      if (auto* image = dynamic_cast<engine::ui::ImageView*>(back)) image->loadTexture(kPageImage);
      back->ignoreContentAdaptWithSize(false);
    }
    back->setContentSize(win);
    if (engine::Node* head = back->getChildByName("head")) {
      const engine::Size hs = head->getContentSize();
      const float hh = hs.height;
      if (hs.width != win.width) {
        // The head spans the page: what sits in its middle stays in the
        // middle, what sits at its right end (the close button) keeps its
        // margin from the right edge.
        const float grow = win.width - hs.width;
        for (engine::Node* child : head->getChildren()) {
          const float x = child->getPositionX();
          // With a head 1200 wide in a window of 1500, grow is 300. A child at 1100 goes to 1400
          // and keeps its 100 from the right edge, one at 600 goes to the new middle at 750, and
          // one at 100 stays.
          if (x > hs.width * 2 / 3) {
            child->setPositionX(x + grow);
          } else if (x >= hs.width / 3) {
            child->setPositionX(x + grow / 2);
          }
        }
        if (auto* bar = dynamic_cast<engine::ui::Widget*>(head)) bar->ignoreContentAdaptWithSize(false);
        head->setContentSize(engine::Size(win.width, hh));
      }
      head->setPosition(back->convertToNodeSpace(Vec2(win.width / 2, win.height - hh / 2)));
    }
  }
  // Runs after page and head have their new sizes, on refits too, so a page may place its own
  // children from those sizes.
  layoutPage();
  if (!animate) return;
  // One full window height above the centre: 1080 for a window 720 high.
  layoutRoot->setPosition(win.width / 2, win.height + win.height / 2);
  layoutRoot->runAction(engine::EaseSineOut::create(engine::MoveTo::create(PAGE_SLIDE_TIME, centre)));
}

namespace {

// Widens a row to `width`, keeping what stands in its right half (a
// switch, a value, the orientation boxes) at its distance from the right
// edge.
void stretchRow(engine::ui::Widget* row, float width) {
  const engine::Size size = row->getContentSize();
  const float grow = width - size.width;
  if (grow == 0.0f) return;
  for (engine::Node* child : row->getChildren()) {
    if (child->getBoundingBox().getMidX() > size.width / 2) child->setPositionX(child->getPositionX() + grow);
  }
  row->setContentSize(engine::Size(width, size.height));
}

}  // namespace

float DialogFrame::fitPageList(float buttonHeight, float bottom, float gap) {
  engine::ui::Widget* back = panel();
  if (back == nullptr) return bottom;
  const engine::Size win = winSize();
  engine::Node* head = back->getChildByName("head");
  const float hh = head != nullptr ? head->getContentSize().height : 0.0f;
  auto* listBack = engine::ui::childByName<engine::ui::Widget>(back, "list_back");
  auto* list = engine::ui::childByName<engine::ui::ListView>(listBack, "list");
  if (listBack == nullptr) return bottom;

  float rows = 0;
  std::vector<engine::ui::Widget*> items;
  if (list != nullptr) items = list->getItems();
  for (engine::ui::Widget* item : items) rows += item->getContentSize().height;
  const float margins = items.empty() ? 0.0f : list->getItemsMargin() * static_cast<float>(items.size() - 1);
  const float need = rows + margins + LIST_PADDING;
  const auto room = [&] { return win.height - hh - LIST_HEAD_GAP - gap - buttonHeight - bottom; };
  if (room() < need) bottom = std::max(std::min(bottom, MIN_PAGE_BOTTOM), bottom - (need - room()));
  if (room() < need) gap = std::max(std::min(gap, MIN_PAGE_GAP), gap - (need - room()));
  const float lh = room();

  listBack->setContentSize(engine::Size(listBack->getContentSize().width, lh));
  if (list != nullptr) {
    list->setScrollBarEnabled(false);
    list->setContentSize(engine::Size(listBack->getContentSize().width - 4, lh - LIST_PADDING));
    list->setAnchorPoint(Vec2(0, 0));
    list->setPosition(Vec2(2, LIST_PADDING / 2));
    const float scale = rows > 0 ? std::clamp((lh - LIST_PADDING - margins) / rows, MIN_ROW_SCALE, 1.0f) : 1.0f;
    for (engine::ui::Widget* item : items) {
      item->setScale(scale);
      stretchRow(item, list->getContentSize().width / scale);
    }
  }
  // The page spans the window, so page and window coordinates agree.
  listBack->setPosition(Vec2(win.width / 2, win.height - hh - LIST_HEAD_GAP - lh / 2));
  return bottom;
}

void DialogFrame::finishOpening() {
  if (layoutRoot == nullptr || layoutRoot->getParent() != this || closing) return;
  layoutRoot->stopAllActions();
  if (style == Style::PopUp) layoutRoot->setScale(1.0f);
  refit();
}

void DialogFrame::refit() {
  fitMask();
  if (layoutRoot == nullptr || layoutRoot->getParent() != this) return;
  switch (style) {
    case Style::DropIn:
      // A closing panel is on its way out through the bottom edge, which
      // does not move with the window's size.
      if (!closing) placeDropIn(false);
      break;
    case Style::PopUp:
      placePopUp(false);
      break;
    case Style::FullPage:
      placeFullPage(false);
      break;
  }
  // The focus frame goes with its control to where it is laid out now.
  if (focusFrame != nullptr && focusFrame->isVisible()) placeFocusFrame();
}

void DialogFrame::screenSizeChanged(ScreenOrientation o) {
  if (o == SCREEN_AUTO) {
    const engine::Size win = winSize();
    o = win.width > win.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  }
  if (o == orientation) {
    refit();
    return;
  }
  // The new copy goes where this one is (the running scene).
  engine::RefPtr<engine::Node> parent(getParent() != nullptr ? getParent() : runningScene());
  // Removal may drop the last other reference to this dialog, yet rebuild and the second test
  // below still run on it.
  engine::RefPtr<DialogFrame> keep(this);
  // The dialog chooses the order through leavesBeforeRebuild: either it is gone before its copy is
  // made, or it stays until the copy has been added. If rebuild gives null, the old dialog is
  // removed all the same.
  if (leavesBeforeRebuild()) removeFromParent();
  DialogFrame* fresh = rebuild(o);
  if (fresh != nullptr && parent) parent->addChild(fresh);
  if (!leavesBeforeRebuild()) removeFromParent();
}

void DialogFrame::animationClose() {
  if (closing) return;  // already on its way out
  // Set before anything else, so that repeated taps or keys do not start a second slide and refit
  // leaves a drop-in panel alone.
  closing = true;
  if (focusFrame != nullptr) focusFrame->setVisible(false);
  engine::ui::Widget* back = panel();
  // With no attached layout there is nothing to slide, so the dialog goes at once.
  if (layoutRoot == nullptr || layoutRoot->getParent() != this) {
    removeFromParent();
    return;
  }
  const float h = back != nullptr ? back->getContentSize().height : 0.0f;
  const engine::Size win = winSize();
  // An opening move that is still running would pull against the closing one.
  layoutRoot->stopAllActions();
  // The panel ends below the window: with a height of 400 the target y is -200. The dialog stays
  // in the tree until the move is done, and the last step removes it.
  layoutRoot->runAction(engine::Sequence::create(
      engine::EaseBackIn::create(engine::MoveTo::create(CLOSE_TIME, Vec2(win.width / 2, -h / 2))),
      engine::CallFuncN::create([this](engine::Node* node) { animationCloseFun(node); })));
}

void DialogFrame::animationCloseFun(engine::Node*) { removeFromParent(); }

namespace {

void collectTexts(const engine::Node* node, std::vector<engine::Rect>& out) {
  if (node == nullptr || !node->isVisible()) return;
  const auto* text = dynamic_cast<const engine::ui::Text*>(node);
  if (text != nullptr && !text->getString().empty()) {
    const engine::Size s = text->getContentSize();
    out.push_back(text->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height)));
  }
  for (const engine::Node* child : node->getChildren()) collectTexts(child, out);
}

}  // namespace

DialogFrame::Footprint DialogFrame::footprintAtRest() {
  Footprint out;
  if (closing || layoutRoot == nullptr || layoutRoot->getParent() != this) return out;
  // The root is put where its opening ends for the measure, then back: the
  // opening's action goes on from where it was.
  const Vec2 position = layoutRoot->getPosition();
  const float sx = layoutRoot->getScaleX();
  const float sy = layoutRoot->getScaleY();
  switch (style) {
    case Style::DropIn:
      layoutRoot->setPosition(dropInTarget());
      break;
    case Style::PopUp:
      layoutRoot->setScale(1.0f);
      break;
    case Style::FullPage:
      layoutRoot->setPosition(winSize().width / 2, winSize().height / 2);
      break;
  }
  collectTexts(layoutRoot, out.texts);
  if (engine::ui::Widget* back = panel(); back != nullptr && back->isVisible()) {
    const engine::Size s = back->getContentSize();
    out.panels.push_back(back->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height)));
  }
  layoutRoot->setPosition(position);
  layoutRoot->setScale(sx, sy);
  return out;
}

// --- keyboard -------------------------------------------------------------------

namespace {

// The nine-slice borders of the hint's frame picture, which the focus reuses.
const engine::Rect kFocusFrameInsets(20, 20, 69, 98);

// A node's own flag does not tell whether it is seen, since a hidden ancestor hides it too; the
// walk goes up to the root.
bool shownAll(const engine::Node* node) {
  for (; node != nullptr; node = node->getParent()) {
    if (!node->isVisible()) return false;
  }
  return true;
}

// What the player can see of a control: its box lies inside the window and
// inside every list or clipping panel it hangs in (a row scrolled out of a
// list is neither drawn nor reachable by a tap).
constexpr float kInViewSlack = 1.0f;

bool holds(const engine::Rect& outer, const engine::Rect& inner) {
  return inner.getMinX() >= outer.getMinX() - kInViewSlack && inner.getMinY() >= outer.getMinY() - kInViewSlack &&
         inner.getMaxX() <= outer.getMaxX() + kInViewSlack && inner.getMaxY() <= outer.getMaxY() + kInViewSlack;
}

void collectFocusables(engine::Node* node, const engine::Rect& view, std::vector<engine::ui::Widget*>& out) {
  if (node == nullptr || !node->isVisible()) return;
  // Buttons, check boxes, and any other picture a tap works on (the
  // settings page's switches are plain images with a handler); a panel
  // that only keeps touches from the table has no handler and is skipped.
  auto* widget = dynamic_cast<engine::ui::Widget*>(node);
  if (widget != nullptr && widget->isEnabled() && widget->isTouchEnabled() &&
      (dynamic_cast<engine::ui::Button*>(node) != nullptr || dynamic_cast<engine::ui::CheckBox*>(node) != nullptr ||
       widget->hasTouchListeners())) {
    const engine::Size size = widget->getContentSize();
    if (holds(view, widget->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height)))) {
      out.push_back(widget);
    }
  }
  engine::Rect inner = view;
  engine::Rect clip;
  if (widget != nullptr && widget->getClippingRectInWorld(clip)) inner = inner.intersection(clip);
  for (engine::Node* child : node->getChildren()) collectFocusables(child, inner, out);
}

}  // namespace

void DialogFrame::onEnter() {
  Widget::onEnter();
  if (GameScene* t = table(); t != nullptr && t->isRunning()) {
    // A message already floating moves off this dialog's words; a page
    // over the table stops its clock.
    t->messages.place();
    if (style == Style::FullPage) t->fullPageChanged();
  }
  if (keyListener == 0) {
    keyListener = engine::EventDispatcher::getInstance().addKeyEventListener(
        this, [this](const engine::KeyInput& key) { return onDialogKey(key); });
  }
}

void DialogFrame::onExit() {
  if (keyListener != 0) {
    engine::EventDispatcher::getInstance().removeKeyboardListener(keyListener);
    keyListener = 0;
  }
  Widget::onExit();
  // No longer running, so the table's clock no longer counts this page.
  if (style == Style::FullPage) {
    if (GameScene* t = table(); t != nullptr && t->isRunning()) t->fullPageChanged();
  }
}

std::vector<engine::ui::Widget*> DialogFrame::focusables() const {
  std::vector<engine::ui::Widget*> out;
  if (layoutRoot == nullptr || layoutRoot->getParent() != this || !shownAll(this)) return out;
  const engine::Size win = winSize();
  collectFocusables(layoutRoot, engine::Rect(0, 0, win.width, win.height), out);
  return out;
}

engine::ui::Widget* DialogFrame::getFocused() const {
  if (!focusedWidget) return nullptr;
  const std::vector<engine::ui::Widget*> all = focusables();
  return std::find(all.begin(), all.end(), focusedWidget.get()) != all.end() ? focusedWidget.get() : nullptr;
}

void DialogFrame::refreshFocus() {
  if (focusFrame == nullptr || !focusFrame->isVisible()) return;
  // A control that scrolled out of view or was dimmed is no stop any more:
  // the frame goes, and the next Tab goes on from where it stood.
  placeFocusFrame();
}

// The last matching child of the parent counts as the top one. Frames whose names are not in
// kDialogNames are passed over, so a new dialog must be listed there or its keys are not handled.
bool DialogFrame::isTopDialog() const {
  const engine::Node* parent = getParent();
  if (parent == nullptr) return false;
  const DialogFrame* top = nullptr;
  for (const engine::Node* child : parent->getChildren()) {
    if (const auto* d = dynamic_cast<const DialogFrame*>(child); d != nullptr && isDialogName(d->getName())) top = d;
  }
  return top == this;
}

bool DialogFrame::onDialogKey(const engine::KeyInput& key) {
  const bool tab = key.key == engine::KeyCode::Tab;
  const bool enter = key.key == engine::KeyCode::Enter || key.key == engine::KeyCode::Space;
  if ((!tab && !enter) || key.hasModifier(engine::KEYMOD_CTRL) || key.hasModifier(engine::KEYMOD_ALT)) return false;
  if (!isTopDialog()) return false;
  // The press acts (a Shift may be let go before the Tab); the release is
  // kept from the table all the same.
  if (!key.pressed) return true;
  const std::vector<engine::ui::Widget*> all = focusables();
  if (tab) {
    if (all.empty()) return true;
    const int n = static_cast<int>(all.size());
    const bool back = key.hasModifier(engine::KEYMOD_SHIFT);
    const auto at = std::find(all.begin(), all.end(), focusedWidget.get());
    if (focusedWidget && at != all.end()) {
      focusIndex = (static_cast<int>(at - all.begin()) + (back ? n - 1 : 1)) % n;
    } else if (focusIndex >= 0) {
      // The focused control has gone from the ring: on from its place.
      focusIndex = back ? (std::min(focusIndex, n) + n - 1) % n : focusIndex % n;
    } else {
      focusIndex = back ? n - 1 : 0;
    }
    focusedWidget = all[static_cast<size_t>(focusIndex)];
    placeFocusFrame();
    return true;
  }
  engine::ui::Widget* focused = getFocused();
  if (focused == nullptr) return true;
  engine::RefPtr<DialogFrame> keep(this);
  focused->press();
  if (closing && focusFrame != nullptr) focusFrame->setVisible(false);
  if (!closing && getParent() != nullptr) placeFocusFrame();
  return true;
}

void DialogFrame::placeFocusFrame() {
  engine::ui::Widget* focused = getFocused();
  if (focused == nullptr) {
    if (focusFrame != nullptr) focusFrame->setVisible(false);
    return;
  }
  if (focusFrame == nullptr) {
    focusFrame = engine::ui::ImageView::create(asset::FRAME_PICTURE, TextureResType::LOCAL);
    if (focusFrame == nullptr) return;
    focusFrame->setScale9Enabled(true);
    focusFrame->setCapInsets(kFocusFrameInsets);
    focusFrame->ignoreContentAdaptWithSize(false);
    addChild(focusFrame, FOCUS_Z);
  }
  const engine::Size size = focused->getContentSize();
  const engine::Rect box = focused->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
  const Vec2 a = convertToNodeSpace(Vec2(box.getMinX(), box.getMinY()));
  const Vec2 b = convertToNodeSpace(Vec2(box.getMaxX(), box.getMaxY()));
  focusFrame->setContentSize(engine::Size(b.x - a.x + 2 * FOCUS_MARGIN, b.y - a.y + 2 * FOCUS_MARGIN));
  focusFrame->setPosition((a + b) * 0.5f);
  focusFrame->setVisible(true);
}
