#pragma once

#include "engine/audio/AudioPlayer.h"

namespace engine {

// The game's way to the sound device: the player of the backend the scene
// manager runs on, or a silent one before any backend is set (and after it
// is gone), so game code never needs a null check.
class AudioEngine {
 public:
  static AudioPlayer& getInstance();
  // The scene manager sets this with its backend; null restores silence.
  // The player is not owned.
  static void setPlayer(AudioPlayer* player);
  static bool hasPlayer();
};

// Shorthand for AudioEngine::getInstance().
inline AudioPlayer& audio() { return AudioEngine::getInstance(); }

}  // namespace engine
