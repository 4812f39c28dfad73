/*
 * Loads the table, menu and head layouts for the screen's orientation and the player's hand, and
 * places everything on them. The head bar's height fixes where the upper row starts, the columns
 * hang below that row, and each column's card spacing is then squeezed to end above the menu bar.
 * Both a turn of the screen and a change of hand replace only the bars; the table layout and its
 * cards stay and are moved. The orientation and mode must be stored before layouts are loaded, and
 * the bars must be in place before the containers are positioned.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

using engine::ui::childByName;

namespace {

constexpr float kFaceDownSpace = 15.0f;
constexpr float kCellSpaceMoveTime = 0.2f;
// A column is squeezed once it would reach below this world y.
constexpr float kColumnBottomY = 150.0f;

// The scale and margins used for one orientation. cellGap is in the container's own units, so on
// screen it shrinks with scale, while topMargin and rowGap are not scaled.
struct RowPlacement {
  float scale;
  float topMargin;
  float rowGap;
  float cellGap;
};

// The scale here must stay equal to the one in getCardScale, which updataCellSpace uses to convert
// between card and world units.
RowPlacement placementFor(ScreenOrientation o) {
  if (o == SCREEN_LANDSCAPE) return {1.0f, 0.0f, 8.0f, GameScene::LAND_MOVE_DELTA};
  return {0.88f, 5.0f, 15.0f, GameScene::PORIT_MOVE_DELTA};
}

// Distances from the middle of the window, not from its left edge.
struct ContainerOffsets {
  float help;
  float down;
  float move;
};

ContainerOffsets offsetsFor(ScreenOrientation o, Operate_Mode m) {
  const bool left = m == OPERATE_LEFT;
  if (o == SCREEN_LANDSCAPE) {
    if (left) {
      return {GameScene::LEFT_LANDSCAPE_HELP_POSX, GameScene::LEFT_LANDSCAPE_DOWN_POSX,
              GameScene::LEFT_LANDSCAPE_MOVE_POSX};
    }
    return {GameScene::RIGHT_LANDSCAPE_HELP_POSX, GameScene::RIGHT_LANDSCAPE_DOWN_POSX,
            GameScene::RIGHT_LANDSCAPE_MOVE_POSX};
  }
  if (left) {
    return {GameScene::LEFT_PORIT_HELP_POSX, GameScene::LEFT_PORIT_DOWN_POSX, GameScene::LEFT_PORIT_MOVE_POSX};
  }
  return {GameScene::RIGHT_PORIT_HELP_POSX, GameScene::RIGHT_PORIT_DOWN_POSX, GameScene::RIGHT_PORIT_MOVE_POSX};
}

// Cells side by side from the container's left edge, in child order.
void placeCells(engine::Node* container, float gap) {
  if (container == nullptr) return;
  const std::vector<engine::Node*> cells = container->getChildren();
  for (size_t i = 0; i < cells.size(); ++i) {
    const engine::Size s = cells[i]->getContentSize();
    // With cells 100 wide and a gap of 10 the centres fall at 50, 160 and 270. Each step uses the
    // cell's own width, so the row is even only if the cells are equally wide.
    cells[i]->setPosition(s.width / 2 + static_cast<float>(i) * (gap + s.width), s.height / 2);
  }
}

float contentHeight(engine::Node* node) { return node != nullptr ? node->getContentSize().height : 0.0f; }

// A node's position is in its parent's space, so the parent does the conversion. A node without a
// parent gives its position as it is, and null gives the origin.
engine::Vec2 worldPositionOf(engine::Node* node) {
  if (node == nullptr) return engine::Vec2();
  engine::Node* parent = node->getParent();
  return parent != nullptr ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

engine::Size TableMeasures::winSize() { return engine::SceneManager::getInstance().getWinSize(); }

std::string TableMeasures::tableLayoutFile(ScreenOrientation o, Operate_Mode m) {
  const bool left = m == OPERATE_LEFT;
  if (o == SCREEN_LANDSCAPE) return left ? "GameScene/GameScene_H.csb" : "GameScene/GameScene_H_R.csb";
  return left ? "GameScene/GameScene_V.csb" : "GameScene/GameScene_V_R.csb";
}

std::string TableMeasures::menuLayoutFile(ScreenOrientation o, Operate_Mode m) {
  const bool left = m == OPERATE_LEFT;
  if (o == SCREEN_LANDSCAPE) return left ? "GameScene/Menu_H.csb" : "GameScene/Menu_H_R.csb";
  return left ? "GameScene/Menu_V.csb" : "GameScene/Menu_V_R.csb";
}

std::string TableMeasures::headLayoutFile(ScreenOrientation o) {
  return o == SCREEN_LANDSCAPE ? "GameScene/Head_H.csb" : "GameScene/Head_V.csb";
}

float GameScene::getCardScale() { return screenOrientation == SCREEN_LANDSCAPE ? 1.0f : 0.88f; }

// Gives each column the full spacing until updataCellSpace works out its own.
void GameScene::initspacelist() { cellSpaceList.assign(MOVE_CELL_COUNT, faceUpSpace); }

// Columns are numbered from 1. A number outside the list, or a list not yet filled, gives the
// normal face-up spacing.
float GameScene::getCellSpace(int n) {
  if (n >= 1 && static_cast<size_t>(n) <= cellSpaceList.size()) return cellSpaceList[static_cast<size_t>(n - 1)];
  return faceUpSpace;
}

// Lays out the table for the first time. SCREEN_AUTO is settled here from the window, so later
// code sees only a real orientation; a square window counts as portrait.
void GameScene::setUpLayout(ScreenOrientation orientation, Operate_Mode mode) {
  const engine::Size win = winSize();
  if (orientation == SCREEN_AUTO) orientation = win.width > win.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  screenOrientation = orientation;
  operateMode = mode;
  faceDownSpace = kFaceDownSpace;
  faceUpSpace = FACE_UP_SPACE;

  engine::ui::Widget* table = engine::ui::LayoutLoader::createNodeWithFile(tableLayoutFile(screenOrientation, mode));
  loadBarLayouts();
  initBack(table);
  initMenu();
  initStatuBar();
  operateModeChanged();
  saveMark.placeSaveMark();
}

engine::Node* GameScene::menuNode() const { return menuRoot != nullptr ? menuRoot->getChildByName("menu") : nullptr; }

// Only loads the two bars; the caller adds them to the scene. Either may be null if its file could
// not be loaded.
void GameScene::loadBarLayouts() {
  menuRoot = engine::ui::LayoutLoader::createNodeWithFile(menuLayoutFile(screenOrientation, operateMode));
  headRoot = engine::ui::LayoutLoader::createNodeWithFile(headLayoutFile(screenOrientation));
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  // Read now, because placeHead may later stretch the head to the window's width and the layout's
  // own width would be lost.
  headRowWidth = head != nullptr ? head->getContentSize().width : 0.0f;
}

void GameScene::removeBarLayouts() {
  if (menuRoot != nullptr) menuRoot->removeFromParent();
  if (headRoot != nullptr) headRoot->removeFromParent();
  // The pointers cleared here and below refer to nodes inside the removed layouts and must not
  // outlive them.
  menuRoot = nullptr;
  headRoot = nullptr;
  // The app wall lived in the menu layout, the labels in the head layout.
  appwall.forget();
  scoreText = nullptr;
  timeText = nullptr;
  stepText = nullptr;
  dealText = nullptr;
  solve.solverMark = nullptr;
}

// Without a "back" image the function ends early and the container pointers are not set. A missing
// container is only logged, and the placing code tests each one for null.
void GameScene::initBack(engine::ui::Widget* layout) {
  if (layout == nullptr) return;  // the loader has named the file and the fault
  addChild(layout);
  backImage = childByName<engine::ui::ImageView>(layout, "back");
  if (backImage == nullptr) {
    engine::logWarning("GameScene: %s has no image \"back\", the table has no cells",
                       tableLayoutFile(screenOrientation, operateMode).c_str());
    return;
  }
  fitBackground();
  backImage->setTouchEnabled(true);
  backImage->addTouchEventListener(
      [this](engine::Ref* sender, engine::ui::TouchEventType type) { backTouch(sender, type); });
  moveNode = backImage->getChildByName("move");
  downNode = backImage->getChildByName("down");
  helpNode = backImage->getChildByName("help");
  if (moveNode == nullptr || downNode == nullptr || helpNode == nullptr) {
    engine::logWarning("GameScene: %s lacks one of the cell containers \"move\", \"down\", \"help\"",
                       tableLayoutFile(screenOrientation, operateMode).c_str());
  }
}

// Style 9 is the player's own picture, kept in the writable folder: customBack 2 gives
// custom_back_2.jpg. Other styles are looked up by id in the desktop table.
void GameScene::fitBackground() {
  if (backImage == nullptr) return;
  UserData* user = UserData::getInstance();
  std::string wanted;
  if (user->desktopBackStyle == 9) {
    wanted =
        engine::FileUtils::getInstance().getWritablePath() + "custom_back_" + std::to_string(user->customBack) + ".jpg";
  } else {
    wanted = swCsvMgr::GetInst()->GetCsvDesktop()->getTexById(user->desktopBackStyle);
  }
  applyBackground(wanted, false);
}

// backImage must not be null; fitBackground checks that before calling. An empty answer from
// showable leaves the present picture alone, but the box is still worked out again for the current
// window.
void GameScene::applyBackground(const std::string& wanted, bool retry) {
  const std::string shown = backgroundChoice.showable(wanted, retry);
  if (!shown.empty()) {
    backTexture = shown;
    backImage->ignoreContentAdaptWithSize(true);
    backImage->loadTexture(shown, engine::ui::Widget::TextureResType::LOCAL);
    backImage->ignoreContentAdaptWithSize(false);
  }
  // The cells hang under the background, so its box decides where they
  // land: whatever the picture, its bottom-left corner is the window's. With
  // no picture to show (the widget keeps whatever it showed before, if
  // anything) the box is the window.
  const engine::Size win = winSize();
  const engine::Size picture = backImage->hasPicture() ? backImage->getVirtualRendererSize() : engine::Size();
  engine::Size box = win;
  if (picture.width > 0 && picture.height > 0) {
    // A 1024 by 768 picture in a 1280 by 720 landscape window has ratios 1.25 and 0.9375. The
    // larger gives a box of 1280 by 960, and the extra 240 goes over the top edge.
    const float s = backgroundScale(screenOrientation, win, picture);
    box = engine::Size(s * picture.width, s * picture.height);
  }
  // Needs content adaptation to be off, as set after loading, or the widget would go back to the
  // picture's size.
  backImage->setContentSize(box);
  backImage->setPosition(box.width / 2, box.height / 2);
}

// Taking the larger ratio makes the picture cover the window both ways, at the price of cutting
// some off. A picture without a size gives 1, which also avoids dividing by zero.
float TableMeasures::backgroundScale(ScreenOrientation o, engine::Size win, engine::Size picture) {
  if (picture.width <= 0 || picture.height <= 0) return 1.0f;
  const float byWidth = win.width / picture.width;
  const float byHeight = win.height / picture.height;
  return o == SCREEN_PORTRAIT ? std::max(byHeight, byWidth) : std::max(byWidth, byHeight);
}

// World y of the menu bar's top edge when the bar is at rest. It is worked out from the resting
// height and not from the menu's present y, so a bar that is sliding or hidden does not change the
// columns' spacing. Without a menu it is 0.
float GameScene::menuBarTop() {
  engine::Node* menu = menuNode();
  if (menu == nullptr) return 0.0f;
  // The bar picture may stand out of the menu's own box; take the tallest
  // child. The app wall stands above the bar in a corner and is not part of it.
  float top = menu->getContentSize().height;
  for (engine::Node* child : menu->getChildren()) {
    if (child->isVisible() && child != appwall.appwallButton) top = std::max(top, child->getBoundingBox().getMaxY());
  }
  const float restY =
      engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false) ? bannerHeight : MENU_REST_Y;
  // With a resting y of 20, an anchor of 0.5, a height of 100 and a tallest child reaching 130,
  // this gives 20 - 50 + 130 = 100.
  const float y = restY - menu->getAnchorPoint().y * menu->getContentSize().height + top;
  engine::Node* parent = menu->getParent();
  return parent != nullptr ? parent->convertToWorldSpace(engine::Vec2(menu->getPositionX(), y)).y : y;
}

// Places the containers and cells for the current window, orientation and mode. It can be run
// again at any time after the layouts are loaded, since positions are computed afresh and not
// shifted.
void GameScene::operateModeChanged() {
  updataBtnBackStatu();
  updataPropNum();

  const engine::Size win = winSize();
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  const float headH = contentHeight(head);
  const RowPlacement row = placementFor(screenOrientation);
  // For a portrait window 1280 high and a head of 60, top is 1280 - 60 - 5 = 1215. A down
  // container 200 high then goes to 1215 - 176 = 1039, and a move container 500 high to 1215 - 176
  // - 15 - 440 = 584.
  const float top = win.height - headH - row.topMargin;
  const ContainerOffsets x = offsetsFor(screenOrientation, operateMode);

  const float downH = contentHeight(downNode);
  if (helpNode != nullptr) {
    helpNode->setPosition(win.width / 2 + x.help, top - row.scale * contentHeight(helpNode));
  }
  if (downNode != nullptr) downNode->setPosition(win.width / 2 + x.down, top - row.scale * downH);
  if (moveNode != nullptr) {
    moveNode->setPosition(win.width / 2 + x.move,
                          top - row.scale * downH - row.rowGap - row.scale * contentHeight(moveNode));
  }

  for (engine::Node* container : {moveNode, helpNode, downNode}) {
    placeCells(container, row.cellGap);
    if (container != nullptr) container->setScale(row.scale);
  }

  // This has to follow the placing above, because the column spacing is measured from the cards'
  // world positions. A deal still running is brought to its end instead.
  if (gameState == STATE_DEALING) {
    finishRollIn();
  } else {
    for (int n = 1; n <= MOVE_CELL_COUNT; ++n) updataCellSpace(n);
  }
  // The keyboard's frame follows its cell to the new place, through the
  // columns' re-spacing.
  keyboard.updataFocusFrame();
}

void GameScene::finishRollIn() {
  // Deal whatever is still in the pile, then put every card that has not
  // landed straight under its final parent: the deal ends at once.
  unschedule(kRollInKey);
  // The loops below index every column, so nothing is done until all of them exist.
  if (moveCells.size() != static_cast<size_t>(MOVE_CELL_COUNT)) return;
  while (!pokerList.empty()) {
    // A null card means nothing more can be dealt; without the break the loop would never end on a
    // pile that does not shrink.
    if (dealNextCard() == nullptr) break;
  }

  bool lastPlaced = false;
  for (int m = 1; m <= MOVE_CELL_COUNT; ++m) {
    auto& column = moveCells[static_cast<size_t>(m - 1)];
    for (size_t i = 0; i < column.size(); ++i) {
      Poker* card = column[i];
      if (card->rollInDone) continue;
      card->stopAllActions();
      engine::Node* parent = nullptr;
      engine::Vec2 at;
      // Rows count from 1. The first card hangs on the cell itself and each later one on the card
      // before it: row 4 takes column[2], the third card, as its parent.
      if (card->row <= 1) {
        parent = moveGroup.cellNode(static_cast<int64_t>(card->moveCell));
        at = engine::ui::centreOf(parent);
      } else if (card->row - 2 < column.size()) {
        parent = column[static_cast<size_t>(card->row - 2)];
        at = engine::Vec2(0, -faceUpSpace);
      }
      if (parent != nullptr) {
        // Removing the card may drop the last reference to it, so this one holds it until the new
        // parent takes over.
        engine::RefPtr<Poker> keep(card);
        // Without cleanup: the flip on the picture keeps running.
        card->removeFromParentAndCleanup(false);
        parent->addChild(card);
        card->setPosition(at);
        // The container's scale reaches the card through its parents, so its own scale must be 1
        // or it would be scaled twice.
        card->setScale(1.0f);
      }
      card->rollInDone = true;
      if (card->getTag() >= DECK_SIZE) lastPlaced = true;
    }
  }
  // Called only if the card with the last tag was put down by this loop. If it had already landed,
  // the deal is not finished a second time from here.
  if (lastPlaced) finishDeal();
}

// Sets one column's spacing from its first IN_MOVE_CELL card down to its last. That first card is
// not moved, so the result does not depend on how far an earlier re-spacing has got. A column
// without such a card keeps its stored spacing.
void GameScene::updataCellSpace(int n) {
  if (!moveGroup.has(n)) return;
  auto& column = moveCells[static_cast<size_t>(n - 1)];
  if (column.empty()) return;

  size_t first = column.size();
  for (size_t i = 0; i < column.size(); ++i) {
    if (column[i]->cardType == Poker::IN_MOVE_CELL) {
      first = i;
      break;
    }
  }
  if (first == column.size()) return;
  Poker* q = column[first];
  Poker* last = column.back();

  const float y = worldPositionOf(q).y;
  const int avail = std::abs(static_cast<int>(std::trunc(y - kColumnBottomY)));
  // The number of gaps to share the room between, taken from the row numbers. With a single
  // face-up card it is 0, and the stored spacing goes back to the full faceUpSpace.
  const int64_t k = static_cast<int64_t>(last->row) - static_cast<int64_t>(q->row);

  float gap = faceUpSpace;
  if (k > 0) {
    // From y 650 there are 500 units down to the limit; 20 gaps would get 25 each, unless
    // faceUpSpace is smaller.
    gap = std::min(static_cast<float>(avail) / static_cast<float>(k), faceUpSpace);
    // The last card's bottom edge stays above the menu bar. Offsets are in the
    // cards' own space, which the row's scale shrinks on the way to the world.
    const float scale = getCardScale();
    // Half a card's height is taken off because y is the first card's centre. At scale 0.88, with
    // y 700, a card height of 150 and a bar top of 100, clear is 700 - 66 - 100 = 534; ten gaps
    // then allow 534 / 8.8, about 60.7.
    const float clear = y - scale * q->getContentSize().height / 2 - menuBarTop();
    if (menuRoot != nullptr && clear > 0) gap = std::min(gap, clear / (scale * static_cast<float>(k)));
    // Each card is a child of the one before it, so every card gets the same offset and the column
    // adds them up. Cards above the first one keep their places.
    for (size_t i = column.size() - 1; i > first; --i) {
      column[i]->runAction(
          engine::EaseSineOut::create(engine::MoveTo::create(kCellSpaceMoveTime, engine::Vec2(0, -gap))));
    }
  }
  // The list may not be filled yet, in which case the spacing is applied but not stored.
  if (static_cast<size_t>(n) <= cellSpaceList.size()) cellSpaceList[static_cast<size_t>(n - 1)] = gap;
}

engine::Vec2 GameScene::getBtnStartPos() {
  engine::Node* menu = menuNode();
  return menu != nullptr ? worldPositionOf(menu->getChildByName("start")) : engine::Vec2();
}

engine::Vec2 GameScene::getBtnPropPos() {
  engine::Node* menu = menuNode();
  return menu != nullptr ? worldPositionOf(menu->getChildByName("prop")) : engine::Vec2();
}

// The head must have been loaded, but may be missing from its layout, and then nothing is placed.
// The extra 1 pushes the bar slightly past the window's top edge.
void GameScene::placeHead() {
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  if (head == nullptr) return;
  const engine::Size win = winSize();
  // A window wider than the design width gets a bar as wide as itself; the
  // labels keep to the layout's width about the bar's centre while they fit
  // in it.
  const engine::Size size = head->getContentSize();
  if (size.width != win.width && size.width > 0) head->setContentSize(engine::Size(win.width, size.height));
  head->setPosition(win.width * 0.5f, win.height - head->getContentSize().height * 0.5f + 1);
  fitStatusBar();
}

// Sets the position at once, without the slide, so a running move has to be stopped first or it
// would carry the bar off again.
void GameScene::placeMenu(bool raiseForBanner) {
  engine::Node* menu = menuNode();
  if (menu == nullptr) return;
  const float w = winSize().width;
  if (raiseForBanner) {
    menu->setPosition(w / 2, menu->getContentSize().height / 2);
  } else {
    menu->setPosition(w / 2, 20);
  }
}

// Expects freshly loaded layouts. The labels are looked up again because removeBarLayouts cleared
// their pointers, and they are filled at once so the new bar does not show the layout's own text.
void GameScene::rebuildBars() {
  if (headRoot != nullptr) {
    addChild(headRoot);
    placeHead();
  }
  findStatusLabels();
  setStatusLabels();
}

void GameScene::screenSizeChanged(ScreenOrientation o) {
  // Cleared before anything is placed, because menuBarTop reads this setting to decide where the
  // bar rests.
  engine::SettingsStore::getInstance().setBoolForKey("_banner_show", false);
  menuShown = true;
  if (o == screenOrientation) {
    // A desktop window changes size without turning: the same layouts, placed
    // for the new window.
    placeHead();
    if (engine::Node* menu = menuNode()) {
      menu->stopAllActions();
      placeMenu(false);
    }
    appwall.placeAppwall(false);
    fitBackground();
    operateModeChanged();
    saveMark.placeSaveMark();
    messages.place();
    return;
  }

  messages.clear();

  // Stored before the bars are replaced, since loadBarLayouts picks its files by it.
  screenOrientation = o;
  removeBarLayouts();
  faceDownSpace = kFaceDownSpace;
  faceUpSpace = FACE_UP_SPACE;

  loadBarLayouts();
  rebuildBars();
  if (menuRoot != nullptr) {
    addChild(menuRoot);
    placeMenu(false);
    wireMenu();
  }
  appwall.addAppwall();
  fitBackground();
  // Comes after the new bars and the background: it reads the head's height and the menu's top,
  // and the containers hang under the background image.
  operateModeChanged();
  saveMark.placeSaveMark();
}

// Switches between the left-hand and right-hand layouts. Choosing the current mode only marks the
// menu as shown. The window has not changed, so the background is not fitted again, and the banner
// setting is kept and passed on to the menu.
void GameScene::operateModeChanged(Operate_Mode m) {
  menuShown = true;
  if (m == operateMode) return;
  operateMode = m;
  removeBarLayouts();

  loadBarLayouts();
  rebuildBars();
  if (menuRoot != nullptr) {
    addChild(menuRoot);
    placeMenu(engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false));
    wireMenu();
  }
  appwall.addAppwall();
  operateModeChanged();
  saveMark.placeSaveMark();
}
