/*
 * Reads a picked picture, decodes it through SDL_image, shrinks it if needed and stores it as a
 * JPEG. importPhoto runs the steps in order of cost: file type and byte count, header dimensions,
 * full decode, scaling, encoding, writing. probePictureSize lets it turn down a huge picture
 * before memory is spent on its pixels, and downscaleRgba also flattens transparency. Each import
 * keeps its data in local variables, so the only state shared between calls here is the flag in
 * initPhotoDecoders, which has to run before the first import.
 */
#include "desktop/PhotoImport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"

namespace desktop {
namespace {

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le24(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | static_cast<uint32_t>(p[3]) << 24; }

// Checks the length first, so a tag that would run past the end is a mismatch and not an
// out-of-range read.
bool starts(const std::vector<uint8_t>& b, size_t at, const char* tag) {
  const size_t n = std::strlen(tag);
  return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// Walks the JPEG segments from just after the two-byte start marker until a frame header gives the
// size. Data that ends first, or a segment that does not begin with 0xFF, gives false.
bool probeJpeg(const std::vector<uint8_t>& b, int& w, int& h) {
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return false;
    const uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const uint32_t length = be16(&b[i + 2]);
    // Frame headers use 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
    // (arithmetic coding conditions), which carry no dimensions.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (i + 9 > b.size()) return false;
      // The sample precision byte sits at i + 4, and height comes before width.
      h = static_cast<int>(be16(&b[i + 5]));
      w = static_cast<int>(be16(&b[i + 7]));
      return true;
    }
    if (length < 2) return false;
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 puts
    // the next marker at 20.
    i += 2 + length;
  }
  return false;
}

}  // namespace

// Recognises the format by its leading bytes, not by a file name. Each branch checks for enough
// bytes before it reads fixed offsets. False means only that the size is unknown; importPhoto then
// still tries to decode.
bool probePictureSize(const std::vector<uint8_t>& b, int& width, int& height) {
  static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 24 && std::memcmp(b.data(), png, sizeof png) == 0 && starts(b, 12, "IHDR")) {
    const uint32_t w = be32(&b[16]), h = be32(&b[20]);
    // The fields are unsigned 32-bit, so a value above INT32_MAX would turn negative as an int and
    // slip under the caller's upper limit.
    if (w > INT32_MAX || h > INT32_MAX) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
  }
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return probeJpeg(b, width, height);
  if (b.size() >= 26 && starts(b, 0, "BM")) {
    const auto w = static_cast<int32_t>(le32(&b[18]));
    const auto h = static_cast<int32_t>(le32(&b[22]));
    // BMP stores a negative height for rows running top to bottom, so the sign is dropped below.
    // INT32_MIN has no positive counterpart in an int and is refused first.
    if (w == INT32_MIN || h == INT32_MIN) return false;
    width = w < 0 ? -w : w;
    height = h < 0 ? -h : h;
    return true;
  }
  if (b.size() >= 10 && (starts(b, 0, "GIF87a") || starts(b, 0, "GIF89a"))) {
    width = static_cast<int>(le16(&b[6]));
    height = static_cast<int>(le16(&b[8]));
    return true;
  }
  if (b.size() >= 30 && starts(b, 0, "RIFF") && starts(b, 8, "WEBP")) {
    if (starts(b, 12, "VP8X")) {
      // The extended header stores each dimension minus one in 24 bits, so a stored 1919 means
      // 1920.
      width = static_cast<int>(le24(&b[24]) + 1);
      height = static_cast<int>(le24(&b[27]) + 1);
      return true;
    }
    if (starts(b, 12, "VP8L") && b[20] == 0x2F) {
      // Lossless WebP packs both dimensions, each minus one, into 14-bit fields: width in the low
      // bits, height directly above.
      const uint32_t bits = le32(&b[21]);
      width = static_cast<int>((bits & 0x3FFF) + 1);
      height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
      return true;
    }
    if (starts(b, 12, "VP8 ")) {
      // The top two bits of each field are a scaling hint, so the mask keeps the 14 size bits.
      width = static_cast<int>(le16(&b[26]) & 0x3FFF);
      height = static_cast<int>(le16(&b[28]) & 0x3FFF);
      return true;
    }
  }
  return false;
}

