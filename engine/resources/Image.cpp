/*
 * Turns PNG and JPEG bytes into RGBA8 pixels and RGBA8 pixels back into such bytes. decode()
 * identifies the format, lets SDL_image load a surface and copies it out, through copyRgb24() for
 * 24-bit RGB and through an SDL conversion or plain row copy for the rest. The public encoders and
 * savers all funnel into encode(), which has SDL_image write into a byte vector by way of the sink
 * callbacks. Both directions call initDecoders() first and then hold codecMutex() until they
 * return, so codec work from different threads runs one at a time.
 */
#include "engine/resources/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

// SDL_image and SDL keep some lazily created global and per-thread state
// (error buffers, loaded codec libraries) without promising it is safe under
// concurrent use, and the texture loader decodes while the main thread may
// too; one codec call at a time costs little next to the decoding itself.
std::mutex& codecMutex() {
  static std::mutex m;
  return m;
}

// call_once makes a second thread wait until the first has finished the setup, so this can run
// before codecMutex() is taken. A codec that fails to initialise is only logged here; the caller
// carries on and reports its own failure.
void initDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(wanted) & wanted) != wanted) logWarning("Image: SDL_image init: %s", IMG_GetError());
  });
}

// The length is compared before the bytes, so input shorter than a signature is never read past
// its end and simply yields nullptr. The returned name is also what decode() passes to
// IMG_LoadTyped_RW.
const char* typeOf(const uint8_t* data, size_t size) {
  static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
  if (size >= sizeof png && std::memcmp(data, png, sizeof png) == 0) return "PNG";
  if (size >= sizeof jpeg && std::memcmp(data, jpeg, sizeof jpeg) == 0) return "JPG";
  return nullptr;
}

// An SDL_RWops that appends whatever is written to a byte vector; SDL has
// no growable memory stream of its own.
struct VectorSink {
  std::vector<uint8_t>* out;
  size_t pos = 0;
};

Sint64 sinkSize(SDL_RWops* rw) {
  auto* s = static_cast<VectorSink*>(rw->hidden.unknown.data1);
  return static_cast<Sint64>(s->out->size());
}

// A target before the start is refused and leaves the position as it was. A target past the end is
// accepted without growing the vector; the next write fills the gap with zeros through resize().
Sint64 sinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* s = static_cast<VectorSink*>(rw->hidden.unknown.data1);
  Sint64 base = 0;
  if (whence == RW_SEEK_CUR) base = static_cast<Sint64>(s->pos);
  if (whence == RW_SEEK_END) base = static_cast<Sint64>(s->out->size());
  const Sint64 target = base + offset;
  if (target < 0) return -1;
  s->pos = static_cast<size_t>(target);
  return target;
}

size_t sinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t sinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* s = static_cast<VectorSink*>(rw->hidden.unknown.data1);
  const size_t n = size * count;
  // Grows only when the write runs past the end, so bytes rewritten after a backward seek are
  // replaced in place. With 10 bytes stored and pos 8, writing 5 resizes to 13 and overwrites the
  // last two.
  if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, data, n);
  s->pos += n;
  return count;
}

// Frees just the SDL_RWops. The VectorSink and its vector are locals of encode() and must outlive
// this call, since the encoded bytes are read afterwards.
int sinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

enum class Format { Png, Jpeg };

std::optional<std::vector<uint8_t>> encode(Format format, int width, int height, const std::vector<uint8_t>& rgba,
                                           int quality) {
  // SDL is given a bare pointer and trusts the dimensions, so a buffer of any other size must be
  // turned away before the surface is made.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return std::nullopt;
  }
  initDecoders();
  std::lock_guard codecLock(codecMutex());
  // SDL only reads the pixels here, the const_cast is for its C signature.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return std::nullopt;
  std::vector<uint8_t> out;
  VectorSink sink{&out};
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(surface);
    return std::nullopt;
  }
  rw->size = sinkSize;
  rw->seek = sinkSeek;
  rw->read = sinkRead;
  rw->write = sinkWrite;
  rw->close = sinkClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  // The argument 1 hands rw over to SDL_image, which closes it through sinkClose(); freeing it
  // here as well would be a double free.
  const int rc = format == Format::Png ? IMG_SavePNG_RW(surface, rw, 1) : IMG_SaveJPG_RW(surface, rw, 1, quality);
  SDL_FreeSurface(surface);
  if (rc != 0 || out.empty()) return std::nullopt;
  return out;
}

bool save(Format format, const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
          int quality) {
  auto bytes = encode(format, width, height, rgba, quality);
  if (!bytes) {
    logError("Image: cannot encode %s (%dx%d, %zu bytes of pixels)", path.c_str(), width, height, rgba.size());
    return false;
  }
  // encode() has returned by now and released the codec lock, so a slow disk does not hold up
  // decoding on another thread.
  return FileUtils::getInstance().writeDataToFile(*bytes, path);
}

}  // namespace

// Doubles the reduction while the screen still has no use for the extra pixels and both sides
// divide evenly, so no block is cut off at an edge. For 4096 x 4096, a texelsPerPixel of 4 gives
// 4, while 3 stops at 2 because the next step needs 4. A 4098 x 2048 picture stops at 2 as well,
// since 4098 is not a multiple of 4.
int Image::reductionFor(int w, int h, float texelsPerPixel) {
  if (static_cast<long long>(w) * h < kLargePicture) return 1;
  int r = 1;
  while (r < 4 && texelsPerPixel >= static_cast<float>(r * 2) && w % (r * 2) == 0 && h % (r * 2) == 0) r *= 2;
  return r;
}

