#pragma once

#include <string>

#include "engine/ui/CheckBox.h"
#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// The full-page settings: six switches (hints, music, automatic collection,
// wrong-move tips, left hand, the solver), the orientation as a radio group of three
// check boxes, and a button to the statistics page. Every change is applied
// and stored at once; the page reads the player record only when tapped.
class Setting : public DialogFrame {
 public:
  static Setting* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void statisticsTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void tipsSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void musicSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void autoCollectSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void errorTipsSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void leftSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void solverSwitchTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void autoTouch(engine::Ref* sender, engine::ui::CheckBoxEventType type);
  void autoPortTouch(engine::Ref* sender, engine::ui::CheckBoxEventType type);
  void autoLandTouch(engine::Ref* sender, engine::ui::CheckBoxEventType type);

  engine::ui::CheckBox* getCheckAuto() const { return checkAuto; }
  engine::ui::CheckBox* getCheckPort() const { return checkPort; }
  engine::ui::CheckBox* getCheckLand() const { return checkLand; }

  static std::string layoutFile(ScreenOrientation o);
  static std::string rowLayoutFile(ScreenOrientation o);
  static std::string orientationLayoutFile(ScreenOrientation o);
  static constexpr const char* kSwitchOn = "open_button.png";
  static constexpr const char* kSwitchOff = "off_button.png";

  // Kept between an orientation box's word and the next box.
  static constexpr float CAPTION_GAP = 8.0f;
  // Kept between a box's word and the row's rounded end, and at least
  // between a word and the next box when the boxes are set anew.
  static constexpr float ROW_END_MARGIN = 16.0f;
  static constexpr float MIN_BOX_SPACING = 16.0f;
  // Room kept under the statistics button (units), and the gap between the
  // list and the button (a portrait page leaves more); a short window gives
  // them up first (DialogFrame::fitPageList).
  static constexpr float BUTTON_BOTTOM = 110.0f;
  static constexpr float PORTRAIT_GAP = 60.0f;
  static constexpr float LANDSCAPE_GAP = 10.0f;

 protected:
  Setting() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  void layoutPage() override;
  void fitOrientationCaptions(engine::Node* row, engine::Node* check);

 private:
  using SwitchHandler = void (Setting::*)(engine::Ref*, engine::ui::TouchEventType);
  // The head, the statistics button and the seven rows.
  void fillPage(engine::ui::Widget* orientationRoot, engine::ui::Widget* rowRoot);
  void addSwitchRow(engine::ui::Widget* list, engine::ui::Widget* model, int textId, bool on, SwitchHandler handler);
  // Shows the new state on the touched switch.
  static void showSwitch(engine::Ref* sender, bool on);
  // One box of the radio group became selected or was tapped again.
  void chooseOrientation(engine::ui::CheckBox* box, engine::ui::CheckBoxEventType type, ScreenOrientation value);

  engine::ui::CheckBox* checkAuto = nullptr;
  engine::ui::CheckBox* checkPort = nullptr;
  engine::ui::CheckBox* checkLand = nullptr;
};
