#include "engine/audio/SilentAudioPlayer.h"

#include <algorithm>

namespace engine {

void SilentAudioPlayer::preloadBackgroundMusic(const std::string&) {}

void SilentAudioPlayer::playBackgroundMusic(const std::string& path, bool loop) {
  musicPath_ = path;
  musicLoop_ = loop;
  musicPaused_ = false;
}

void SilentAudioPlayer::pauseBackgroundMusic() {
  if (!musicPath_.empty()) musicPaused_ = true;
}

void SilentAudioPlayer::resumeBackgroundMusic() { musicPaused_ = false; }

void SilentAudioPlayer::stopBackgroundMusic() {
  musicPath_.clear();
  musicLoop_ = false;
  musicPaused_ = false;
}

bool SilentAudioPlayer::isBackgroundMusicPlaying() const { return !musicPath_.empty() && !musicPaused_; }

// Clamped before storing, so setting 1.5 reads back as 1.
void SilentAudioPlayer::setBackgroundMusicVolume(float volume) { musicVolume_ = std::clamp(volume, 0.0f, 1.0f); }

void SilentAudioPlayer::preloadEffect(const std::string&) {}

unsigned SilentAudioPlayer::playEffect(const std::string&, bool loop, float, float, float) {
  // Callers keep ids to stop looping effects; a silent player still hands
  // out distinct ones so that bookkeeping stays consistent.
  const unsigned id = nextEffectId_++;
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  // One-shot effects end by themselves; only loops stay until stopped.
  if (loop) activeEffects_.insert(id);
  return id;
}

void SilentAudioPlayer::stopEffect(unsigned id) { activeEffects_.erase(id); }

void SilentAudioPlayer::stopAllEffects() { activeEffects_.clear(); }

void SilentAudioPlayer::unloadEffect(const std::string&) {}

void SilentAudioPlayer::setEffectsVolume(float volume) { effectsVolume_ = std::clamp(volume, 0.0f, 1.0f); }

}  // namespace engine
