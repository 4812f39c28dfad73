#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// The new-game choices growing out of the table's start button: a new deal
// or the current deal again. A tap anywhere outside the panel closes it.
class StartOpitionDialog : public DialogFrame {
 public:
  static StartOpitionDialog* create(ScreenOrientation o, Operate_Mode mode);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, Operate_Mode mode);

  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void OneGameTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void replayTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  Operate_Mode getOperateMode() const { return operateMode; }
  static std::string layoutFile(ScreenOrientation o, Operate_Mode mode);

  static constexpr int TEXT_NEW_DEAL = 131;
  static constexpr int TEXT_REPLAY = 52;

 protected:
  StartOpitionDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
  bool popUpAnchor(engine::Vec2& worldPoint) const override;

  Operate_Mode operateMode = OPERATE_RIGHT;
};
