#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A decoded picture in memory: straight RGBA8, rows top to bottom. Decoding
// and encoding go through SDL2_image and need no video subsystem, so they
// work headless and on the texture cache's loader thread.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  // The picture's own size when `pixels` hold it reduced; 0: width x height.
  int pictureWidth = 0;
  int pictureHeight = 0;

  // Pictures at least this large (pixels) are reduced on decoding when the
  // screen shows them at half their resolution or less.
  static constexpr long long kLargePicture = 2048LL * 2048LL;

  // PNG or JPEG (detected from the bytes). nullopt on anything else; `error`
  // receives the decoder's reason. Does not log: callers name the file.
  // texelsPerPixel: how many of the picture's pixels one screen pixel spans;
  // a large opaque picture is then held at 1/2 or 1/4 of its size (each
  // pixel the mean of the block it stands for), never below what the screen
  // shows.
  static std::optional<Image> decode(const uint8_t* data, size_t size, std::string* error = nullptr,
                                     float texelsPerPixel = 1.0f);
  static std::optional<Image> decode(const std::vector<uint8_t>& data, std::string* error = nullptr,
                                     float texelsPerPixel = 1.0f) {
    return decode(data.data(), data.size(), error, texelsPerPixel);
  }
  // The reduction decode() picks for a w x h opaque picture (1, 2 or 4).
  static int reductionFor(int w, int h, float texelsPerPixel);

  // Encoders for screenshots, asset previews, the host's photo files and test
  // fixtures. `rgba` must hold width × height × 4 bytes; nullopt otherwise.
  static std::optional<std::vector<uint8_t>> encodePng(int width, int height, const std::vector<uint8_t>& rgba);
  // JPEG has no alpha; quality 0–100.
  static std::optional<std::vector<uint8_t>> encodeJpeg(int width, int height, const std::vector<uint8_t>& rgba,
                                                        int quality = 90);

  // Encode and write atomically through FileUtils::writeDataToFile (so the
  // path is absolute or relative to the writable directory). False plus one
  // log line on failure.
  static bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
  static bool saveJpeg(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                       int quality = 90);

  // A thread that decoded or encoded pictures calls this before it ends: the
  // decoder keeps per-thread error state that only SDL's own threads free.
  static void releaseThreadState();
};

}  // namespace engine
