#pragma once

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// The end of a game solve-from-here played: "Solved", that the game does not
// count, and "btn_new" (a new deal) and "btn_replay" (the same deal again).
// The back key closes it, leaving the finished table.
class SolvedDialog : public DialogFrame {
 public:
  static SolvedDialog* create(ScreenOrientation o);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o);

  void newgameTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void replayTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  static constexpr const char* kName = "SolvedDialog";
  static constexpr const char* kLayoutFile = "GameScene/Solved.csb";

 protected:
  SolvedDialog() = default;
  DialogFrame* rebuild(ScreenOrientation o) override { return create(o); }
};
