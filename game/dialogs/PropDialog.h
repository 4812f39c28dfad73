#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

namespace engine::ui {
class Button;
}

// Confirms the use of the arrange prop, growing out of the table's prop
// button. "btn_use" spends one prop; it is dimmed and takes no touches when
// none is left or no game is in play. "btn_cancel" or a tap outside the
// panel closes it.
class PropDialog : public DialogFrame {
 public:
  static PropDialog* create(ScreenOrientation o, Operate_Mode mode);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, Operate_Mode mode);

  void cancelTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void useTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  Operate_Mode getOperateMode() const { return operateMode; }
  // Left-handed (mode 2) and right-handed layouts; one file serves both
  // orientations.
  static std::string layoutFile(Operate_Mode mode);

 protected:
  PropDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool popUpAnchor(engine::Vec2& worldPoint) const override;

  Operate_Mode operateMode = OPERATE_RIGHT;
};
