#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// Asks whether to quit. "btn_cancel" quits (it ends the scene manager, which
// ends the program; the game is already saved); "btn_use" keeps playing.
// Where the host offers no quit (HostBridge::isQuitOffered), the dialog says
// how to leave instead and keeps only "btn_use", in the middle.
class ExitDialog : public DialogFrame {
 public:
  static ExitDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void screenSizeChanged(ScreenOrientation o) override;
  void okTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void noTouch(engine::Ref* sender, engine::ui::TouchEventType type);

 protected:
  ExitDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
};
