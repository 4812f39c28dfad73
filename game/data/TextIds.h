#pragma once

#include <string>

// Every text the game shows comes from the language table by its id; these
// are the ids, each named once. The texts themselves live in
// tools/assetgen/tables.py.
namespace textid {

// The status bar and the menu bar's buttons; the style and settings pages
// are titled as their buttons are.
inline constexpr int SCORE = 1;
inline constexpr int TIME = 2;
inline constexpr int MOVES = 3;
inline constexpr int UNDO = 4;
inline constexpr int HINT = 5;
inline constexpr int ARRANGE = 6;
inline constexpr int NEW_GAME = 7;
inline constexpr int THEMES = 8;
inline constexpr int SETTINGS = 9;
inline constexpr int REDO = 220;
inline constexpr int DEAL_LABEL = 230;
inline constexpr int NOT_SAVED = 260;
// The window's title, with and without a numbered deal.
inline constexpr int TITLE = 191;
inline constexpr int TITLE_DEAL = 190;
inline constexpr int SPLASH_TITLE = 300;
inline constexpr int SPLASH_SUBTITLE = 301;

// The table's floating messages.
inline constexpr int NO_MOVES = 112;
inline constexpr int NO_MOVES_GIFT = 113;
inline constexpr int PROP_AWARDED = 115;
inline constexpr int PROP_CEILING = 116;
inline constexpr int RUN_TOO_LONG = 135;
inline constexpr int WRONG_RANK = 136;
inline constexpr int WRONG_COLOUR = 137;
inline constexpr int PHOTOS_FULL = 110;
inline constexpr int PHOTO_CHOOSER_TITLE = 150;
inline constexpr int PHOTO_CHOOSER_OPEN = 151;
inline constexpr int PHOTO_NO_CHOOSER = 152;
inline constexpr int PHOTO_REFUSED = 153;
inline constexpr int PHOTO_ADDED = 250;
inline constexpr int PHOTO_BUSY = 251;

// The solver's mark and messages.
inline constexpr int SOLVER_WINNABLE = 192;
inline constexpr int SOLVER_LOST = 193;
inline constexpr int SOLVER_UNKNOWN = 194;
inline constexpr int SOLVER_LOST_TIP = 195;
inline constexpr int SOLVER_LOST_COLLECTED_TIP = 203;
inline constexpr int SOLVE_CANNOT = 204;
inline constexpr int SOLVE_NO_ANSWER = 205;
inline constexpr int SOLVE_LOOKING = 206;
inline constexpr int SOLVE_GAME_OVER = 207;

// Buttons more than one dialog shows.
inline constexpr int CANCEL = 92;
inline constexpr int REPLAY = 52;
inline constexpr int WIN_NEW_GAME = 22;
inline constexpr int RESET = 79;

// The settings page.
inline constexpr int SETTING_HINTS = 10;
inline constexpr int SETTING_MUSIC = 11;
inline constexpr int SETTING_LEFT_HAND = 13;
inline constexpr int SETTING_ORIENTATION = 14;
inline constexpr int ORIENTATION_AUTO = 15;
inline constexpr int ORIENTATION_LANDSCAPE = 16;
inline constexpr int ORIENTATION_PORTRAIT = 17;
inline constexpr int SETTING_STATISTICS = 18;
inline constexpr int SETTING_AUTO_COLLECT = 19;
inline constexpr int SETTING_ERROR_TIPS = 138;
inline constexpr int SETTING_SOLVER = 196;

// The statistics page and its reset.
inline constexpr int STATS_TITLE = 70;
inline constexpr int STATS_GAMES = 71;
inline constexpr int STATS_WINS = 72;
inline constexpr int STATS_STREAK = 73;
inline constexpr int STATS_RATE = 74;
inline constexpr int STATS_BEST_STEP = 75;
inline constexpr int STATS_BEST_TIME = 76;
inline constexpr int STATS_BEST_SCORE = 77;
inline constexpr int STATS_TOTAL_SCORE = 78;
inline constexpr int STATS_OK = 80;
inline constexpr int STATS_BEST_STREAK = 82;
inline constexpr int RESET_QUESTION = 81;

// The style page.
inline constexpr int STYLE_FACES = 40;
inline constexpr int STYLE_BACKS = 41;
inline constexpr int STYLE_BACKGROUNDS = 42;
inline constexpr int STYLE_LOCKED = 43;
inline constexpr int REMOVE_QUESTION = 100;
inline constexpr int REMOVE_DELETE = 101;
inline constexpr int UNLOCK_NEWS = 60;
inline constexpr int UNLOCK_LATER = 61;
inline constexpr int UNLOCK_OPEN = 62;

// The win, solved, prop, exit and new-game dialogs.
inline constexpr int WIN_TODAY_BEST = 20;
inline constexpr int WIN_RECORD = 21;
inline constexpr int SOLVED_TITLE = 200;
inline constexpr int SOLVED_NOT_COUNTED = 201;
inline constexpr int PROP_ASK = 30;
inline constexpr int PROP_CANCEL = 31;
inline constexpr int PROP_USE = 32;
inline constexpr int PROP_NONE_LEFT = 114;
inline constexpr int EXIT_QUESTION = 90;
inline constexpr int EXIT_QUIT = 91;
inline constexpr int EXIT_NO_QUIT = 320;
inline constexpr int KEEP_PLAYING = 321;
inline constexpr int OPTION_NEW_DEAL = 131;
inline constexpr int OPTION_CHOOSE_DEAL = 235;
inline constexpr int OPTION_SOLVE = 236;

// The deal-number entry.
inline constexpr int DEAL_DIALOG_TITLE = 197;
inline constexpr int DEAL_DIALOG_PLAY = 198;
inline constexpr int DEAL_RANGE = 199;
inline constexpr int DEAL_EMPTY = 231;
inline constexpr int DEAL_ZERO = 232;
inline constexpr int DEAL_TOO_LARGE = 233;
inline constexpr int DEAL_NOT_DIGITS = 234;

}  // namespace textid

// The language table's text of an id in the device's language, and the
// text in the form that counts `count` ("1 more game", "5 more games").
std::string languageText(int id);
std::string countedText(int id, long long count);
