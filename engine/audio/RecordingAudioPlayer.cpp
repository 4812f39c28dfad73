/*
 * Each overridden call appends a text line to calls_ and, except for the preloads and
 * unloadEffect, goes on to SilentAudioPlayer, which keeps the music, volume and active-loop state.
 * Starting music or an effect also appends a PlayedSound to played_, which effects() and
 * effectCount() filter by its music flag.
 */
#include "engine/audio/RecordingAudioPlayer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace engine {
namespace {

std::string formatFloat(float v) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 0.5f gives "0.5", 1.0f gives "1".
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

std::vector<PlayedSound> RecordingAudioPlayer::effects() const {
  std::vector<PlayedSound> out;
  std::copy_if(played_.begin(), played_.end(), std::back_inserter(out), [](const PlayedSound& s) { return !s.music; });
  return out;
}

size_t RecordingAudioPlayer::effectCount(const std::string& path) const {
  return static_cast<size_t>(
      std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& s) { return !s.music && s.path == path; }));
}

// The preloaded sets survive this too.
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
  // Music takes no pitch or pan, so neutral values stand in; gain is the music volume at this
  // moment, and later volume changes leave the entry alone.
  played_.push_back(PlayedSound{path, loop, 1.0f, 0.0f, getBackgroundMusicVolume(), true});
  SilentAudioPlayer::playBackgroundMusic(path, loop);
}

void RecordingAudioPlayer::pauseBackgroundMusic() {
  record("pauseBackgroundMusic");
  SilentAudioPlayer::pauseBackgroundMusic();
}

void RecordingAudioPlayer::resumeBackgroundMusic() {
  record("resumeBackgroundMusic");
  SilentAudioPlayer::resumeBackgroundMusic();
}

void RecordingAudioPlayer::stopBackgroundMusic() {
  record("stopBackgroundMusic");
  SilentAudioPlayer::stopBackgroundMusic();
}

void RecordingAudioPlayer::setBackgroundMusicVolume(float volume) {
  // Set before recording, so the line shows the clamped volume: 1.5 is logged as 1.
  SilentAudioPlayer::setBackgroundMusicVolume(volume);
  record("setBackgroundMusicVolume " + formatFloat(getBackgroundMusicVolume()));
}

void RecordingAudioPlayer::preloadEffect(const std::string& path) {
  record("preloadEffect " + path);
  preloadedEffects_.insert(path);
}

unsigned RecordingAudioPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
  record("playEffect " + path + (loop ? " loop" : ""));
  // Gain is stored as passed, without the effects volume; pitch and pan appear only here, not in
  // the call line.
  played_.push_back(PlayedSound{path, loop, pitch, pan, gain, false});
  return SilentAudioPlayer::playEffect(path, loop, pitch, pan, gain);
}

void RecordingAudioPlayer::stopEffect(unsigned id) {
  // Logged even for an id that is not active, where the base call erases nothing.
  record("stopEffect " + std::to_string(id));
  SilentAudioPlayer::stopEffect(id);
}

void RecordingAudioPlayer::stopAllEffects() {
  record("stopAllEffects");
  SilentAudioPlayer::stopAllEffects();
}

void RecordingAudioPlayer::unloadEffect(const std::string& path) {
  record("unloadEffect " + path);
  // Erasing a path that was never preloaded does nothing, and loops already started stay active.
  preloadedEffects_.erase(path);
}

void RecordingAudioPlayer::setEffectsVolume(float volume) {
  // As with music, clamping comes first: -1 is logged as 0.
  SilentAudioPlayer::setEffectsVolume(volume);
  record("setEffectsVolume " + formatFloat(getEffectsVolume()));
}

}  // namespace engine
