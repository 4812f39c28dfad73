/*
 * Discards paths and sounds but tracks two music flags, two volumes and an effect id counter,
 * which is enough to answer the player's queries. A started track counts as playing until paused
 * or stopped, looped or not.
 */
#include "engine/audio/SilentAudioPlayer.h"

#include <algorithm>

namespace engine {

void SilentAudioPlayer::preloadBackgroundMusic(const std::string&) {}

void SilentAudioPlayer::playBackgroundMusic(const std::string&, bool) {
  musicPlaying_ = true;
  musicPaused_ = false;
}

// Copies the playing flag, so a pause with no music started leaves the player unpaused.
void SilentAudioPlayer::pauseBackgroundMusic() { musicPaused_ = musicPlaying_; }

void SilentAudioPlayer::resumeBackgroundMusic() { musicPaused_ = false; }

void SilentAudioPlayer::stopBackgroundMusic() {
  musicPlaying_ = false;
  musicPaused_ = false;
}

bool SilentAudioPlayer::isBackgroundMusicPlaying() const { return musicPlaying_ && !musicPaused_; }

// Clamped before storing, so setting 1.5 reads back as 1.
void SilentAudioPlayer::setBackgroundMusicVolume(float volume) { musicVolume_ = std::clamp(volume, 0.0f, 1.0f); }

void SilentAudioPlayer::preloadEffect(const std::string&) {}

unsigned SilentAudioPlayer::playEffect(const std::string&, bool, float, float, float) {
  // Callers keep ids to stop looping effects; a silent player still hands
  // out distinct ones so that bookkeeping stays consistent.
  const unsigned id = nextEffectId_++;
  // Skips 0 on wrapping, as callers take that for failure.
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  return id;
}

void SilentAudioPlayer::stopEffect(unsigned) {}

void SilentAudioPlayer::stopAllEffects() {}

void SilentAudioPlayer::unloadEffect(const std::string&) {}

void SilentAudioPlayer::setEffectsVolume(float volume) { effectsVolume_ = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace engine
