#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "game/dialogs/DialogFrame.h"

// The win: score, moves, time, today's best and the record over a slowly
// turning halo, with a new-game and a close button. Either button first
// tells the player, once, about a card back or background the lifetime wins
// have just unlocked (UnlocktipsDialog).
class GameWin : public DialogFrame {
 public:
  static GameWin* create(ScreenOrientation o, int score, int moves, int seconds);
  using DialogFrame::init;
  virtual bool init(ScreenOrientation o, int score, int moves, int seconds);

  // A closing dialog leaves at once and does not come back; otherwise the
  // frame's re-fit or rebuild with the same figures.
  void screenSizeChanged(ScreenOrientation o) override;
  void GameWinQuanCallFun(engine::Node* quan);
  void closeTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  void newgameTouch(engine::Ref* sender, engine::ui::TouchEventType type);

  // The first card back and the first background the lifetime wins unlock
  // that the player has not been told about get their notice flag; true
  // when there was one (at most one of each per call).
  static bool takeUnlockNews();
  // Opens the unlock notice when takeUnlockNews found something.
  void unlockCheck();

  int getScore() const { return score; }
  int getMoves() const { return moves; }
  int getSeconds() const { return seconds; }

  static std::string layoutFile(ScreenOrientation o);
  // A landscape panel rests this far above the window's bottom edge.
  static constexpr float LANDSCAPE_BOTTOM = 100.0f;
  // The halo turns by HALO_STEP degrees every HALO_INTERVAL s.
  static constexpr float HALO_INTERVAL = 0.1f;
  static constexpr float HALO_STEP = 5.0f;

 protected:
  GameWin() = default;
  DialogFrame* rebuild(ScreenOrientation o) override;
  engine::Vec2 dropInTarget() const override;

  int score = 0;
  int moves = 0;
  int seconds = 0;
};
