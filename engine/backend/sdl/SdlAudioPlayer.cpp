/*
 * Feeds decoded music and effects to one Mixer, which the SDL device's thread drains through
 * fill() while the game's calls change it under a Locked guard. The player is in one of three
 * states: no device was found at construction (open_ is false), the device rests (open_ is true,
 * device_ is 0), or it runs. A call that starts a sound loads it first, then wakes the device and
 * moves restAt_ on, and only then locks the mixer. update() closes the device once restAt_ has
 * passed and the mixer is silent, so the device rests only if update() keeps being called.
 */
#include "engine/backend/sdl/SdlAudioPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/backend/sdl/SoundFile.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

constexpr int kVoices = 32;
constexpr int kRate = 44100;
// A device block of 2048 frames (46 ms) halves the idle cost of 1024-frame
// blocks (the wake-up and the decoder's set-up per block dominate) and keeps
// an effect's delay short.
constexpr Uint16 kBlockFrames = 2048;

}  // namespace

// Copies the device id, so the unlock reaches the device that was locked. A guard must end before
// the device is closed: closing waits for a thread that may itself be waiting for this lock.
class SdlAudioPlayer::Locked {
 public:
  // A resting device has no thread to keep out.
  explicit Locked(const SdlAudioPlayer& player) : device_(player.device_) {
    if (device_ != 0) SDL_LockAudioDevice(device_);
  }
  ~Locked() {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

SdlAudioPlayer::SdlAudioPlayer(bool openDevice, Clock clock) : clock_(std::move(clock)), mixer_(kVoices) {
  if (!clock_) {
    clock_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  }
  if (!openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning("SdlAudioPlayer: no audio subsystem (%s); running silently", SDL_GetError());
    return;
  }
  // The parameter hides the method of the same name, hence this->.
  if (!this->openDevice()) {
    logWarning("SdlAudioPlayer: no sound device opens (%s); running silently", SDL_GetError());
    // Given back here because the destructor returns early while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  open_ = true;
  rate_ = kRate;
  keepAwakeFor(REST_SECONDS);
}

bool SdlAudioPlayer::openDevice() {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = &SdlAudioPlayer::fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  // SDL opens a device paused; fill() is called only from here on.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

// open_ stands for the hold on the audio subsystem, which lasts through every rest, so it is
// released even when device_ is 0.
SdlAudioPlayer::~SdlAudioPlayer() {
  if (!open_) return;
  // Closing waits for the device's thread: the mixer is ours alone after.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Callers load their sound first, so a missing file never opens a resting device.
bool SdlAudioPlayer::wake() {
  if (!open_) return false;
  if (device_ != 0) return true;
  if (!openDevice()) {
    // Gone since (unplugged, taken): said once, tried again at each sound.
    if (!wakeFailed_) logWarning("SdlAudioPlayer: the sound device does not open again (%s)", SDL_GetError());
    wakeFailed_ = true;
    return false;
  }
  wakeFailed_ = false;
  return true;
}

// The later deadline wins, so a short sound cannot cut a long one's time. With restAt_ at 20 and
// the clock at 12, a request for 4 seconds gives 16 and restAt_ stays 20.
void SdlAudioPlayer::keepAwakeFor(double seconds) { restAt_ = std::max(restAt_, clock_() + seconds); }

void SdlAudioPlayer::update() {
  if (device_ == 0 || clock_() < restAt_) return;
  bool silent = false;
  {
    Locked lock(*this);
    silent = mixer_.isSilent();
  }
  if (!silent) {
    // Music, a looping effect, or an effect slowed down: looked at again later.
    restAt_ = clock_() + REST_SECONDS;
    return;
  }
  // Closing waits for the device's thread; the mixer keeps every state.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// A resting device needs no update, hence infinity; a deadline already passed gives 0, not a
// negative wait.
double SdlAudioPlayer::secondsUntilUpdate() const {
  if (device_ == 0) return std::numeric_limits<double>::infinity();
  return std::max(0.0, restAt_ - clock_());
}

// Runs on the device's thread, with SDL holding the device lock around the call. A stereo float
// frame is 8 bytes, so a block of 16384 bytes asks the mixer for 2048 frames.
void SdlAudioPlayer::fill(void* self, uint8_t* stream, int bytes) {
  auto* player = static_cast<SdlAudioPlayer*>(self);
  player->mixer_.mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

bool SdlAudioPlayer::loadMusic(const std::string& path) {
  // With a device the path alone is not enough: the mixer must still hold music, or the file is
  // opened again.
  if (musicPath_ == path && (!open_ || mixer_.hasMusic())) return true;
  const std::string file = FileUtils::getInstance().fullPathForFilename(path);
  if (file.empty() || !FileUtils::getInstance().isFileExist(file)) {
    logWarning("SdlAudioPlayer: music %s not found", path.c_str());
    return false;
  }
  if (!open_) {
    musicPath_ = path;
    return true;
  }
  std::string error;
  // Opened before the lock is taken, so the device's thread does not wait for the disk. A failure
  // leaves the previous music and musicPath_ as they were.
  std::unique_ptr<MusicSource> source = openMusicFile(file, rate_, error);
  if (!source) {
    logWarning("SdlAudioPlayer: music %s does not decode: %s", path.c_str(), error.c_str());
    return false;
  }
  {
    Locked lock(*this);
    mixer_.setMusic(std::move(source));
  }
  musicPath_ = path;
  return true;
}

void SdlAudioPlayer::preloadBackgroundMusic(const std::string& path) { loadMusic(path); }

void SdlAudioPlayer::playBackgroundMusic(const std::string& path, bool loop) {
  if (!loadMusic(path)) return;
  // Set before wake(), so the game sees the music as playing even when the device does not open.
  musicPlaying_ = true;
  musicPaused_ = false;
  if (!wake()) return;
  keepAwakeFor(REST_SECONDS);
  Locked lock(*this);
  mixer_.setMusicVolume(musicVolume_);
  mixer_.playMusic(loop);
}

// Does not wake a resting device: the mixer can be changed without one, and the guard then locks
// nothing.
void SdlAudioPlayer::pauseBackgroundMusic() {
  if (!musicPlaying_) return;
  musicPaused_ = true;
  if (!open_) return;
  Locked lock(*this);
  mixer_.pauseMusic(true);
}

void SdlAudioPlayer::resumeBackgroundMusic() {
  if (!musicPlaying_) return;
  musicPaused_ = false;
  if (!wake()) return;
  keepAwakeFor(REST_SECONDS);
  Locked lock(*this);
  mixer_.pauseMusic(false);
}

void SdlAudioPlayer::stopBackgroundMusic() {
  musicPlaying_ = false;
  musicPaused_ = false;
  if (!open_) return;
  Locked lock(*this);
  mixer_.stopMusic();
}

bool SdlAudioPlayer::isBackgroundMusicPlaying() const {
  if (!musicPlaying_ || musicPaused_) return false;
  if (!open_) return true;
  // A tune played once ends by itself.
  Locked lock(*this);
  return mixer_.isMusicActive();
}

void SdlAudioPlayer::setBackgroundMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (!open_) return;
  Locked lock(*this);
  mixer_.setMusicVolume(musicVolume_);
}

float SdlAudioPlayer::getBackgroundMusicVolume() const { return musicVolume_; }

// Only a successful decode is stored, so a missing or broken file is tried, and logged, again at
// the next call.
std::shared_ptr<const Pcm> SdlAudioPlayer::loadEffect(const std::string& path) {
  auto it = effects_.find(path);
  if (it != effects_.end()) return it->second;
  if (!open_) return nullptr;
  auto data = FileUtils::getInstance().getDataFromFile(path);
  if (!data) {
    logWarning("SdlAudioPlayer: effect %s not found", path.c_str());
    return nullptr;
  }
  std::string error;
  std::optional<Pcm> pcm = decodeSound(data->data(), data->size(), rate_, error);
  if (!pcm) {
    logWarning("SdlAudioPlayer: effect %s does not decode: %s", path.c_str(), error.c_str());
    return nullptr;
  }
  return effects_[path] = std::make_shared<const Pcm>(std::move(*pcm));
}

void SdlAudioPlayer::preloadEffect(const std::string& path) { loadEffect(path); }

unsigned SdlAudioPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
  std::shared_ptr<const Pcm> pcm = open_ ? loadEffect(path) : nullptr;
  if (!pcm || !wake()) return 0;
  // Used only to estimate the length. 88200 frames at rate 44100 and pitch 2 last 1 second, so the
  // device stays awake for 4. A loop outlasts this, and update() then finds the mixer not silent
  // and extends the time.
  const double speed = std::clamp(static_cast<double>(pitch), 0.25, 4.0);
  keepAwakeFor(static_cast<double>(pcm->frames()) / rate_ / speed + REST_SECONDS);
  Locked lock(*this);
  return mixer_.play(std::move(pcm), loop, pitch, gain, pan);
}

bool SdlAudioPlayer::isEffectPlaying(unsigned id) const {
  if (!open_) return false;
  Locked lock(*this);
  return mixer_.isPlaying(id);
}

void SdlAudioPlayer::stopEffect(unsigned id) {
  if (!open_) return;
  Locked lock(*this);
  mixer_.stop(id);
}

void SdlAudioPlayer::stopAllEffects() {
  if (!open_) return;
  Locked lock(*this);
  mixer_.stopAll();
}

void SdlAudioPlayer::unloadEffect(const std::string& path) {
  auto it = effects_.find(path);
  if (it == effects_.end()) return;
  if (open_) {
    Locked lock(*this);
    // Voices are matched by the address of their samples, so this has to come before the map entry
    // that supplies it is erased.
    mixer_.stopUsing(it->second.get());
  }
  effects_.erase(it);
}

void SdlAudioPlayer::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (!open_) return;
  Locked lock(*this);
  mixer_.setEffectsVolume(effectsVolume_);
}

float SdlAudioPlayer::getEffectsVolume() const { return effectsVolume_; }

}  // namespace engine