// Every output pixel is the mean of a box of source pixels. All four dimensions must be positive,
// and `pitch` is the source row length in bytes, which may exceed w * 4.
void downscaleRgba(const uint8_t* src, int w, int h, size_t pitch, int ow, int oh, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(ow) * static_cast<size_t>(oh) * 4, 0);
  std::vector<int> x0(static_cast<size_t>(ow) + 1);
  // Box edges along x, with one extra entry for the right end. For w = 5 and ow = 2 they are 0, 2,
  // 5, so the boxes are 2 and 3 pixels wide and no column is skipped or counted twice.
  for (int i = 0; i <= ow; ++i) x0[static_cast<size_t>(i)] = static_cast<int>(static_cast<int64_t>(i) * w / ow);
  std::vector<uint64_t> sums(static_cast<size_t>(ow) * 3);
  for (int oy = 0; oy < oh; ++oy) {
    const int y0 = static_cast<int>(static_cast<int64_t>(oy) * h / oh);
    // At least one row is taken, so the divisor below cannot become zero even if oh exceeds h.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(oy + 1) * h / oh));
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = src + pitch * static_cast<size_t>(y);
      for (int ox = 0; ox < ow; ++ox) {
        const int xa = x0[static_cast<size_t>(ox)];
        const int xb = std::max(xa + 1, x0[static_cast<size_t>(ox) + 1]);
        uint64_t r = 0, g = 0, bl = 0;
        for (int x = xa; x < xb; ++x) {
          const uint8_t* p = row + static_cast<size_t>(x) * 4;
          // Weighting by alpha is what composites over black: a fully transparent pixel adds
          // nothing, whatever colour it holds.
          r += static_cast<uint64_t>(p[0]) * p[3];
          g += static_cast<uint64_t>(p[1]) * p[3];
          bl += static_cast<uint64_t>(p[2]) * p[3];
        }
        uint64_t* s = &sums[static_cast<size_t>(ox) * 3];
        s[0] += r;
        s[1] += g;
        s[2] += bl;
      }
    }
    for (int ox = 0; ox < ow; ++ox) {
      const int xa = x0[static_cast<size_t>(ox)];
      const int xb = std::max(xa + 1, x0[static_cast<size_t>(ox) + 1]);
      // The 255 undoes the alpha weighting, and adding count / 2 rounds to nearest. One white
      // pixel with alpha 128 sums to 32640; (32640 + 127) / 255 gives 128.
      const uint64_t count = static_cast<uint64_t>(xb - xa) * static_cast<uint64_t>(y1 - y0) * 255;
      uint8_t* d = &out[(static_cast<size_t>(oy) * static_cast<size_t>(ow) + static_cast<size_t>(ox)) * 4];
      const uint64_t* s = &sums[static_cast<size_t>(ox) * 3];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] + count / 2) / count);
      d[3] = 255;
    }
  }
}

// The flag is not synchronised. PhotoPicker calls this in its constructor, before it can start an
// import thread.
void initPhotoDecoders() {
  // Loading the optional codec libraries is the one part of SDL_image that is
  // not safe to race; after it, each decode only touches its own state.
  static bool done = false;
  if (done) return;
  done = true;
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP | IMG_INIT_TIF);
}

PhotoImportResult importPhoto(const std::string& source, const std::string& target) {
  PhotoImportResult result;
  auto refuse = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return refuse("cannot read it");
  // Checked before opening, since opening a pipe could block and a folder has no picture bytes.
  if (!S_ISREG(st.st_mode)) return refuse("not a file");
  if (static_cast<uint64_t>(st.st_size) > kMaxPhotoBytes) return refuse("larger than 100 MB");
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  {
    std::ifstream in(source, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      return refuse("cannot read it");
    }
  }
  if (bytes.empty()) return refuse("empty file");
  int w = 0, h = 0;
  // An unrecognised header passes here; the same limit is applied again to the decoded surface.
  if (probePictureSize(bytes, w, h) && (w > kMaxPhotoPixels || h > kMaxPhotoPixels)) {
    return refuse("larger than 20000 pixels on a side (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  }

  // SDL reads straight from `bytes`, so the vector must stay untouched until the load returns. The
  // byte limit keeps the size within an int. The 1 passed to IMG_Load_RW makes it close `rw`, also
  // on failure.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
  if (loaded == nullptr) return refuse(std::string("not a picture that can be decoded: ") + IMG_GetError());
  bytes = {};
  // RGBA32 means the byte order R, G, B, A on any machine, which downscaleRgba relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return refuse(std::string("cannot convert it: ") + SDL_GetError());
  w = rgba->w;
  h = rgba->h;
  if (w <= 0 || h <= 0 || w > kMaxPhotoPixels || h > kMaxPhotoPixels) {
    SDL_FreeSurface(rgba);
    return refuse("larger than 20000 pixels on a side (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  }
  const int longSide = std::max(w, h);
  // The long side becomes kMaxPhotoSide and the other follows: 4000 x 3000 gives 2560 x 1920. A
  // thin 20000 x 5 picture would round down to height 0, so 1 is the floor. Smaller pictures keep
  // their size.
  const int ow = longSide > kMaxPhotoSide ? std::max(1, static_cast<int>(static_cast<int64_t>(w) * kMaxPhotoSide / longSide)) : w;
  const int oh = longSide > kMaxPhotoSide ? std::max(1, static_cast<int>(static_cast<int64_t>(h) * kMaxPhotoSide / longSide)) : h;
  std::vector<uint8_t> pixels;
  SDL_LockSurface(rgba);
  // Runs even at unchanged size, because it also removes row padding and alpha before encoding.
  downscaleRgba(static_cast<const uint8_t*>(rgba->pixels), w, h, static_cast<size_t>(rgba->pitch), ow, oh, pixels);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);

  auto jpeg = engine::Image::encodeJpeg(ow, oh, pixels, kPhotoJpegQuality);
  if (!jpeg) return refuse("cannot encode it as JPEG");
  // The target is first touched here, after every other step has succeeded.
  if (!engine::FileUtils::getInstance().writeDataToFile(*jpeg, target)) return refuse("cannot write " + target);
  result.ok = true;
  result.width = ow;
  result.height = oh;
  return result;
}

}  // namespace desktop
