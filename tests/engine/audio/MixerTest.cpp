/*
 * Checks the mixer by the samples it gives out. The tests start voices or music, pull interleaved
 * stereo floats through mixed(), and compare them with values worked out by hand from small
 * generated sounds: steady() for levels, ramp() for read positions, CountingMusic for streamed
 * tunes. Time passes for a mixer only as frames are pulled, so the state queries after a mixed()
 * call depend on how many frames it asked for.
 */
#include "engine/audio/Mixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using engine::Mixer;
using engine::MusicSource;
using engine::Pcm;

namespace {

// `frames` frames of one value (a mono sound), or of two (stereo).
std::shared_ptr<const Pcm> steady(size_t frames, int16_t left, int16_t right = 0, int channels = 1) {
  // With one channel `right` is ignored, so the gain table can pass -2000 for its mono rows too.
  // With two, a frame is a pair: steady(64, 1000, -2000, 2) holds 128 samples.
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = channels;
  for (size_t f = 0; f < frames; ++f) {
    pcm->samples.push_back(left);
    if (channels == 2) pcm->samples.push_back(right);
  }
  return pcm;
}

// 0, 1, 2, ... in one channel: where a voice reads shows in what it gives.
std::shared_ptr<const Pcm> ramp(size_t frames) {
  // Channels stay at Pcm's default, which the tests read as mono. The cast holds its value up to
  // 32767, far above the lengths used here.
  auto pcm = std::make_shared<Pcm>();
  for (size_t f = 0; f < frames; ++f) pcm->samples.push_back(static_cast<int16_t>(f));
  return pcm;
}

// Frame f lies at out[2 * f] (left) and out[2 * f + 1] (right). The 99 in the buffer makes a frame
// that mix() left untouched, or merely added to, fail instead of passing for silence.
std::vector<float> mixed(Mixer& mixer, size_t frames) {
  std::vector<float> out(frames * 2, 99.0f);  // mix() overwrites
  mixer.mix(out.data(), frames);
  return out;
}

// One step of a 16-bit sample on the float scale: a sample of 1000 comes out as 1000 / 32768,
// about 0.0305.
constexpr float kUnit = 1.0f / 32768.0f;

// A tune of `frames` frames, each frame's samples its number.
class CountingMusic : public MusicSource {
 public:
  explicit CountingMusic(size_t frames) : frames_(frames) {}
  // A short count marks the end of the tune. With 6 frames, two reads of 4 return 4 and 2, and
  // further reads return 0 until rewind().
  size_t read(float* out, size_t frames) override {
    size_t n = 0;
    for (; n < frames && next_ < frames_; ++n, ++next_)
      out[n * 2] = out[n * 2 + 1] = static_cast<float>(next_) * 0.001f;
    return n;
  }
  bool rewind() override {
    next_ = 0;
    ++rewinds;
    return true;
  }
  int rewinds = 0;

 private:
  size_t frames_;
  size_t next_ = 0;
};

TEST(MixerTest, GainPanAndTheEffectsVolumeScaleEachSide) {
  const struct {
    float gain, pan, volume, left, right;
    int channels;
  } cases[] = {
      {1.0f, 0.0f, 1.0f, 1000, 1000, 1},                                    // a mono sound in both ears
      {0.5f, 0.0f, 1.0f, 500, 500, 1},    {1.0f, -1.0f, 1.0f, 1000, 0, 1},  // hard left
      {1.0f, 0.5f, 1.0f, 500, 1000, 1},                                     // towards the right: the left fades
      {1.0f, 0.0f, 0.25f, 250, 250, 1},   {2.0f, -3.0f, 1.0f, 1000, 0, 1},  // out of range: clamped
      {1.0f, 0.0f, 1.0f, 1000, -2000, 2},                                   // stereo keeps its sides
      {0.5f, -1.0f, 1.0f, 500, 0, 2},
  };
  // Pan fades the far side and leaves the near one alone: pan 0.5 gives left 1000 * (1 - 0.5) =
  // 500 and right 1000. Gain 2 and pan -3 act as 1 and -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " pan " << c.pan << " volume " << c.volume << " channels "
                                    << c.channels);
    Mixer mixer(4);
    mixer.setEffectsVolume(c.volume);
    ASSERT_NE(mixer.play(steady(64, 1000, -2000, c.channels), false, 1.0f, c.gain, c.pan), 0u);
    const std::vector<float> out = mixed(mixer, 16);
    for (size_t f = 0; f < 16; ++f) {
      EXPECT_FLOAT_EQ(out[f * 2], c.left * kUnit);
      EXPECT_FLOAT_EQ(out[f * 2 + 1], c.right * kUnit);
    }
  }
}

