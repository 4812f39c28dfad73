#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// Turns a picture the player picked into a table background photo: any
// format SDL_image decodes (PNG, JPEG, WebP, BMP, GIF, ...), scaled down to
// at most kMaxSide pixels on its long side, written as JPEG to `target`
// atomically (a temporary file renamed over it). A file over kMaxBytes or
// kMaxPixels on a side, or one that does not decode, is refused and nothing
// is written. Runs on any thread; the decoders must have been initialised
// once on the main thread first (initPhotoDecoders).
struct PhotoImportResult {
  bool ok = false;
  std::string error;  // why it was refused
  int width = 0;      // of the written photo
  int height = 0;
};

inline constexpr uint64_t kMaxPhotoBytes = 100ull * 1024 * 1024;
inline constexpr int kMaxPhotoPixels = 20000;
inline constexpr int kMaxPhotoSide = 2560;
inline constexpr int kPhotoJpegQuality = 90;

void initPhotoDecoders();
PhotoImportResult importPhoto(const std::string& source, const std::string& target);

// Width and height from the file's header, without decoding it (PNG, JPEG,
// WebP, BMP, GIF); false for anything else or a damaged header.
bool probePictureSize(const std::vector<uint8_t>& bytes, int& width, int& height);

// Area-averaged RGBA8 down-scale (alpha composited over black, since JPEG
// has none). `out` gets ow × oh × 4 bytes.
void downscaleRgba(const uint8_t* src, int w, int h, size_t pitch, int ow, int oh, std::vector<uint8_t>& out);

}  // namespace desktop
