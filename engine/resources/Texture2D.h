#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Size.h"

namespace engine {

// A decoded picture: straight (not premultiplied) RGBA8 pixels, rows top to
// bottom. The headless core keeps only this; a renderer uploads it lazily and
// keys its GPU copy by id(), which is never reused within a process. Once
// uploaded, a GL renderer drops the pixels (releasePixels): its copy then
// stands for the picture until the texture is freed, which release listeners
// hear about.
class Texture2D : public Ref {
 public:
  static Texture2D* create(int width, int height, std::vector<uint8_t> rgba);
  // A picture of width x height pixels held at a lower resolution (every
  // pixel rectangle still counts in the full picture's pixels).
  static Texture2D* createReduced(int width, int height, int storedWidth, int storedHeight, std::vector<uint8_t> rgba);
  ~Texture2D() override;

  // The picture's size in pixels; texture rectangles are in these.
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  // What getPixels() holds: the full size, or less for a reduced picture.
  int getStoredWide() const { return storedWidth_; }
  int getStoredHigh() const { return storedHeight_; }
  bool isReduced() const { return storedWidth_ != width_ || storedHeight_ != height_; }
  // Content size in design units: one pixel is one unit unless the picture
  // was drawn at a higher density (then contentScale > 1).
  Size getContentSize() const;
  float getContentScale() const { return contentScale_; }
  void setContentScale(float s) { contentScale_ = s; }

  const std::vector<uint8_t>& getPixels() const { return pixels_; }
  bool hasPixels() const { return !pixels_.empty(); }
  // Frees the CPU copy (a renderer holds the picture now); the size stays.
  // Const because renderers see textures through const draw commands.
  void releasePixels() const;
  uint64_t id() const { return id_; }
  // Bumped whenever the pixels change, so a renderer re-uploads.
  uint32_t version() const { return version_; }
  void replacePixels(int width, int height, std::vector<uint8_t> rgba);
  // New stored pixels for the same picture (a reduced picture decoded at
  // another resolution); bumps the version.
  void replaceStoredPixels(int storedWidth, int storedHeight, std::vector<uint8_t> rgba);

  // Cache key (the path it was loaded from), empty for generated textures.
  const std::string& getKey() const { return key_; }
  void setKey(std::string key) { key_ = std::move(key); }

  // Called with the id of every texture freed from now on, on the thread
  // that frees it. Returns a token for removeReleaseListener.
  static int addReleaseListener(std::function<void(uint64_t id)> listener);
  static void removeReleaseListener(int token);

 private:
  Texture2D(int width, int height, int storedWidth, int storedHeight, std::vector<uint8_t> rgba);

  int width_;
  int height_;
  int storedWidth_;
  int storedHeight_;
  float contentScale_ = 1.0f;
  mutable std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint32_t version_ = 1;
  std::string key_;
};

}  // namespace engine
