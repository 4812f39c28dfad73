#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class ListView;
}

// The full-page statistics: nine figures of the player record in a list, a
// reset button (asks first, through ResetDialog) and an OK button. The page
// shows the figures as they were when it was built or last reset. Opened
// from the settings page, it goes back there when it closes.
class StatisticsDialog : public DialogFrame {
 public:
  static StatisticsDialog* create(ScreenOrientation o, bool fromSettings = false);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, bool fromSettings);

  // Empties the list and fills it with the nine rows.
  void setData(engine::ui::ListView* list);
  // Zeroes the eight resettable figures and shows them; the lifetime wins,
  // which unlock styles, stay.
  void reset();

  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // Leaves the page (OK, its close button, the back key): the settings page
  // it was opened from comes back as it stood, without sliding in again.
  void closePage();
  bool isFromSettings() const { return fromSettings; }
  void resetTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  engine::ui::Widget* getPage() const { return page; }

  // "0.00%" with no game played, else wins / games × 100 with two decimals.
  static std::string winRateText(uint64_t games, uint64_t wins);
  static std::string layoutFile(ScreenOrientation o);
  static std::string rowLayoutFile(ScreenOrientation o);

  // Room under the two buttons, and the gap between them and the list (a
  // portrait page leaves more); a short window gives them up first
  // (DialogFrame::fitPageList).
  static constexpr float BUTTON_BOTTOM = 120.0f;
  static constexpr float PORTRAIT_GAP = 20.0f;
  static constexpr float LANDSCAPE_GAP = 10.0f;

 protected:
  StatisticsDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
  void layoutPage() override;

  engine::ui::Widget* page = nullptr;
  bool fromSettings = false;
};
