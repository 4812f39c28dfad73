#include "engine/backend/sdl/SdlAudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

constexpr int kChannels = 32;

int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// A chunk SDL_mixer frees itself (allocated = 1 means it SDL_free()s abuf).
Mix_Chunk* newChunk(size_t bytes) {
  auto* c = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  auto* buf = static_cast<Uint8*>(SDL_malloc(bytes > 0 ? bytes : 1));
  if (c == nullptr || buf == nullptr) {
    SDL_free(c);
    SDL_free(buf);
    return nullptr;
  }
  c->allocated = 1;
  c->abuf = buf;
  c->alen = static_cast<Uint32>(bytes);
  c->volume = MIX_MAX_VOLUME;
  return c;
}

template <typename Sample>
void resample(const Sample* in, size_t inFrames, Sample* out, size_t outFrames, int channels, double step) {
  for (size_t f = 0; f < outFrames; ++f) {
    const double pos = static_cast<double>(f) * step;
    const auto i = static_cast<size_t>(pos);
    const double frac = pos - static_cast<double>(i);
    const size_t j = std::min(i + 1, inFrames - 1);
    for (int c = 0; c < channels; ++c) {
      const double a = in[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      const double b = in[j * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      out[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<Sample>(a + (b - a) * frac);
    }
  }
}

}  // namespace

SdlAudioPlayer::SdlAudioPlayer(bool openDevice) {
  if (!openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning("SdlAudioPlayer: no audio subsystem (%s); running silently", SDL_GetError());
    return;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);  // WAV needs no decoder library
  // The music is decoded a device block at a time; 2048 frames (46 ms) halve
  // the idle cost of 1024-frame blocks (the wake-up and decoder set-up per
  // block dominate) and keep an effect's delay short.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    logWarning("SdlAudioPlayer: no sound device opens (%s); running silently", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  Mix_QuerySpec(&deviceRate_, &deviceFormat_, &deviceChannels_);
  Mix_AllocateChannels(kChannels);
  channels_.resize(kChannels);
}

SdlAudioPlayer::~SdlAudioPlayer() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  freeMusic();
  for (auto& [path, e] : effects_) {
    for (auto& [p, c] : e.pitched) {
      if (c != e.chunk) Mix_FreeChunk(c);
    }
    Mix_FreeChunk(e.chunk);
  }
  effects_.clear();
  if (open_) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudioPlayer::loadMusic(const std::string& path) {
  if (music_ && musicPath_ == path) return true;
  auto data = FileUtils::getInstance().getDataFromFile(path);
  if (!data) {
    logWarning("SdlAudioPlayer: music %s not found", path.c_str());
    return false;
  }
  if (!open_) {
    musicPath_ = path;
    return true;
  }
  auto m = std::make_unique<Music>();
  m->data = std::move(*data);
  // We keep the stream ourselves: SDL_mixer 2.6 leaks it when a load fails.
  m->stream = SDL_RWFromConstMem(m->data.data(), static_cast<int>(m->data.size()));
  m->music = m->stream ? Mix_LoadMUS_RW(m->stream, 0) : nullptr;
  if (m->music == nullptr) {
    logWarning("SdlAudioPlayer: music %s does not decode: %s", path.c_str(), Mix_GetError());
    if (m->stream) SDL_RWclose(m->stream);
    return false;
  }
  if (music_) Mix_HaltMusic();
  freeMusic();
  music_ = std::move(m);
  musicPath_ = path;
  return true;
}

void SdlAudioPlayer::freeMusic() {
  if (music_ && music_->music) Mix_FreeMusic(music_->music);
  if (music_ && music_->stream) SDL_RWclose(music_->stream);
  music_.reset();
}

void SdlAudioPlayer::preloadBackgroundMusic(const std::string& path) { loadMusic(path); }

void SdlAudioPlayer::playBackgroundMusic(const std::string& path, bool loop) {
  if (!loadMusic(path)) return;
  musicPlaying_ = true;
  musicPaused_ = false;
  if (!open_) return;
  Mix_VolumeMusic(mixVolume(musicVolume_));
  // Mixer counts plays: -1 forever, 1 once.
  if (Mix_PlayMusic(music_->music, loop ? -1 : 1) != 0) {
    logWarning("SdlAudioPlayer: music %s does not play: %s", path.c_str(), Mix_GetError());
    musicPlaying_ = false;
  }
}

void SdlAudioPlayer::pauseBackgroundMusic() {
  if (!musicPlaying_) return;
  musicPaused_ = true;
  if (open_) Mix_PauseMusic();
}

void SdlAudioPlayer::resumeBackgroundMusic() {
  if (!musicPlaying_) return;
  musicPaused_ = false;
  if (open_) Mix_ResumeMusic();
}

void SdlAudioPlayer::stopBackgroundMusic() {
  musicPlaying_ = false;
  musicPaused_ = false;
  if (open_) Mix_HaltMusic();
}

bool SdlAudioPlayer::isBackgroundMusicPlaying() const {
  if (!musicPlaying_ || musicPaused_) return false;
  // A tune played once ends by itself.
  return open_ ? Mix_PlayingMusic() != 0 : true;
}

void SdlAudioPlayer::setBackgroundMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

float SdlAudioPlayer::getBackgroundMusicVolume() const { return musicVolume_; }

SdlAudioPlayer::Effect* SdlAudioPlayer::loadEffect(const std::string& path) {
  auto it = effects_.find(path);
  if (it != effects_.end()) return &it->second;
  if (!open_) return nullptr;
  auto data = FileUtils::getInstance().getDataFromFile(path);
  if (!data) {
    logWarning("SdlAudioPlayer: effect %s not found", path.c_str());
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
  // Effects are decoded whole, so the bytes may go once this returns.
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (chunk == nullptr) {
    logWarning("SdlAudioPlayer: effect %s does not decode: %s", path.c_str(), Mix_GetError());
    return nullptr;
  }
  Effect& e = effects_[path];
  e.chunk = chunk;
  return &e;
}

void SdlAudioPlayer::preloadEffect(const std::string& path) { loadEffect(path); }

Mix_Chunk* SdlAudioPlayer::pitchedChunk(Effect& e, float pitch) {
  pitch = std::clamp(pitch, 0.25f, 4.0f);
  const int key = static_cast<int>(std::lround(pitch * 100));
  if (key == 100) return e.chunk;
  auto it = e.pitched.find(key);
  if (it != e.pitched.end()) return it->second;

  size_t sampleBytes = 0;
  if (deviceFormat_ == AUDIO_S16SYS) sampleBytes = 2;
  if (deviceFormat_ == AUDIO_F32SYS) sampleBytes = 4;
  const size_t frameBytes = sampleBytes * static_cast<size_t>(deviceChannels_);
  if (frameBytes == 0) {
    logWarning("SdlAudioPlayer: cannot change pitch for device format 0x%x; playing as recorded", deviceFormat_);
    e.pitched[key] = e.chunk;
    return e.chunk;
  }
  const size_t inFrames = e.chunk->alen / frameBytes;
  const double step = key / 100.0;
  const auto outFrames = inFrames == 0 ? 0 : static_cast<size_t>(static_cast<double>(inFrames) / step);
  Mix_Chunk* c = newChunk(outFrames * frameBytes);
  if (c == nullptr) return e.chunk;
  if (outFrames > 0) {
    if (sampleBytes == 2) {
      resample(reinterpret_cast<const int16_t*>(e.chunk->abuf), inFrames, reinterpret_cast<int16_t*>(c->abuf),
               outFrames, deviceChannels_, step);
    } else {
      resample(reinterpret_cast<const float*>(e.chunk->abuf), inFrames, reinterpret_cast<float*>(c->abuf),
               outFrames, deviceChannels_, step);
    }
  }
  e.pitched[key] = c;
  return c;
}

unsigned SdlAudioPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
  if (!open_) return 0;
  Effect* e = loadEffect(path);
  if (e == nullptr) return 0;
  Mix_Chunk* chunk = pitchedChunk(*e, pitch);
  const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0 || ch >= static_cast<int>(channels_.size())) {
    // Every channel busy: the effect is dropped, as a phone would.
    if (ch >= 0) Mix_HaltChannel(ch);
    return 0;
  }
  gain = std::clamp(gain, 0.0f, 1.0f);
  Mix_Volume(ch, mixVolume(gain * effectsVolume_));
  pan = std::clamp(pan, -1.0f, 1.0f);
  const auto left = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f - pan)));
  const auto right = static_cast<Uint8>(std::lround(255.0f * std::min(1.0f, 1.0f + pan)));
  Mix_SetPanning(ch, left, right);
  Channel& c = channels_[static_cast<size_t>(ch)];
  c.id = nextEffectId_++;
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  c.chunk = chunk;
  c.gain = gain;
  return c.id;
}

