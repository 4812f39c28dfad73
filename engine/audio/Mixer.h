#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A sound held whole for the mixer: interleaved 16-bit samples, one or two
// channels, at the mixer's rate. Effects stay in their own channel count, so
// a mono effect costs half what the device's stereo would.
struct Pcm {
  int channels = 1;
  std::vector<int16_t> samples;
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Music decoded while it plays.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  // Up to `frames` stereo frames of float samples into `out`; 0 at the end.
  virtual size_t read(float* out, size_t frames) = 0;
  // Back to the start for the next time round; false when it cannot.
  virtual bool rewind() = 0;
};

// Mixes the music and up to `voices` effects into the device's stereo float
// frames. It knows no device and no lock: whoever owns the device calls it
// from the device's thread and guards the other calls with the device's lock.
class Mixer {
 public:
  explicit Mixer(size_t voices);

  // An effect from its start at `pitch` (its speed: 2 sounds an octave higher
  // and lasts half as long). `gain` and `pan` (-1 left .. 1 right) as the
  // effect was asked for; the effects volume applies on top. 0 when every
  // voice is busy: the effect is dropped, as a phone's player drops it.
  unsigned play(std::shared_ptr<const Pcm> pcm, bool loop, float pitch, float gain, float pan);
  bool isPlaying(unsigned id) const;
  void stop(unsigned id);
  void stopAll();
  // Stops every voice playing `pcm`.
  void stopUsing(const Pcm* pcm);
  void setEffectsVolume(float volume) { effectsVolume_ = volume; }

  // The music to play next, not yet playing; null: none.
  void setMusic(std::unique_ptr<MusicSource> source);
  bool hasMusic() const { return music_ != nullptr; }
  // From the start; `loop` plays it again and again.
  void playMusic(bool loop);
  void pauseMusic(bool paused) { musicPaused_ = paused; }
  void stopMusic() { musicActive_ = false; }
  // Started and not over (a paused tune counts); a tune played once is over
  // when its last frame has been mixed.
  bool isMusicActive() const { return musicActive_; }
  // Nothing to hear: no effect under way and no music playing (paused
  // music is silent).
  bool isSilent() const;
  void setMusicVolume(float volume) { musicVolume_ = volume; }

  // The device's turn: `frames` stereo frames into `out`, overwritten.
  void mix(float* out, size_t frames);

 private:
  struct Voice {
    unsigned id = 0;  // 0: free
    std::shared_ptr<const Pcm> pcm;
    double position = 0;  // in the pcm's frames
    double step = 1;
    bool loop = false;
    float gain = 1, left = 1, right = 1;
  };
  void mixVoice(Voice& v, float* out, size_t frames);
  void mixMusic(float* out, size_t frames);

  std::vector<Voice> voices_;
  unsigned nextId_ = 1;
  float effectsVolume_ = 1;
  std::unique_ptr<MusicSource> music_;
  bool musicActive_ = false;
  bool musicPaused_ = false;
  bool musicLoops_ = false;
  float musicVolume_ = 1;
  std::vector<float> musicFrames_;
};

}  // namespace engine
