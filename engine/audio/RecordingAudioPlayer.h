#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/audio/SilentAudioPlayer.h"

namespace engine {

// One sound the game started: an effect, or a background-music track.
struct PlayedSound {
  std::string path;
  bool loop = false;
  float pitch = 1.0f;
  float pan = 0.0f;
  float gain = 1.0f;
  bool music = false;
  bool operator==(const PlayedSound&) const = default;
};

// The headless backend's player: plays nothing, keeps the silent player's
// state and records everything, so tests can assert which sounds a move made
// and what the music is doing.
class RecordingAudioPlayer : public SilentAudioPlayer {
 public:
  // Every call, in order, as one line each ("playEffect sound/click.mp3"),
  // for tests that care about the sequence rather than the sounds.
  const std::vector<std::string>& calls() const { return calls_; }
  // Every effect and music track started, in order.
  const std::vector<PlayedSound>& played() const { return played_; }
  // Effects only.
  std::vector<PlayedSound> effects() const;
  // How many times an effect with this path was started.
  size_t effectCount(const std::string& path) const;
  // Forgets the calls and sounds so far (the music state and volumes stay).
  void clearRecord();

  const std::set<std::string>& preloadedMusic() const { return preloadedMusic_; }
  const std::set<std::string>& preloadedEffects() const { return preloadedEffects_; }

  void preloadBackgroundMusic(const std::string& path) override;
  void playBackgroundMusic(const std::string& path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;
  void setBackgroundMusicVolume(float volume) override;

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void unloadEffect(const std::string& path) override;
  void setEffectsVolume(float volume) override;

 private:
  void record(std::string line);

  std::vector<std::string> calls_;
  std::vector<PlayedSound> played_;
  std::set<std::string> preloadedMusic_;
  std::set<std::string> preloadedEffects_;
};

}  // namespace engine
