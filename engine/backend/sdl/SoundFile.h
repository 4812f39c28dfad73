#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/Mixer.h"

namespace engine {

// The sound files the game ships, MP3 (through libmpg123) and WAV (through
// SDL), told apart by their bytes.

// The whole sound at `rate`, in its own channel count (a third channel and
// more are dropped to stereo). nullopt plus the reason in `error` when the
// bytes are no sound we read.
std::optional<Pcm> decodeSound(const uint8_t* bytes, size_t size, int rate, std::string& error);

// Music read from the file as it plays (a WAV is read whole), as stereo at
// `rate`. Null plus the reason in `error` when it does not open.
std::unique_ptr<MusicSource> openMusicFile(const std::string& path, int rate, std::string& error);

}  // namespace engine
