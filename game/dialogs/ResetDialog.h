#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// Asks before the statistics are zeroed. "btn_close" resets them through the
// open statistics page; "btn_open" keeps them.
class ResetDialog : public DialogFrame {
 public:
  static ResetDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void resetTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void useTouch(engine::Ref* sender, engine::ui::TouchEventType type);

 protected:
  ResetDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
};
