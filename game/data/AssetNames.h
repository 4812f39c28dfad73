#pragma once

#include <string>
#include <vector>

// The names of the assets more than one part of the game asks for, each
// spelled once; the loading scene preloads every sound and sheet named here.
namespace asset {

inline constexpr const char* BUTTON_SOUND = "sound/Button.mp3";
inline constexpr const char* WRONG_SOUND = "sound/Wrong.mp3";
inline constexpr const char* RIGHT_SOUND = "sound/Right.mp3";
inline constexpr const char* WIN_SOUND = "sound/Win.mp3";
inline constexpr const char* START_SOUND = "sound/Start.mp3";
inline constexpr const char* ARRANGE_SOUND = "sound/Arrangement.mp3";
inline constexpr const char* MENU_OPEN_SOUND = "sound/Tip_open.mp3";
inline constexpr const char* MENU_CLOSE_SOUND = "sound/Tip_close.mp3";
inline constexpr const char* LICENSING_SOUND = "sound/Licensing.mp3";
inline constexpr const char* RECYCLING_SOUND = "sound/Recycling.mp3";
inline constexpr const char* COLLECT_SOUND = "sound/Collect.mp3";
inline constexpr const char* BACKGROUND_MUSIC = "sound/background.mp3";
// A collection's sound rises with the combo: 1 to COLLECT_SOUNDS, then
// from 1 again.
inline constexpr int COLLECT_SOUNDS = 10;
inline std::string collectSound(int k) { return "sound/score_collect_" + std::to_string(k) + ".mp3"; }

// Every effect, in the order the loading scene loads them.
inline std::vector<std::string> preloadedSounds() {
  std::vector<std::string> sounds = {ARRANGE_SOUND, LICENSING_SOUND, RECYCLING_SOUND,  RIGHT_SOUND,    WIN_SOUND,
                                     WRONG_SOUND,   BUTTON_SOUND,    MENU_CLOSE_SOUND, MENU_OPEN_SOUND};
  for (int k = 1; k <= COLLECT_SOUNDS; ++k) sounds.push_back(collectSound(k));
  sounds.push_back(COLLECT_SOUND);
  sounds.push_back(START_SOUND);
  return sounds;
}

inline constexpr const char* TABLE_SHEET = "GameScene/game.plist";
inline constexpr const char* CARD_SHEET = "poker/poker.plist";

// The yellow frame: the hints' ghost and free cell, the keyboard's focus
// and the splash's moving highlight.
inline constexpr const char* FRAME_PICTURE = "card_yellow_box.png";
// The splash's background, and the full pages' (settings, themes, statistics).
inline constexpr const char* PAGE_PICTURE = "set_background.jpg";

// Layouts that serve more than one dialog or message.
inline constexpr const char* LOCK_TIPS_LAYOUT = "GameScene/lock_tips.csb";
inline constexpr const char* MOVE_TIPS_LAYOUT = "GameScene/move_tips.csb";
inline constexpr const char* EXIT_LAYOUT = "GameScene/Exit.csb";
inline constexpr const char* RESET_LAYOUT = "GameScene/DialogReset.csb";

}  // namespace asset
