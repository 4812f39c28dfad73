#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/events/InputEvent.h"

#include "engine/base/RefPtr.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/ui/Widget.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/ScreenSizeAware.h"
#include "game/record/UserData.h"

namespace engine {
class Scene;
namespace ui {
class Button;
class ImageView;
class Layout;
}  // namespace ui
}  // namespace engine

class GameScene;

// What every dialog shares: the dimming mask, the three ways of opening
// (drop-in, pop-up, full page), the animated close, the rebuild when the
// window turns and the re-fit when it only changes size.
//
// A dialog is a direct child of the running scene under its fixed node name
// and sits at the scene's origin, so its own space is window space in design
// units. It never keeps a pointer to the table or to another dialog: both
// are looked up by name when needed, and a failed lookup skips the step.
class DialogFrame : public engine::ui::Widget, public ScreenSizeAware {
 public:
  enum class Style { DropIn, PopUp, FullPage };

  static constexpr float MASK_FADE_TIME = 0.1f;
  static constexpr uint8_t DROP_IN_MASK_OPACITY = 150;
  static constexpr uint8_t POP_UP_MASK_OPACITY = 90;
  static constexpr float DROP_IN_TIME = 0.3f;
  static constexpr float POP_UP_TIME = 0.2f;
  static constexpr float POP_UP_START_SCALE = 0.1f;
  // A pop-up opens this far above the table button that opened it.
  static constexpr float POP_UP_RISE = 70.0f;
  static constexpr float PAGE_SLIDE_TIME = 0.3f;
  static constexpr float CLOSE_TIME = 0.5f;
  static constexpr const char* kPageImage = asset::PAGE_PICTURE;
  // A full page's list of rows (fitPageList): its gap below the head, the
  // frame round the list, and how far a short window may squeeze the page.
  static constexpr float LIST_HEAD_GAP = 5.0f;
  static constexpr float LIST_PADDING = 20.0f;
  static constexpr float MIN_PAGE_BOTTOM = 20.0f;
  static constexpr float MIN_PAGE_GAP = 10.0f;
  static constexpr float MIN_ROW_SCALE = 0.6f;

  // The node names of the dialogs: the eleven in the order the back key
  // closes them, then the deal-number entry, which takes its own keys.
  static constexpr const char* kDialogNames[] = {
      "Setting",          "StartOpitionDialog", "StyleDialog", "GameWin",     "SolvedDialog", "PropDialog",
      "StatisticsDialog", "UnlocktipsDialog",   "ExitDialog",  "ResetDialog", "RemoveDialog", "DealDialog"};
  static bool isDialogName(const std::string& name);

  // Same orientation: the mask and the panel re-fit the new window. Another
  // orientation: a new copy with the stored arguments replaces this one.
  void screenSizeChanged(ScreenOrientation o) override;

  // Drop-in dialogs: the panel falls out through the bottom edge in 0.5 s
  // and the dialog removes itself; its buttons stay live meanwhile.
  virtual void animationClose();
  void animationCloseFun(engine::Node* node);
  // The opening's animation skipped: the dialog stands where it ends.
  void finishOpening();

  ScreenOrientation getOrientation() const { return orientation; }
  Style getStyle() const { return style; }
  engine::ui::Widget* getLayoutRoot() const { return layoutRoot; }
  engine::ui::Layout* getMask() const { return mask; }
  bool isClosing() const { return closing; }

  // Where the dialog's panel and its shown words stand once the panel has
  // come in (a panel still dropping or growing is taken at its end); nothing
  // while it is on its way out. Floating messages keep clear of them.
  struct Footprint {
    std::vector<engine::Rect> panels;
    std::vector<engine::Rect> texts;
  };
  Footprint footprintAtRest();

  // --- keyboard -------------------------------------------------------------
  // The topmost dialog takes Tab and Shift+Tab (the next and previous of its
  // buttons and check boxes, in tree order, wrapping round), and Enter or
  // Space (a press of the focused one, as a tap would), acting when the key
  // goes down; both halves of those keys stay with the dialog. The back key stays
  // the table's, which closes dialogs in its fixed order.
  bool onDialogKey(const engine::KeyInput& key);
  // The buttons, check boxes and other tappable widgets a press could reach
  // now, in tree order.
  std::vector<engine::ui::Widget*> focusables() const;
  // The focused control, or null before the first Tab and while the one
  // Tab chose is out of view or dimmed.
  engine::ui::Widget* getFocused() const;
  // The focus frame follows its control after the dialog moved its contents
  // (a row scrolled, an arrow dimmed), and goes when the control is no stop.
  void refreshFocus();
  bool isTopDialog() const;
  void onEnter() override;
  void onExit() override;
  static constexpr int FOCUS_Z = 1000;
  static constexpr float FOCUS_MARGIN = 6.0f;

