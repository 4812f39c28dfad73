#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Size.h"
#include "game/card/CardRules.h"
#include "game/record/UserData.h"

namespace engine::ui {
class Text;
}

// The table's fixed measures, times and schedule names, and the pure
// functions of its layout: what every file of the table (and the dialogs
// and tests that measure it) reads as GameScene's, with no state of the
// game in it.
struct TableMeasures {
  static constexpr int MOVE_CELL_COUNT = cardrules::COLUMNS;
  static constexpr int HELP_CELL_COUNT = cardrules::FREE_CELLS;
  static constexpr int DOWN_CELL_COUNT = cardrules::FOUNDATIONS;
  static constexpr int DECK_SIZE = cardrules::DECK_SIZE;

  // --- deal.cpp ------------------------------------------------------------------
  // The deal's scheduler key; like the clock's and the hints' (score.cpp) it
  // is a constant, so every file of the class (and the tests) name the same
  // schedule.
  static constexpr const char* kRollInKey = "rollInCard";
  // The press catcher over the table while it deals.
  static constexpr const char* kDealCatcherName = "dealCatcher";

  // --- moves.cpp and hints.cpp -----------------------------------------------------
  static constexpr float MOVE_FLIGHT_TIME = 0.3f;
  static constexpr int DOWN_EFFECT_Z = 10;
  static constexpr int TIPS_GHOST_Z = 10;

  // --- score.cpp ---------------------------------------------------------------
  // The widest values the bar keeps room for, so that the labels stand
  // still while the counters grow: a game collects 52 cards for at most
  // 1010 points (undo takes back what it undoes), and moves and hours
  // rarely reach these. A text wider still widens its slot.
  static constexpr uint64_t STATUS_ROOM_SCORE = 9999;
  static constexpr uint64_t STATUS_ROOM_STEPS = 9999;
  static constexpr uint64_t STATUS_ROOM_TIME = 999 * 60 + 59;
  static constexpr const char* kDealLabelName = "deal";
  // A player away from the table is shown this many automatic hints; then
  // they rest (nothing more is drawn) until the next touch or key.
  static constexpr int AUTO_TIPS_BEFORE_REST = 3;
  // How long the table waits, untouched, before the automatic hints start.
  static constexpr float IDLE_TIPS_TIME = 8.0f;
  static constexpr const char* kClockKey = "updateSomething";
  static constexpr const char* kAutoTipsKey = "startAutoTips";

  // --- layout.cpp --------------------------------------------------------------
  static std::string tableLayoutFile(ScreenOrientation o, Operate_Mode m);
  static std::string menuLayoutFile(ScreenOrientation o, Operate_Mode m);
  static std::string headLayoutFile(ScreenOrientation o);
  // The window in design units.
  static engine::Size winSize();
  // Scale of a background picture: the table's fit (window width in
  // landscape, height in portrait), grown where that would leave part of the
  // window uncovered.
  static float backgroundScale(ScreenOrientation o, engine::Size win, engine::Size picture);
  // Shrinks a button's caption until it keeps CAPTION_MARGIN from both
  // sides; the menu's and the dialogs' buttons alike.
  static void fitCaption(engine::ui::Text* label, float buttonWidth);

  // Offsets of the cell containers from the window's centre line.
  static constexpr float RIGHT_LANDSCAPE_HELP_POSX = 39.0f;
  static constexpr float RIGHT_LANDSCAPE_DOWN_POSX = -569.0f;
  static constexpr float RIGHT_LANDSCAPE_MOVE_POSX = -569.0f;
  static constexpr float LEFT_LANDSCAPE_HELP_POSX = -569.0f;
  static constexpr float LEFT_LANDSCAPE_DOWN_POSX = 39.0f;
  static constexpr float LEFT_LANDSCAPE_MOVE_POSX = -569.0f;
  static constexpr float RIGHT_PORIT_HELP_POSX = 2.0f;
  static constexpr float RIGHT_PORIT_DOWN_POSX = -350.0f;
  static constexpr float RIGHT_PORIT_MOVE_POSX = -350.0f;
  static constexpr float LEFT_PORIT_HELP_POSX = -350.0f;
  static constexpr float LEFT_PORIT_DOWN_POSX = 2.0f;
  static constexpr float LEFT_PORIT_MOVE_POSX = -350.0f;
  // Gap between neighbouring cells, all three rows.
  static constexpr float LAND_MOVE_DELTA = 60.0f;
  static constexpr float LAND_DOWN_DELTA = 60.0f;
  static constexpr float PORIT_MOVE_DELTA = 8.0f;
  static constexpr float PORIT_DOWN_DELTA = 8.0f;
  static constexpr float FACE_UP_SPACE = 40.0f;
  // Where a menu bar (resting at MENU_REST_Y) would cover a squeezed column,
  // the column squeezes further, so the bar always leaves it in view.
  static constexpr float MENU_REST_Y = 20.0f;
  // The shortest landscape window, in design units, at which a 13-card column
  // still shows MIN_CARD_STRIP of each card above the menu bar: head 46, two
  // rows of 124 with a gap of 8, half a card (62) and the bar's top (106)
  // under the column's first card, and 12 strips.
  static constexpr float MIN_CARD_STRIP = 16.0f;
  static constexpr float LANDSCAPE_MIN_WIN_HEIGHT = 46 + 124 + 8 + 124 - 62 + 106 + 62 + 12 * MIN_CARD_STRIP;
  // Units kept free between a caption and each side of its button.
  static constexpr float CAPTION_MARGIN = 10.0f;

  // --- menubar.cpp -------------------------------------------------------------
  // How far below the bottom edge the hidden bar's centre goes, past half its height.
  static constexpr float MENU_HIDE_DEPTH = 150.0f;
  static constexpr float MENU_SHOWN_Y = 20.0f;
};
