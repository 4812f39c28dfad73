/*
 * Sets up the table's button bar and turns its taps, and the back key, into game actions and
 * dialogs. initMenu attaches the loaded bar and calls wireMenu, which walks kMenuButtons to
 * caption the buttons and bind their touch handlers. The dialog handlers act on release and add
 * their dialog to the running scene, not to the table. backTouch slides the whole bar in or out,
 * with menuShown holding the side it is heading for. onKeyReleased goes down kBackKeyOrder and
 * closes one open dialog per press, or offers the exit dialog when it finds none.
 */
#include "engine/actions/EaseSineOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogFrame.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/PropDialog.h"
#include "game/dialogs/Setting.h"
#include "game/dialogs/StartOpitionDialog.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/dialogs/StyleDialog.h"
#include "game/table/GameScene.h"

namespace {

struct MenuButton {
  // Matched against the node names in the menu layout exactly as spelt, so "seting" has to stay in
  // step with the layout.
  const char* name;
  int labelId;
};

// A row only gives a button its caption; the touch handler comes from the name chain in wireMenu,
// so a new row needs a branch there too.
constexpr MenuButton kMenuButtons[] = {
    {"back", textid::UNDO},      {"redo", textid::REDO},    {"tip", textid::HINT},        {"prop", textid::ARRANGE},
    {"start", textid::NEW_GAME}, {"theme", textid::THEMES}, {"seting", textid::SETTINGS},
};

constexpr float kMenuMoveTime = 0.3f;

// The back key's closing order; the drop-in dialogs leave with their animation.
struct BackKeyRow {
  const char* name;
  bool animated;
};
// Rows are tried from the top, so their order decides which dialog goes first: with PropDialog and
// ExitDialog both open, the first press removes PropDialog.
constexpr BackKeyRow kBackKeyOrder[] = {
    {"Setting", false},     {"StartOpitionDialog", false}, {"StyleDialog", false},      {"GameWin", true},
    {"SolvedDialog", true}, {"PropDialog", false},         {"StatisticsDialog", false}, {"UnlocktipsDialog", true},
    {"ExitDialog", true},   {"ResetDialog", true},         {"RemoveDialog", true},
};

bool released(engine::ui::TouchEventType type) { return type == engine::ui::TouchEventType::ENDED; }

// Whether a world point lies on one of the bar's buttons, enabled or not.
bool onMenuButton(engine::Node* menu, engine::Vec2 point) {
  for (engine::Node* child : menu->getChildren()) {
    auto* button = dynamic_cast<engine::ui::Button*>(child);
    if (button != nullptr && button->isVisible() && button->hitTest(point)) return true;
  }
  return false;
}

}  // namespace

void GameScene::initMenu() {
  // Without a loaded layout nothing below runs: no handlers, no placing and no appwall.
  if (menuRoot == nullptr) return;
  addChild(menuRoot);
  wireMenu();
  if (engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false)) {
    placeMenu(true);
  } else {
    showlog("_banner_show");
    placeMenu(false);
  }
  appwall.addAppwall();
}

void TableMeasures::fitCaption(engine::ui::Text* label, float buttonWidth) {
  // A caption shrinks to keep clear of its tile's rounded edge, whatever the
  // language makes of it.
  const float room = buttonWidth - 2 * CAPTION_MARGIN;
  const float width = label->getContentSize().width;
  // With 100 units of room, a caption 125 wide is scaled to 0.8 and one 90 wide stays at 1. The
  // room > 0 test keeps a button narrower than its two margins from producing a zero or negative
  // scale.
  label->setScale(width > room && room > 0 ? room / width : 1.0f);
}

void GameScene::wireMenu() {
  engine::Node* menu = menuNode();
  if (menu == nullptr) {
    // A missing root is passed over silently; the warning is for a layout that is there but lacks
    // its "menu" node.
    if (menuRoot != nullptr) {
      engine::logWarning("GameScene: %s has no node \"menu\"", menuLayoutFile(screenOrientation, operateMode).c_str());
    }
    return;
  }
  for (const MenuButton& entry : kMenuButtons) {
    auto* button = engine::ui::childByName<engine::ui::Button>(menu, entry.name);
    if (button == nullptr) {
      engine::logWarning("GameScene: %s has no button \"%s\"", menuLayoutFile(screenOrientation, operateMode).c_str(),
                         entry.name);
      // One missing button costs only its own wiring; the rest of the bar still works.
      continue;
    }
    if (auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label")) {
      label->setString(languageText(entry.labelId));
      fitCaption(label, button->getContentSize().width);
    }
    // Held as a std::string so that == below compares the text, not two char pointers.
    const std::string name = entry.name;
    // The button named "back" is the undo button and goes to returnTouch; backTouch, which slides
    // the bar, is not bound here.
    if (name == "back") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { returnTouch(sender, type); });
    } else if (name == "redo") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { redoTouch(sender, type); });
    } else if (name == "prop") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { propTouch(sender, type); });
    } else if (name == "start") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { startTouch(sender, type); });
    } else if (name == "theme") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { themeTouch(sender, type); });
    } else if (name == "seting") {
      button->addTouchEventListener(
          [this](engine::Ref* sender, engine::ui::TouchEventType type) { settingTouch(sender, type); });
    }
    if (std::string(entry.name) == "prop") updataPropNum();
  }
  // "tip" gets its caption in the loop but matches no branch of the chain, so it is handled apart.
  wireTipButton();
}

