/*
 * Decodes MP3 and WAV bytes to PCM at the caller's rate, either whole or as music that is pulled
 * block by block. Both entry points test the first twelve bytes: a RIFF/WAVE header leads to SDL,
 * everything else to libmpg123, which rejects what it cannot read. decodeSound() returns 16-bit
 * samples in one or two channels. openMusicFile() returns a source whose read() gives interleaved
 * stereo floats, from memory for a WAV and from the open file for an MP3. Failures come back as an
 * empty result with the reason in `error`.
 */
#include "engine/backend/sdl/SoundFile.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

// The tag "RIFF" fills bytes 0-3, a length 4-7 and "WAVE" 8-11, so twelve bytes are the least that
// can match. The size test comes first and keeps both comparisons inside the buffer.
bool isWav(const uint8_t* bytes, size_t size) {
  return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

// Closing comes before deleting because it runs the cleanup callback of a replaced reader, which
// is how the music file gets closed.
struct DecoderDeleter {
  void operator()(mpg123_handle* mh) const {
    mpg123_close(mh);
    mpg123_delete(mh);
  }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

// A decoder that gives only `encoding` at `rate` in `channels`
// (MPG123_MONO | MPG123_STEREO: the file's own count).
Decoder newDecoder(int rate, int channels, int encoding, std::string& error) {
  // Runs once per process and keeps its answer: after a failed start each later call reports the
  // same error.
  static const bool ready = mpg123_init() == MPG123_OK;  // needed by libmpg123 before 1.27
  int code = MPG123_OK;
  Decoder mh(ready ? mpg123_new(nullptr, &code) : nullptr);
  if (!mh) {
    error = ready ? mpg123_plain_strerror(code) : "the MP3 decoder does not start";
    return nullptr;
  }
  long flags = MPG123_QUIET;
  // With stereo as the only accepted output, a mono file is doubled to two channels. When the
  // caller passes both counts the flag stays off and mono remains mono.
  if (channels == MPG123_STEREO) flags |= MPG123_FORCE_STEREO;
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, flags, 0.0);
  // A new handle accepts many formats. Clearing them first leaves the one added next as the only
  // possible output, so the read loops need not check rate or encoding.
  mpg123_format_none(mh.get());
  if (mpg123_format(mh.get(), rate, channels, encoding) != MPG123_OK) {
    error = mpg123_strerror(mh.get());
    return nullptr;
  }
  return mh;
}

std::optional<Pcm> decodeMp3(const uint8_t* bytes, size_t size, int rate, std::string& error) {
  Decoder mh = newDecoder(rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16, error);
  if (!mh) return std::nullopt;
  if (mpg123_open_feed(mh.get()) != MPG123_OK || mpg123_feed(mh.get(), bytes, size) != MPG123_OK) {
    error = mpg123_strerror(mh.get());
    return std::nullopt;
  }
  Pcm pcm;
  // Zero means no stream has been found yet; the decoder's first format report replaces it, and
  // the check after the loop relies on that.
  pcm.channels = 0;
  std::vector<int16_t> block(8192);
  for (;;) {
    size_t done = 0;
    const int code = mpg123_read(mh.get(), block.data(), block.size() * sizeof(int16_t), &done);
    if (code == MPG123_NEW_FORMAT) {
      long r = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh.get(), &r, &channels, &encoding);
      pcm.channels = channels;
    }
    // Appended before the code is examined, since the call that reports the end can still deliver
    // samples. `done` counts bytes: 16384 of them are 8192 samples, or 4096 stereo frames.
    pcm.samples.insert(pcm.samples.end(), block.begin(),
                       block.begin() + static_cast<ptrdiff_t>(done / sizeof(int16_t)));
    // Every byte was fed at once: wanting more is the end.
    if (code == MPG123_NEED_MORE || code == MPG123_DONE) break;
    if (code != MPG123_OK && code != MPG123_NEW_FORMAT) {
      error = mpg123_strerror(mh.get());
      return std::nullopt;
    }
  }
  if (pcm.channels == 0 || pcm.samples.empty()) {
    error = "neither a WAV nor an MP3 sound";
    return std::nullopt;
  }
  pcm.samples.shrink_to_fit();
  return pcm;
}

std::optional<Pcm> decodeWav(const uint8_t* bytes, size_t size, int rate, std::string& error) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  SDL_AudioSpec recorded{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 hands `rw` to SDL, which closes it whether or not loading succeeds.
  if (rw == nullptr || SDL_LoadWAV_RW(rw, 1, &recorded, &buffer, &length) == nullptr) {
    error = SDL_GetError();
    return std::nullopt;
  }
  Pcm pcm;
  pcm.channels = std::min<int>(recorded.channels, 2);
  SDL_AudioCVT cvt{};
  if (SDL_BuildAudioCVT(&cvt, recorded.format, recorded.channels, recorded.freq, AUDIO_S16SYS,
                        static_cast<Uint8>(pcm.channels), rate) < 0) {
    error = SDL_GetError();
    SDL_FreeWAV(buffer);
    return std::nullopt;
  }
  // SDL converts in place, so the buffer must hold the largest intermediate size: 1000 bytes with
  // a len_mult of 4 need 4000.
  std::vector<uint8_t> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(work.data(), buffer, length);
  SDL_FreeWAV(buffer);
  size_t converted = length;
  // When the WAV already has the wanted format nothing is converted, and the length stays that of
  // the loaded data.
  if (cvt.needed != 0) {
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      error = SDL_GetError();
      return std::nullopt;
    }
    converted = static_cast<size_t>(cvt.len_cvt);
  }
  pcm.samples.resize(converted / sizeof(int16_t));
  std::memcpy(pcm.samples.data(), work.data(), pcm.samples.size() * sizeof(int16_t));
  return pcm;
}

