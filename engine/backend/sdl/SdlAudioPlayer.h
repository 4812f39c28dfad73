#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Mixer.h"

namespace engine {

// Music and effects on an SDL audio device, mixed by our own Mixer: MP3
// through libmpg123, WAV through SDL. The music is decoded a device block at
// a time; effects are decoded whole on first use and held in their own
// channel count. When no sound device opens (a machine without one, CI), the
// player logs one line and runs silently: every call still keeps its state
// (what is playing, the volumes), nothing sounds.
//
// While nothing sounds the device rests: REST_SECONDS after the last sound
// it is closed (an SDL2 device that is only paused still wakes its thread
// every block to play silence), and the next sound opens it again.
class SdlAudioPlayer : public AudioPlayer {
 public:
  // Seconds on the clock; a test sets its own.
  using Clock = std::function<double()>;
  // Opens the default device (or none when `openDevice` is false).
  explicit SdlAudioPlayer(bool openDevice = true, Clock clock = nullptr);
  ~SdlAudioPlayer() override;
  SdlAudioPlayer(const SdlAudioPlayer&) = delete;
  SdlAudioPlayer& operator=(const SdlAudioPlayer&) = delete;

  bool hasDevice() const { return open_; }
  // The device is open and its thread running (not resting).
  bool isDeviceAwake() const { return device_ != 0; }
  static constexpr double REST_SECONDS = 3.0;

  void update() override;
  double secondsUntilUpdate() const override;

  void preloadBackgroundMusic(const std::string& path) override;
  void playBackgroundMusic(const std::string& path, bool loop) override;
  void pauseBackgroundMusic() override;
  void resumeBackgroundMusic() override;
  void stopBackgroundMusic() override;
  bool isBackgroundMusicPlaying() const override;
  void setBackgroundMusicVolume(float volume) override;
  float getBackgroundMusicVolume() const override;

  void preloadEffect(const std::string& path) override;
  unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f) override;
  void stopEffect(unsigned id) override;
  void stopAllEffects() override;
  void unloadEffect(const std::string& path) override;
  void setEffectsVolume(float volume) override;
  float getEffectsVolume() const override;

  // Whether the effect started under `id` is still sounding.
  bool isEffectPlaying(unsigned id) const;
  size_t getLoadedEffectCount() const { return effects_.size(); }

 private:
  // Holds the device's lock: the mixer is shared with its thread.
  class Locked;
  static void fill(void* self, uint8_t* stream, int bytes);
  std::shared_ptr<const Pcm> loadEffect(const std::string& path);
  bool loadMusic(const std::string& path);
  bool openDevice();
  // Something is about to sound: the device opens if it rests. False when
  // it cannot, and the sound is not played.
  bool wake();
  // The device may rest once `seconds` from now have passed in silence.
  void keepAwakeFor(double seconds);

  bool open_ = false;    // a device was found: the player sounds
  uint32_t device_ = 0;  // 0 while it rests
  int rate_ = 0;
  Clock clock_;
  double restAt_ = 0;
  bool wakeFailed_ = false;
  Mixer mixer_;

  std::string musicPath_;
  // The state the game sees, kept in silence too.
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;

  std::unordered_map<std::string, std::shared_ptr<const Pcm>> effects_;
};

}  // namespace engine