int SdlAudioPlayer::channelOf(unsigned id) const {
  if (id == 0) return -1;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const Channel& c = channels_[i];
    const int ch = static_cast<int>(i);
    // The channel may since have finished and been reused by another effect.
    if (c.id == id && Mix_Playing(ch) && Mix_GetChunk(ch) == c.chunk) return ch;
  }
  return -1;
}

bool SdlAudioPlayer::isEffectPlaying(unsigned id) const { return open_ && channelOf(id) >= 0; }

void SdlAudioPlayer::stopEffect(unsigned id) {
  if (!open_) return;
  const int ch = channelOf(id);
  if (ch >= 0) Mix_HaltChannel(ch);
}

void SdlAudioPlayer::stopAllEffects() {
  if (open_) Mix_HaltChannel(-1);
}

void SdlAudioPlayer::haltChunk(const Mix_Chunk* chunk) {
  for (size_t i = 0; i < channels_.size(); ++i) {
    const int ch = static_cast<int>(i);
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
    if (channels_[i].chunk == chunk) channels_[i] = {};
  }
}

void SdlAudioPlayer::unloadEffect(const std::string& path) {
  auto it = effects_.find(path);
  if (it == effects_.end()) return;
  Effect& e = it->second;
  // Free nothing the mixer is still reading.
  for (auto& [p, c] : e.pitched) {
    if (c != e.chunk) {
      haltChunk(c);
      Mix_FreeChunk(c);
    }
  }
  haltChunk(e.chunk);
  Mix_FreeChunk(e.chunk);
  effects_.erase(it);
}

void SdlAudioPlayer::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (!open_) return;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const int ch = static_cast<int>(i);
    if (channels_[i].id != 0 && Mix_Playing(ch)) Mix_Volume(ch, mixVolume(channels_[i].gain * effectsVolume_));
  }
}

float SdlAudioPlayer::getEffectsVolume() const { return effectsVolume_; }

}  // namespace engine
