/*
 * Logs playback, preload and volume calls as text lines and started sounds as structured entries,
 * while separate fields follow what would be sounding now. The two logs only grow until
 * clearRecord empties them; the music state, volumes, preloaded sets and active loops live on
 * through that. Nothing here ends by itself with time, so a track counts as playing until it is
 * paused or stopped.
 */
#include "engine/audio/RecordingAudioPlayer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace engine {
namespace {

// %g drops trailing zeros, so 1.0 is logged as "1" and 0.5 as "0.5".
std::string formatFloat(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::vector<PlayedSound> RecordingAudioPlayer::effects() const {
  std::vector<PlayedSound> out;
  std::copy_if(played_.begin(), played_.end(), std::back_inserter(out),
               [](const PlayedSound& s) { return !s.music; });
  return out;
}

size_t RecordingAudioPlayer::effectCount(const std::string& path) const {
  return static_cast<size_t>(std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& s) {
    return !s.music && s.path == path;
  }));
}

void RecordingAudioPlayer::clearRecord() {
  calls_.clear();
  played_.clear();
}

void RecordingAudioPlayer::record(std::string line) { calls_.push_back(std::move(line)); }

void RecordingAudioPlayer::preloadBackgroundMusic(const std::string& path) {
  record("preloadBackgroundMusic " + path);
  preloadedMusic_.insert(path);
}

void RecordingAudioPlayer::playBackgroundMusic(const std::string& path, bool loop) {
  record("playBackgroundMusic " + path + (loop ? " loop" : ""));
  // The music volume at this moment is stored as the gain; later volume changes leave the entry as
  // it is.
  played_.push_back(PlayedSound{path, loop, 1.0f, 0.0f, musicVolume_, true});
  musicPath_ = path;
  musicLoop_ = loop;
  musicPaused_ = false;
}

void RecordingAudioPlayer::pauseBackgroundMusic() {
  record("pauseBackgroundMusic");
  // Without a track the call is still logged, but the paused flag stays false.
  if (!musicPath_.empty()) musicPaused_ = true;
}

void RecordingAudioPlayer::resumeBackgroundMusic() {
  record("resumeBackgroundMusic");
  musicPaused_ = false;
}

void RecordingAudioPlayer::stopBackgroundMusic() {
  record("stopBackgroundMusic");
  musicPath_.clear();
  musicLoop_ = false;
  musicPaused_ = false;
}

bool RecordingAudioPlayer::isBackgroundMusicPlaying() const { return !musicPath_.empty() && !musicPaused_; }

void RecordingAudioPlayer::setBackgroundMusicVolume(float volume) {
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
  // Logs the clamped value: asking for 1.5 gives "setBackgroundMusicVolume 1".
  record("setBackgroundMusicVolume " + formatFloat(musicVolume_));
}

void RecordingAudioPlayer::preloadEffect(const std::string& path) {
  record("preloadEffect " + path);
  preloadedEffects_.insert(path);
}

unsigned RecordingAudioPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
  record("playEffect " + path + (loop ? " loop" : ""));
  // Pitch, pan and gain are kept exactly as passed, unclamped and without the effects volume.
  played_.push_back(PlayedSound{path, loop, pitch, pan, gain, false});
  const unsigned id = nextEffectId_++;
  // Wrapping skips 0, which the player interface reserves for failure.
  if (nextEffectId_ == 0) nextEffectId_ = 1;
  // One-shot effects end by themselves; only loops stay until stopped.
  if (loop) activeEffects_.insert(id);
  return id;
}

void RecordingAudioPlayer::stopEffect(unsigned id) {
  record("stopEffect " + std::to_string(id));
  // Erasing an id that is not in the set, such as a one-shot's, changes nothing.
  activeEffects_.erase(id);
}

void RecordingAudioPlayer::stopAllEffects() {
  record("stopAllEffects");
  activeEffects_.clear();
}

void RecordingAudioPlayer::unloadEffect(const std::string& path) {
  record("unloadEffect " + path);
  // Touches the preloaded set only; a loop with this path stays active until stopped.
  preloadedEffects_.erase(path);
}

void RecordingAudioPlayer::setEffectsVolume(float volume) {
  effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
  record("setEffectsVolume " + formatFloat(effectsVolume_));
}

}  // namespace engine
