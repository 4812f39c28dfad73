/*
 * Hands out the player last set through one unowned global pointer, or a shared silent player,
 * built on first use, while that pointer is null.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/SilentAudioPlayer.h"

namespace engine {
namespace {

AudioPlayer* g_player = nullptr;

SilentAudioPlayer& silence() {
  static SilentAudioPlayer player;
  return player;
}

}  // namespace

AudioPlayer& AudioEngine::getInstance() { return g_player ? *g_player : silence(); }

void AudioEngine::setPlayer(AudioPlayer* player) { g_player = player; }

bool AudioEngine::hasPlayer() { return g_player != nullptr; }

}  // namespace engine
