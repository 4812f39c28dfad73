#include "engine/resources/Texture2D.h"

#include <atomic>
#include <cassert>

namespace engine {
namespace {
// Textures may be created on the texture cache's loader thread.
std::atomic<uint64_t> nextTextureId{1};
}  // namespace

Texture2D::Texture2D(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)), id_(nextTextureId++) {
  assert(pixels_.size() == static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
}

Texture2D* Texture2D::create(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return nullptr;
  }
  auto* t = new Texture2D(width, height, std::move(rgba));
  t->autorelease();
  return t;
}

Size Texture2D::getContentSize() const {
  return {static_cast<float>(width_) / contentScale_, static_cast<float>(height_) / contentScale_};
}

void Texture2D::replacePixels(int width, int height, std::vector<uint8_t> rgba) {
  assert(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

}  // namespace engine