void GameScene::backTouch(engine::Ref* sender, engine::ui::TouchEventType type) {
  resetIdelTime();
  if (!released(type)) return;
  engine::Node* menu = menuNode();
  if (menu == nullptr) return;
  // A greyed button takes no touches, so its tap reaches the table behind
  // it; the tap was still the button's, and a greyed button does nothing.
  auto* back = dynamic_cast<engine::ui::Widget*>(sender);
  if (back != nullptr && onMenuButton(menu, back->getTouchBeganPosition())) return;
  // A tap during a slide must end that slide first, or two moves would pull the bar to different
  // places. menuShown flips when a slide starts, so such a tap sends the bar back from where it
  // is.
  menu->stopAllActions();
  const float w = winSize().width;
  engine::Vec2 target;
  if (menuShown) {
    UserData::getInstance()->playEffectSound(asset::MENU_CLOSE_SOUND, 1);
    menuShown = false;
    // Half the height is added to the depth to take the bar below the bottom edge: a height of 100
    // and a depth of 20 would give y = -70.
    target = engine::Vec2(w / 2, -MENU_HIDE_DEPTH - menu->getContentSize().height / 2);
  } else {
    UserData::getInstance()->playEffectSound(asset::MENU_OPEN_SOUND, 1);
    menuShown = true;
    // Read again at each opening, so the bar rises to the height that fits the banner setting of
    // the moment.
    const bool banner = engine::SettingsStore::getInstance().getBoolForKey("_banner_show", false);
    target = engine::Vec2(w / 2, banner ? bannerHeight : MENU_SHOWN_Y);
  }
  menu->runAction(engine::EaseSineOut::create(engine::MoveTo::create(kMenuMoveTime, target)));
}

void GameScene::startTouch(engine::Ref*, engine::ui::TouchEventType type) {
  if (!released(type)) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  // The button is a toggle: a tap while the dialog is open closes it and creates nothing.
  if (engine::Node* open = scene->getChildByName("StartOpitionDialog")) {
    open->removeFromParent();
    return;
  }
  if (StartOpitionDialog* dialog = StartOpitionDialog::create(screenOrientation, operateMode)) scene->addChild(dialog);
}

void GameScene::propTouch(engine::Ref*, engine::ui::TouchEventType type) {
  resetIdelTime();
  if (!released(type)) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  // Unlike the start and theme buttons, this one does not close its dialog on a second tap; it
  // leaves the open one alone.
  if (scene == nullptr || scene->getChildByName("PropDialog") != nullptr) return;
  if (PropDialog* dialog = PropDialog::create(screenOrientation, operateMode)) scene->addChild(dialog);
}

void GameScene::themeTouch(engine::Ref*, engine::ui::TouchEventType type) {
  resetIdelTime();
  if (!released(type)) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  if (engine::Node* open = scene->getChildByName("StyleDialog")) {
    open->removeFromParent();
    return;
  }
  if (StyleDialog* dialog = StyleDialog::create(screenOrientation)) scene->addChild(dialog);
}

// The settings button opens the settings dialog over the running scene.
void GameScene::settingTouch(engine::Ref*, engine::ui::TouchEventType type) {
  resetIdelTime();
  if (!released(type)) return;
  UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  if (Setting* dialog = Setting::create(screenOrientation)) scene->addChild(dialog);
}

void GameScene::add_key_event() {
  auto& dispatcher = engine::EventDispatcher::getInstance();
  dispatcher.addKeyEventListener(this, [this](const engine::KeyInput& key) { return keyboard.onKeyEvent(key); });
  // The keyboard focus steps aside as soon as the mouse is used.
  dispatcher.addTouchObserver(this, [this] { keyboard.hideFocusFrame(); });
}

void GameScene::onKeyReleased(engine::KeyCode key) {
  if (key != engine::KeyCode::Back) return;
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  for (const BackKeyRow& row : kBackKeyOrder) {
    engine::Node* node = scene->getChildByName(row.name);
    if (node == nullptr) continue;
    auto* dialog = dynamic_cast<DialogFrame*>(node);
    // The flag alone is not enough: animationClose needs a DialogFrame, so a flagged node of
    // another type falls through to the branches below.
    if (row.animated && dialog != nullptr) {
      dialog->animationClose();
    } else if (auto* statistics = dynamic_cast<StatisticsDialog*>(node)) {
      // Back to the settings page it came from, as its own buttons go.
      statistics->closePage();
    } else {
      node->removeFromParent();
    }
    // Stops at the first dialog found, so a stack of them takes one press each.
    return;
  }
  if (ExitDialog* exit = ExitDialog::create(screenOrientation)) scene->addChild(exit);
}
