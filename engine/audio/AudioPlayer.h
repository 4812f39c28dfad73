#pragma once

#include <limits>
#include <string>

namespace engine {

// Background music and sound effects. Paths are asset paths (resolved through
// FileUtils). Implementations: the SDL audio one, a silent one for machines
// without a sound device, and the recording one of the headless backend.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;

  virtual void preloadBackgroundMusic(const std::string& path) = 0;
  virtual void playBackgroundMusic(const std::string& path, bool loop) = 0;
  virtual void pauseBackgroundMusic() = 0;
  virtual void resumeBackgroundMusic() = 0;
  virtual void stopBackgroundMusic() = 0;
  virtual bool isBackgroundMusicPlaying() const = 0;
  virtual void setBackgroundMusicVolume(float volume) = 0;  // 0..1
  virtual float getBackgroundMusicVolume() const = 0;

  virtual void preloadEffect(const std::string& path) = 0;
  // pitch 1 = as recorded; pan -1 left .. 1 right; gain 0..1. Returns an id (0 on failure).
  virtual unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                              float gain = 1.0f) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void stopAllEffects() = 0;
  virtual void unloadEffect(const std::string& path) = 0;
  virtual void setEffectsVolume(float volume) = 0;
  virtual float getEffectsVolume() const = 0;

  // The main loop calls this when it is about to sleep (no frame due): a
  // player that lets its device rest while nothing sounds does it here.
  // secondsUntilUpdate() is how long the loop may sleep before the next
  // call matters to the player (infinity: no need).
  virtual void update() {}
  virtual double secondsUntilUpdate() const { return std::numeric_limits<double>::infinity(); }
};

}  // namespace engine
