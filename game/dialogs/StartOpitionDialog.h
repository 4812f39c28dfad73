#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class Button;
}

// The new-game choices growing out of the table's start button: a new deal,
// the current deal again, a deal chosen by its number (the deal-number
// entry) and solve-from-here for the position on the table. A tap anywhere
// outside the panel closes it.
class StartOpitionDialog : public DialogFrame {
 public:
  static StartOpitionDialog* create(ScreenOrientation o, Operate_Mode mode);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, Operate_Mode mode);

  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void OneGameTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void replayTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void chooseTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void solveTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  Operate_Mode getOperateMode() const { return operateMode; }
  static std::string layoutFile(ScreenOrientation o, Operate_Mode mode);

  // Units kept free between a caption and each end of its pill.
  static constexpr float CAPTION_MARGIN = 16.0f;
  static constexpr const char* kSolveFrame = "btn_blue.png";
  static constexpr const char* kSolveOffFrame = "btn_grey.png";
  static constexpr const char* kSolveCheckKey = "updataSolveButton";
  static constexpr float SOLVE_CHECK_INTERVAL = 0.1f;

 protected:
  StartOpitionDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
  bool popUpAnchor(engine::Vec2& worldPoint) const override;

  // Solving needs a game in play that the solver is not playing already:
  // greyed and out of Tab's reach otherwise, and lit again once the table
  // allows (a deal still rolling in, say).
  void updataSolveButton();

  Operate_Mode operateMode = OPERATE_RIGHT;
  engine::ui::Button* solveButton = nullptr;
  int solveButtonState = -1;
};
