#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioPlayer.h"

struct Mix_Chunk;
struct SDL_RWops;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// Music and effects through SDL2_mixer. When no sound device opens (a
// machine without one, CI), the player logs one line and runs silently: every
// call still keeps its state (what is playing, the volumes), nothing sounds.
//
// SDL2_mixer cannot change pitch, so an effect played at pitch p uses a copy
// of its samples resampled by 1/p (shorter and higher for p > 1), made once
// per (effect, pitch) and kept with the effect.
class SdlAudioPlayer : public AudioPlayer {
 public:
  // Opens the default device (or none when `openDevice` is false).
  explicit SdlAudioPlayer(bool openDevice = true);
  ~SdlAudioPlayer() override;
  SdlAudioPlayer(const SdlAudioPlayer&) = delete;
  SdlAudioPlayer& operator=(const SdlAudioPlayer&) = delete;

  bool hasDevice() const { return open_; }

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
  struct Effect {
    Mix_Chunk* chunk = nullptr;
    // Resampled copies keyed by pitch in hundredths.
    std::map<int, Mix_Chunk*> pitched;
  };
  struct Music {
    std::vector<uint8_t> data;  // the decoder streams from it
    SDL_RWops* stream = nullptr;
    Mix_Music* music = nullptr;
  };
  struct Channel {
    unsigned id = 0;
    Mix_Chunk* chunk = nullptr;
    float gain = 1.0f;
  };

  Effect* loadEffect(const std::string& path);
  bool loadMusic(const std::string& path);
  void freeMusic();
  Mix_Chunk* pitchedChunk(Effect& e, float pitch);
  void haltChunk(const Mix_Chunk* chunk);
  int channelOf(unsigned id) const;

  bool open_ = false;
  int deviceRate_ = 0;
  uint16_t deviceFormat_ = 0;
  int deviceChannels_ = 0;

  std::string musicPath_;
  std::unique_ptr<Music> music_;
  // The state the game sees, kept in silence too.
  bool musicPlaying_ = false;
  bool musicPaused_ = false;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;

  std::unordered_map<std::string, Effect> effects_;
  std::vector<Channel> channels_;
  unsigned nextEffectId_ = 1;
};

}  // namespace engine