TEST(MixerTest, PitchChangesSpeedAndAnUnloopedVoiceEndsAndFreesItsPlace) {
  Mixer mixer(1);
  // At pitch 2 the voice reads samples 0, 2, 4 ... 98, so 100 frames last for 50 output frames and
  // the last 10 of the 60 are silent.
  const unsigned id = mixer.play(ramp(100), false, 2.0f, 1.0f, 0.0f);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(mixer.play(ramp(10), false, 1.0f, 1.0f, 0.0f), 0u) << "the only voice is busy";
  const std::vector<float> out = mixed(mixer, 60);
  for (size_t f = 0; f < 50; ++f) EXPECT_FLOAT_EQ(out[f * 2], static_cast<float>(2 * f) * kUnit) << f;
  for (size_t f = 50; f < 60; ++f) EXPECT_FLOAT_EQ(out[f * 2], 0.0f) << "over after half its frames: " << f;
  EXPECT_FALSE(mixer.isPlaying(id));
  // No stop() was needed: running out during mix() gave the place back.
  EXPECT_NE(mixer.play(ramp(10), false, 1.0f, 1.0f, 0.0f), 0u) << "its voice is free again";

  // Half speed reads between frames.
  Mixer slow(1);
  slow.play(ramp(100), false, 0.5f, 1.0f, 0.0f);
  const std::vector<float> half = mixed(slow, 4);
  // Index 2 is the left side of frame 1, read at position 0.5, halfway between samples 0 and 1.
  // Index 6 is frame 3, at position 1.5.
  EXPECT_FLOAT_EQ(half[2], 0.5f * kUnit);
  EXPECT_FLOAT_EQ(half[6], 1.5f * kUnit);
}

TEST(MixerTest, ALoopedVoiceWrapsUntilStopped) {
  Mixer mixer(2);
  const unsigned looped = mixer.play(ramp(10), true, 1.0f, 1.0f, 0.0f);
  const unsigned once = mixer.play(steady(5, 100), false, 1.0f, 1.0f, 0.0f);
  const std::vector<float> out = mixed(mixer, 25);
  for (size_t f = 0; f < 25; ++f) {
    // Both voices add up while the short one lasts: frame 3 gives 3 + 100, frame 12 is back at
    // sample 2 of the loop and alone.
    const float expected = static_cast<float>(f % 10) + (f < 5 ? 100.0f : 0.0f);
    EXPECT_FLOAT_EQ(out[f * 2], expected * kUnit) << f;
  }
  EXPECT_TRUE(mixer.isPlaying(looped));
  EXPECT_FALSE(mixer.isPlaying(once));
  mixer.stop(looped);
  EXPECT_FALSE(mixer.isPlaying(looped));
  EXPECT_FLOAT_EQ(mixed(mixer, 1)[0], 0.0f);
}

