#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// Asks before a photo background is deleted. "btn_close" deletes it through
// the open style dialog; "btn_open" keeps it.
class RemoveDialog : public DialogFrame {
 public:
  static RemoveDialog* create(ScreenOrientation o, int slot);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, int slot);

  void removeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void cancleTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  int getSlot() const { return slot; }

 protected:
  RemoveDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;

  int slot = 0;
};
