#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Size.h"

namespace engine {

// A decoded picture: straight (not premultiplied) RGBA8 pixels, rows top to
// bottom. The headless core keeps only this; a renderer uploads it lazily and
// keys its GPU copy by id(), which is never reused within a process.
class Texture2D : public Ref {
 public:
  static Texture2D* create(int width, int height, std::vector<uint8_t> rgba);

  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  // Content size in design units: one pixel is one unit unless the picture
  // was drawn at a higher density (then contentScale > 1).
  Size getContentSize() const;
  float getContentScale() const { return contentScale_; }
  void setContentScale(float s) { contentScale_ = s; }

  const std::vector<uint8_t>& getPixels() const { return pixels_; }
  uint64_t id() const { return id_; }
  // Bumped whenever the pixels change, so a renderer re-uploads.
  uint32_t version() const { return version_; }
  void replacePixels(int width, int height, std::vector<uint8_t> rgba);

  // Cache key (the path it was loaded from), empty for generated textures.
  const std::string& getKey() const { return key_; }
  void setKey(std::string key) { key_ = std::move(key); }

 private:
  Texture2D(int width, int height, std::vector<uint8_t> rgba);

  int width_;
  int height_;
  float contentScale_ = 1.0f;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint32_t version_ = 1;
  std::string key_;
};

}  // namespace engine
