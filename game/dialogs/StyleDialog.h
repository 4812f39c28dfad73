#pragma once

#include <cstdint>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class ListView;
}

// The full-page theme dialog: three pages in one vertical list (card faces,
// card backs, table backgrounds), each a horizontal list of items. Backs and
// backgrounds unlock with the games won over the player's whole life; a
// freshly unlocked item carries a "new" badge until it is chosen once. The
// background page ends with the player's own photos (up to ten slots, each
// with a delete button) and an item that asks the host for another photo.
class StyleDialog : public DialogFrame {
 public:
  static StyleDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void initFrontStyle(engine::ui::Widget* page);
  void initCardBackStyle(engine::ui::Widget* page);
  void initBackStyle(engine::ui::Widget* page);
  // The background page again BACK_REBUILD_DELAY s from now, scrolled to its
  // right end where a new photo and the add item are.
  void initBackStyle();
  // Deletes photo slot n (1..10); the table falls back to background 1 when
  // that photo was in use.
  void removeCustom(int n);
  // A floating message over everything; a second one replaces the first.
  void addTips(std::string text);
  void deleteFun(engine::Node* tip);

  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void cardStyleTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void cardbackStyleTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void desktopStyleTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void addButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void delButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // "left" or "right" of a page: one view of its row further that way.
  void arrowTouch(engine::Ref* sender, engine::ui::TouchEventType type, engine::ui::Widget* page, bool forward);
  // Dims the arrow at each end the page's row has reached.
  void refreshArrows(engine::ui::Widget* page);

  engine::ui::Widget* getFacePage() const { return facePage; }
  engine::ui::Widget* getBackPage() const { return backPage; }
  engine::ui::Widget* getBackgroundPage() const { return backgroundPage; }
  engine::Node* getLockTip() const { return lockTip.get(); }
  // The list of items of a page, or null.
  static engine::ui::ListView* pageList(engine::ui::Widget* page);

  // writable path + "custom_back_<n>.jpg".
  static std::string customBackPath(int n);
  // `format` with its first "%d" replaced by `value`; the text is data, so
  // nothing else in it is read as a conversion.
  static std::string formatCount(const std::string& format, long long value);

  static std::string layoutFile(ScreenOrientation o);
  static std::string pageLayoutFile(ScreenOrientation o);
  static constexpr const char* kItemLayout = "GameScene/theme_item.csb";

  static constexpr int CUSTOM_SLOTS = 10;
  // Photo items carry their slot plus this; the background table stays below it.
  static constexpr int CUSTOM_TAG_BASE = 100;
  static constexpr DesktopBack_Style CUSTOM_DESKTOP_STYLE = 9;
  // The outer list runs from this far below the head down to LIST_BOTTOM,
  // SIDE from the window's left and right edges; its pages shrink together
  // (not below MIN_PAGE_SCALE) until all three are in view.
  static constexpr float LIST_HEAD_GAP = 10.0f;
  static constexpr float LIST_BOTTOM = 10.0f;
  static constexpr float LANDSCAPE_SIDE = 40.0f;
  static constexpr float PORTRAIT_SIDE = 10.0f;
  static constexpr float MIN_PAGE_SCALE = 0.6f;
  // An arrow's page turn, and how an arrow at the end of its row shows.
  static constexpr float ARROW_PAGE_TIME = 0.3f;
  static constexpr uint8_t DIMMED_ARROW_OPACITY = 70;
  static constexpr float BACK_REBUILD_DELAY = 0.01f;
  static constexpr float TIP_FADE_IN = 0.2f;
  static constexpr float TIP_SHOW = 2.0f;
  static constexpr float TIP_FADE_OUT = 0.5f;

 protected:
  StyleDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
  void layoutPage() override;

 private:
  enum class Page { Faces, Backs, Backgrounds };
  // A fresh item from the item layout, or null.
  engine::ui::Widget* newItem() const;
  void fillTitle(engine::ui::Widget* page, int textId, bool arrows);
  // A clone of `model` showing `frame`, tagged `id`, chosen through the
  // page's handler.
  void addRowItem(engine::ui::ListView* list, engine::ui::Widget* model, const std::string& frame, int id, Page page);
  // Moves the "select" marker of `page`'s list onto `picture`.
  void selectOnly(engine::ui::Widget* page, engine::ui::Widget* picture);
  // Wins still needed for a row, 0 when it is unlocked.
  static long long winsMissing(int unlockWins);

  engine::RefPtr<engine::Node> lockTip;
  engine::ui::Widget* facePage = nullptr;
  engine::ui::Widget* backPage = nullptr;
  engine::ui::Widget* backgroundPage = nullptr;
};
