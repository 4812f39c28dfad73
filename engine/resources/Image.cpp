#include "engine/resources/Image.h"

#include <SDL.h>
#include <SDL_image.h>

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

void initDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int wanted = IMG_INIT_PNG | IMG_INIT_JPG;
    if ((IMG_Init(wanted) & wanted) != wanted) logWarning("Image: SDL_image init: %s", IMG_GetError());
  });
}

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
  if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, data, n);
  s->pos += n;
  return count;
}

int sinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

enum class Format { Png, Jpeg };

std::optional<std::vector<uint8_t>> encode(Format format, int width, int height, const std::vector<uint8_t>& rgba,
                                           int quality) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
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
  return FileUtils::getInstance().writeDataToFile(*bytes, path);
}

}  // namespace

std::optional<Image> Image::decode(const uint8_t* data, size_t size, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Image> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!data || size == 0) return fail("no data");
  const char* type = typeOf(data, size);
  if (!type) return fail("not a PNG or JPEG file");
  if (size > static_cast<size_t>(INT32_MAX)) return fail("file too large");
  initDecoders();
  std::lock_guard codecLock(codecMutex());
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return fail(SDL_GetError());
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, type);
  if (!loaded) return fail(std::string("cannot decode: ") + IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(std::string("cannot convert: ") + SDL_GetError());

  Image image;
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

bool Image::saveJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                     int quality) {
  return save(Format::Jpeg, path, width, height, rgba, quality);
}

void Image::releaseThreadState() {
  std::lock_guard codecLock(codecMutex());
  SDL_TLSCleanup();
}

}  // namespace engine