namespace {

// Straight from the decoder's rows into RGBA8, averaging r x r blocks when
// reducing. SDL's own conversion of a large JPEG costs more than decoding it.
void copyRgb24(const SDL_Surface* s, int r, Image& out) {
  const auto* base = static_cast<const uint8_t*>(s->pixels);
  const size_t w = static_cast<size_t>(out.width);
  uint8_t* dst = out.pixels.data();
  if (r == 1) {
    for (int y = 0; y < s->h; ++y) {
      // Rows are located by pitch, because SDL may pad them beyond width x 3 bytes.
      const uint8_t* src = base + static_cast<size_t>(s->pitch) * static_cast<size_t>(y);
      for (size_t x = 0; x < w; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
      }
    }
    return;
  }
  // Each output row adds up r source rows in one pass over memory. The largest sum, 16 x 255 =
  // 4080, fits easily.
  const unsigned n = static_cast<unsigned>(r * r);
  std::vector<unsigned> sums(w * 3);
  for (int oy = 0; oy < out.height; ++oy) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int dy = 0; dy < r; ++dy) {
      const uint8_t* src = base + static_cast<size_t>(s->pitch) * static_cast<size_t>(oy * r + dy);
      for (size_t x = 0; x < w; ++x) {
        for (int dx = 0; dx < r; ++dx, src += 3) {
          sums[x * 3] += src[0];
          sums[x * 3 + 1] += src[1];
          sums[x * 3 + 2] += src[2];
        }
      }
    }
    for (size_t x = 0; x < w; ++x, dst += 4) {
      // Adding n / 2 rounds to nearest instead of down: for r = 2, a sum of 43 gives (43 + 2) / 4
      // = 11, where plain division gives 10.
      for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((sums[x * 3 + static_cast<size_t>(c)] + n / 2) / n);
      dst[3] = 255;
    }
  }
}

}  // namespace

std::optional<Image> Image::decode(const uint8_t* data, size_t size, std::string* error, float texelsPerPixel) {
  auto fail = [&](const std::string& why) -> std::optional<Image> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!data || size == 0) return fail("no data");
  const char* type = typeOf(data, size);
  if (!type) return fail("not a PNG or JPEG file");
  // SDL_RWFromConstMem takes the length as an int.
  if (size > static_cast<size_t>(INT32_MAX)) return fail("file too large");
  initDecoders();
  std::lock_guard codecLock(codecMutex());
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, type);
  if (!loaded) return fail(std::string("cannot decode: ") + IMG_GetError());

  Image image;
  if (loaded->format->format == SDL_PIXELFORMAT_RGB24 && loaded->w > 0 && loaded->h > 0 &&
      SDL_LockSurface(loaded) == 0) {
    // No alpha (every JPEG): the only pictures worth reducing.
    const int r = reductionFor(loaded->w, loaded->h, texelsPerPixel);
    image.width = loaded->w / r;
    image.height = loaded->h / r;
    // The original size is recorded only for a reduced picture; otherwise both fields stay 0.
    if (r > 1) {
      image.pictureWidth = loaded->w;
      image.pictureHeight = loaded->h;
    }
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    copyRgb24(loaded, r, image);
    SDL_UnlockSurface(loaded);
    SDL_FreeSurface(loaded);
    return image;
  }

  SDL_Surface* rgba = loaded->format->format == SDL_PIXELFORMAT_RGBA32
                          ? loaded
                          : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  // When no conversion was needed both names point to one surface, which must be freed once, at
  // the end. After a failed conversion rgba is null, so loaded is still freed here before the
  // error return.
  if (rgba != loaded) SDL_FreeSurface(loaded);
  if (!rgba) return fail(std::string("cannot convert: ") + SDL_GetError());

  image.width = rgba->w;
  image.height = rgba->h;
  const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
  image.pixels.resize(rowBytes * static_cast<size_t>(rgba->h));
  if (SDL_LockSurface(rgba) == 0) {
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
      std::memcpy(image.pixels.data() + rowBytes * static_cast<size_t>(y),
                  src + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y), rowBytes);
    }
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  if (image.width <= 0 || image.height <= 0) return fail("empty picture");
  return image;
}

std::optional<std::vector<uint8_t>> Image::encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  return encode(Format::Png, width, height, rgba, 0);
}

std::optional<std::vector<uint8_t>> Image::encodeJpeg(int width, int height, const std::vector<uint8_t>& rgba,
                                                      int quality) {
  return encode(Format::Jpeg, width, height, rgba, quality);
}

bool Image::savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  return save(Format::Png, path, width, height, rgba, 0);
}

bool Image::saveJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, int quality) {
  return save(Format::Jpeg, path, width, height, rgba, quality);
}

// Acts on the calling thread's SDL storage, so it has to run on the thread that is ending.
void Image::releaseThreadState() {
  std::lock_guard codecLock(codecMutex());
  SDL_TLSCleanup();
}

}  // namespace engine