  // --- shared helpers -------------------------------------------------------
  static void playClick();
  static engine::Scene* runningScene();
  // The table scene under the running scene, or null.
  static GameScene* table();
  static engine::Size winSize();
  // A child of the running scene by name, or null.
  static engine::Node* findDialog(const std::string& name);
  // Finds the button `name` under `parent` (depth first), attaches the
  // handler and puts language text `textId` in its caption child
  // `captionName`, shrunk where it would come closer than the caption
  // margin to the button's edges. Null when the layout has no such button.
  static engine::ui::Button* wireButton(engine::Node* parent, const std::string& name, const std::string& captionName,
                                        int textId, TouchCallback handler);

 protected:
  DialogFrame() = default;

  // Every dialog's create(): `dialog` is the new (nothrow) allocation; it is
  // initialised with the create() arguments and marked for automatic release,
  // or destroyed when init fails. Null when either step fails.
  template <class Dialog, class... Args>
  static Dialog* finishCreate(Dialog* dialog, Args&&... args) {
    if (dialog == nullptr) return nullptr;
    if (!dialog->init(std::forward<Args>(args)...)) {
      delete dialog;
      return nullptr;
    }
    dialog->autorelease();
    return dialog;
  }

  // Widget initialisation, the node name and the stored orientation; false
  // when the widget could not initialise.
  bool initFrame(const std::string& name, ScreenOrientation o, Style frameStyle);
  // Loads the layout file as the layout root (not yet added); false when it
  // did not load, the loader having named the fault.
  bool loadLayout(const std::string& file);
  // The dimming mask, the first child: a black panel over the whole window
  // that takes every touch, fading to `opacity`. With a handler, a release
  // on it calls the handler.
  void addMask(uint8_t opacity, TouchCallback onTap = nullptr);
  // Adds the layout root after the mask and starts the opening of the style.
  void open();

  // The copy of this dialog built for `o` with the stored arguments.
  virtual DialogFrame* rebuild(ScreenOrientation o) = 0;
  // Whether the old copy leaves the scene before its replacement is added.
  virtual bool leavesBeforeRebuild() const { return false; }
  // Where a drop-in panel comes to rest (default: the window's centre).
  virtual engine::Vec2 dropInTarget() const;
  // The window point of the table button a pop-up grows from; false when
  // there is none (the root keeps the layout's position).
  virtual bool popUpAnchor(engine::Vec2& worldPoint) const;
  // Full-page contents that depend on the window; run at opening and at
  // every re-fit, with the root at the window's centre.
  virtual void layoutPage() {}
  // A full page's framed list of rows ("list_back" holding "list"), from
  // LIST_HEAD_GAP below the head down to `gap` above the page's buttons
  // (`buttonHeight` high, their lower edge `bottom` above the window's
  // bottom edge). When its rows would not all show, the room under the
  // buttons goes first (down to MIN_PAGE_BOTTOM), then the gap (down to
  // MIN_PAGE_GAP), then the rows shrink together (not below MIN_ROW_SCALE),
  // each widened back to the list's width. Returns where the buttons' lower
  // edge goes, in window units (which are the page's own).
  float fitPageList(float buttonHeight, float bottom, float gap);

  // The panel "back" under the layout root, or null.
  engine::ui::Widget* panel() const;

  ScreenOrientation orientation = SCREEN_LANDSCAPE;
  Style style = Style::DropIn;
  engine::ui::Widget* layoutRoot = nullptr;
  engine::ui::Layout* mask = nullptr;
  bool closing = false;

 private:
  void placeFocusFrame();
  uint64_t keyListener = 0;
  // The control Tab chose, and its place among focusables() then (-1 for
  // none), from which Tab goes on when the control has left the ring.
  engine::RefPtr<engine::ui::Widget> focusedWidget;
  int focusIndex = -1;
  engine::ui::ImageView* focusFrame = nullptr;

  void fitMask();
  void placeDropIn(bool animate);
  void placePopUp(bool animate);
  void placeFullPage(bool animate);
  void refit();
};