// A tune held whole, for WAV music.
class PcmMusic : public MusicSource {
 public:
  explicit PcmMusic(Pcm pcm) : pcm_(std::move(pcm)) {}
  size_t read(float* out, size_t frames) override {
    // next_ never passes the frame count, so the subtraction cannot wrap; at the end it gives 0,
    // and read() keeps returning 0 until rewind().
    const size_t n = std::min(frames, pcm_.frames() - next_);
    const auto channels = static_cast<size_t>(pcm_.channels);
    for (size_t f = 0; f < n; ++f) {
      const int16_t* s = pcm_.samples.data() + (next_ + f) * channels;
      out[f * 2] = static_cast<float>(s[0]) / 32768.0f;
      // Index channels - 1 is the right sample in stereo and the same single sample in mono, which
      // then plays on both sides.
      out[f * 2 + 1] = static_cast<float>(s[channels - 1]) / 32768.0f;
    }
    next_ += n;
    return n;
  }
  bool rewind() override {
    next_ = 0;
    return true;
  }

 private:
  Pcm pcm_;
  size_t next_ = 0;
};

// An MP3 decoded a device block at a time, as stereo float.
class Mp3Music : public MusicSource {
 public:
  explicit Mp3Music(Decoder mh) : mh_(std::move(mh)) {}
  size_t read(float* out, size_t frames) override {
    const size_t bytes = frames * 2 * sizeof(float);
    size_t filled = 0;
    // One call may return less than asked, so it repeats until the block is full: 512 frames are
    // 4096 bytes. A shorter count tells the caller that the stream stopped.
    while (filled < bytes) {
      size_t done = 0;
      const int code = mpg123_read(mh_.get(), reinterpret_cast<unsigned char*>(out) + filled, bytes - filled, &done);
      filled += done;
      if (code != MPG123_OK && code != MPG123_NEW_FORMAT) break;  // the end, or a fault that ends it
    }
    return filled / (2 * sizeof(float));
  }
  bool rewind() override { return mpg123_seek(mh_.get(), 0, SEEK_SET) >= 0; }

 private:
  Decoder mh_;
};

}  // namespace

std::optional<Pcm> decodeSound(const uint8_t* bytes, size_t size, int rate, std::string& error) {
  return isWav(bytes, size) ? decodeWav(bytes, size, rate, error) : decodeMp3(bytes, size, rate, error);
}

std::unique_ptr<MusicSource> openMusicFile(const std::string& path, int rate, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The decoder reads a frame (a few hundred bytes) at a time; through a
  // large buffer that is one system call every few seconds of music.
  std::setvbuf(f, nullptr, _IOFBF, 64 * 1024);
  uint8_t head[12];
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (isWav(head, got)) {
    std::fclose(f);
    const std::optional<std::vector<uint8_t>> bytes = FileUtils::getInstance().getDataFromFile(path);
    if (!bytes) {
      error = "unreadable";
      return nullptr;
    }
    std::optional<Pcm> pcm = decodeWav(bytes->data(), bytes->size(), rate, error);
    if (!pcm) return nullptr;
    return std::make_unique<PcmMusic>(std::move(*pcm));
  }
  // The header test consumed up to twelve bytes that the decoder must see.
  std::rewind(f);
  Decoder mh = newDecoder(rate, MPG123_STEREO, MPG123_ENC_FLOAT_32, error);
  if (!mh) {
    // The decoder has not been given the file yet, so it is closed by hand here.
    std::fclose(f);
    return nullptr;
  }
  mpg123_replace_reader_handle(
      mh.get(),
      [](void* file, void* into, size_t bytes) -> mpg123_ssize_t {
        const size_t n = std::fread(into, 1, bytes, static_cast<FILE*>(file));
        // fread gives 0 both at the end and on failure; the decoder expects 0 for the first and -1
        // for the second.
        return n == 0 && std::ferror(static_cast<FILE*>(file)) ? -1 : static_cast<mpg123_ssize_t>(n);
      },
      [](void* file, off_t offset, int whence) -> off_t {
        FILE* stream = static_cast<FILE*>(file);
        // The decoder expects the new position, as from lseek, whereas fseeko only reports
        // success.
        return fseeko(stream, offset, whence) == 0 ? ftello(stream) : -1;
      },
      [](void* file) { std::fclose(static_cast<FILE*>(file)); });
  long r = 0;
  int channels = 0, encoding = 0;
  // The decoder owns the file once given it (mpg123_close() closes it). The
  // format is known once the first frame has been found: a file that has
  // none is no music.
  if (mpg123_open_handle(mh.get(), f) != MPG123_OK ||
      mpg123_getformat(mh.get(), &r, &channels, &encoding) != MPG123_OK) {
    error = mpg123_strerror(mh.get());
    return nullptr;
  }
  return std::make_unique<Mp3Music>(std::move(mh));
}

}  // namespace engine