TEST(MixerTest, StoppingBySoundStopsOnlyThatSound) {
  Mixer mixer(3);
  const auto a = steady(100, 10), b = steady(100, 20);
  const unsigned a1 = mixer.play(a, true, 1.0f, 1.0f, 0.0f);
  // Two voices share one Pcm at different pitches, so stopUsing() has to go through the voices and
  // not stop at the first match.
  const unsigned a2 = mixer.play(a, true, 1.5f, 1.0f, 0.0f);
  const unsigned b1 = mixer.play(b, true, 1.0f, 1.0f, 0.0f);
  mixer.stopUsing(a.get());
  EXPECT_FALSE(mixer.isPlaying(a1));
  EXPECT_FALSE(mixer.isPlaying(a2));
  EXPECT_TRUE(mixer.isPlaying(b1));
  EXPECT_FLOAT_EQ(mixed(mixer, 1)[0], 20 * kUnit);
  mixer.stopAll();
  EXPECT_FALSE(mixer.isPlaying(b1));
}

TEST(MixerTest, TheSumIsClippedToFullScale) {
  Mixer mixer(3);
  // The left sides add up to 90000, about 2.75 on the float scale, and the right sides to the same
  // below zero.
  for (int i = 0; i < 3; ++i) mixer.play(steady(10, 30000, -30000, 2), false, 1.0f, 1.0f, 0.0f);
  const std::vector<float> out = mixed(mixer, 2);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], -1.0f);
}

TEST(MixerTest, MusicPlaysAtItsVolumePausesAndEndsOrLoops) {
  Mixer mixer(1);
  auto tune = std::make_unique<CountingMusic>(6);
  // The mixer owns the tune after setMusic(). This plain pointer serves to read the rewind count
  // while the mixer still holds it.
  CountingMusic* source = tune.get();
  mixer.setMusic(std::move(tune));
  EXPECT_FALSE(mixer.isMusicActive()) << "set is not started";
  EXPECT_FLOAT_EQ(mixed(mixer, 1)[0], 0.0f);

  mixer.playMusic(false);
  mixer.setMusicVolume(0.5f);
  std::vector<float> out = mixed(mixer, 4);
  // Index 6 is the left side of frame 3, so the value is 3 * 0.001 at half volume.
  EXPECT_FLOAT_EQ(out[6], 3 * 0.001f * 0.5f);
  mixer.pauseMusic(true);
  // The pause must not read from the tune either, or frames 4 and 5 would be lost to the check
  // after resuming.
  EXPECT_FLOAT_EQ(mixed(mixer, 4)[0], 0.0f) << "paused: silent";
  EXPECT_TRUE(mixer.isMusicActive());
  mixer.pauseMusic(false);
  out = mixed(mixer, 4);
  EXPECT_FLOAT_EQ(out[2], 5 * 0.001f * 0.5f) << "goes on where it paused";
  EXPECT_FLOAT_EQ(out[4], 0.0f) << "and ends";
  EXPECT_FALSE(mixer.isMusicActive());

  mixer.setMusicVolume(1.0f);
  mixer.playMusic(true);
  out = mixed(mixer, 14);
  for (size_t f = 0; f < 14; ++f) EXPECT_FLOAT_EQ(out[f * 2], static_cast<float>(f % 6) * 0.001f) << f;
  EXPECT_TRUE(mixer.isMusicActive());
  // Two wraps, after 6 and 12 frames, and one rewind to start again after the first run had used
  // the tune up. A further rewind at the first playMusic() is allowed.
  EXPECT_GE(source->rewinds, 3);
  mixer.stopMusic();
  EXPECT_FALSE(mixer.isMusicActive());
}

TEST(MixerTest, LoopedMusicWithNothingInItEndsInsteadOfSpinning) {
  Mixer mixer(1);
  // rewind() succeeds here but read() still gives 0 frames, so a mix() that rewound until its
  // buffer was full would not return.
  mixer.setMusic(std::make_unique<CountingMusic>(0));
  mixer.playMusic(true);
  EXPECT_FLOAT_EQ(mixed(mixer, 8)[0], 0.0f);
  EXPECT_FALSE(mixer.isMusicActive());
}

}  // namespace
