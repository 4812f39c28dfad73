#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// Tells the player that a new card back or background can be chosen; its
// second button opens the style page.
class UnlocktipsDialog : public DialogFrame {
 public:
  static UnlocktipsDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void cancelTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void useTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  static constexpr const char* kLayoutFile = "GameScene/unlock.csb";

 protected:
  UnlocktipsDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  bool leavesBeforeRebuild() const override { return true; }
};
