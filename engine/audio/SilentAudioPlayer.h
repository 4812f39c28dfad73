#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "engine/audio/AudioPlayer.h"

namespace engine {

// Plays nothing, but keeps the state a caller can query (volumes, which
// track "plays", the looping effects still on), so game logic behaves the
// same with or without a device. The headless backend's player
// (RecordingAudioPlayer) is this one with a record of every call.
class SilentAudioPlayer : public AudioPlayer {
 public:
  void preloadBackgroundMusic(const std::string& path) override;
  void playBackgroundMusic(const std::string& path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;
  // Started, not stopped and not paused.
  bool isBackgroundMusicPlaying() const override;
  void setBackgroundMusicVolume(float volume) override;
  float getBackgroundMusicVolume() const override { return musicVolume_; }

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void unloadEffect(const std::string& path) override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override { return effectsVolume_; }

  // The track last started and not stopped ("" when none).
  const std::string& musicPath() const { return musicPath_; }
  bool isMusicPaused() const { return musicPaused_; }
  bool isMusicLooping() const { return musicLoop_; }
  // Effects started and not stopped (looping ones, mostly).
  size_t activeEffectCount() const { return activeEffects_.size(); }

 private:
  std::string musicPath_;
  bool musicLoop_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  std::set<unsigned> activeEffects_;
  unsigned nextEffectId_ = 1;
};

}  // namespace engine
