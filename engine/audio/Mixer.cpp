/*
 * Sums the music and the effects under way into one stereo float buffer and clamps the result.
 * play() claims a free voice, and mix() moves each claimed voice along its samples, freeing it
 * when a sound that does not loop runs out. A voice is taken exactly while its id is not 0;
 * resetting it to a default Voice frees it and drops its share of the samples.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

Mixer::Mixer(size_t voices) : voices_(voices) {}

unsigned Mixer::play(std::shared_ptr<const Pcm> pcm, bool loop, float pitch, float gain, float pan) {
  // mixVoice needs at least one frame for its fmod and its indexing.
  if (!pcm || pcm->frames() == 0) return 0;
  auto spare = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id == 0; });
  if (spare == voices_.end()) return 0;
  Voice& v = *spare;
  v.id = nextId_++;
  // 0 marks a free voice, so the counter skips it when it wraps.
  if (nextId_ == 0) nextId_ = 1;
  v.pcm = std::move(pcm);
  v.position = 0;
  v.step = std::clamp(static_cast<double>(pitch), 0.25, 4.0);
  v.loop = loop;
  v.gain = std::clamp(gain, 0.0f, 1.0f);
  pan = std::clamp(pan, -1.0f, 1.0f);
  // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1, and the centre leaves
  // both at 1.
  v.left = std::min(1.0f, 1.0f - pan);
  v.right = std::min(1.0f, 1.0f + pan);
  return v.id;
}

bool Mixer::isPlaying(unsigned id) const {
  return id != 0 && std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void Mixer::stop(unsigned id) {
  if (id == 0) return;
  for (Voice& v : voices_) {
    if (v.id == id) v = {};
  }
}

void Mixer::stopAll() {
  for (Voice& v : voices_) v = {};
}

void Mixer::stopUsing(const Pcm* pcm) {
  for (Voice& v : voices_) {
    if (v.pcm.get() == pcm) v = {};
  }
}

bool Mixer::isSilent() const {
  if (musicActive_ && !musicPaused_ && music_) return false;
  return std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.id != 0; });
}

void Mixer::setMusic(std::unique_ptr<MusicSource> source) {
  music_ = std::move(source);
  musicActive_ = false;
  musicPaused_ = false;
}

void Mixer::playMusic(bool loop) {
  if (!music_) return;
  music_->rewind();
  musicLoops_ = loop;
  musicPaused_ = false;
  musicActive_ = true;
}

void Mixer::mix(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  // A paused tune is not read, so it resumes where it stopped.
  if (musicActive_ && !musicPaused_ && music_) mixMusic(out, frames);
  for (Voice& v : voices_) {
    if (v.id != 0) mixVoice(v, out, frames);
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::mixMusic(float* out, size_t frames) {
  if (musicFrames_.size() < frames * 2) musicFrames_.resize(frames * 2);
  size_t done = 0;
  bool rewound = false;  // a source that is empty from its start ends, once
  while (done < frames) {
    const size_t got = music_->read(musicFrames_.data() + done * 2, frames - done);
    if (got > 0) {
      done += got;
      rewound = false;
      continue;
    }
    // Without the rewound check, a looping source with nothing in it would keep the thread in this
    // loop forever.
    if (!musicLoops_ || rewound || !music_->rewind()) {
      musicActive_ = false;
      break;
    }
    rewound = true;
  }
  for (size_t i = 0; i < done * 2; ++i) out[i] += musicFrames_[i] * musicVolume_;
}

void Mixer::mixVoice(Voice& v, float* out, size_t frames) {
  const Pcm& pcm = *v.pcm;
  const size_t n = pcm.frames();
  const auto channels = static_cast<size_t>(pcm.channels);
  const int16_t* s = pcm.samples.data();
  constexpr float kFull = 1.0f / 32768.0f;
  const float left = v.gain * v.left * effectsVolume_ * kFull;
  const float right = v.gain * v.right * effectsVolume_ * kFull;
  for (size_t f = 0; f < frames; ++f) {
    if (v.position >= static_cast<double>(n)) {
      if (!v.loop) {
        // The reset may free the samples that pcm and s refer to, so nothing may be read after it.
        v = {};
        return;
      }
      // Keeps the overshoot: in a 100-frame loop, position 101.5 becomes 1.5, so the loop stays in
      // time.
      v.position = std::fmod(v.position, static_cast<double>(n));
    }
    // Between two recorded frames at a pitch other than 1; exactly the
    // recorded frame at 1.
    const auto i = static_cast<size_t>(v.position);
    const auto frac = static_cast<float>(v.position - static_cast<double>(i));
    // When looping, the last frame blends into the first; otherwise it is its own neighbour, so no
    // read passes the end.
    const size_t j = i + 1 < n ? i + 1 : (v.loop ? 0 : i);
    const float a0 = s[i * channels], b0 = s[j * channels];
    const float l = a0 + (b0 - a0) * frac;
    float r = l;
    if (channels == 2) {
      const float a1 = s[i * 2 + 1], b1 = s[j * 2 + 1];
      r = a1 + (b1 - a1) * frac;
    }
    out[f * 2] += l * left;
    out[f * 2 + 1] += r * right;
    v.position += v.step;
  }
}

}  // namespace engine
