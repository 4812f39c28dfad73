/*
 * Holds a picture's pixels in memory under a process-wide id and tells listeners when a texture is
 * freed. The picture's size and the stored size are kept apart, so a reduced copy can stand in for
 * the full picture without changing its rectangles or content size. Replacing pixels keeps the id
 * and raises the version. The listener list is shared by all textures and guarded by one mutex.
 */
#include "engine/resources/Texture2D.h"

#include <atomic>
#include <cassert>
#include <mutex>
#include <utility>

namespace engine {
namespace {
// Textures may be created on the texture cache's loader thread.
std::atomic<uint64_t> nextTextureId{1};

struct ReleaseListeners {
  std::mutex mutex;
  int nextToken = 1;
  std::vector<std::pair<int, std::function<void(uint64_t)>>> listeners;
};
ReleaseListeners& releaseListeners() {
  // Never destroyed: textures may be freed while statics are torn down.
  static auto* l = new ReleaseListeners();
  return *l;
}
}  // namespace

// Listeners run with the mutex held, so one that adds or removes a listener, or frees another
// texture, would lock it again on the same thread. They get the id alone because the object is
// already being destroyed.
Texture2D::~Texture2D() {
  ReleaseListeners& l = releaseListeners();
  std::lock_guard<std::mutex> lock(l.mutex);
  for (auto& [token, listener] : l.listeners) listener(id_);
}

int Texture2D::addReleaseListener(std::function<void(uint64_t id)> listener) {
  ReleaseListeners& l = releaseListeners();
  std::lock_guard<std::mutex> lock(l.mutex);
  const int token = l.nextToken++;
  l.listeners.emplace_back(token, std::move(listener));
  return token;
}

// Takes the mutex that notification holds, so once this returns to another thread the listener is
// not running and will not be called again. An unknown token does nothing.
void Texture2D::removeReleaseListener(int token) {
  ReleaseListeners& l = releaseListeners();
  std::lock_guard<std::mutex> lock(l.mutex);
  std::erase_if(l.listeners, [token](const auto& entry) { return entry.first == token; });
}

void Texture2D::releasePixels() const {
  // swap, not clear(): the capacity must go back to the allocator too.
  std::vector<uint8_t>().swap(pixels_);
}

Texture2D::Texture2D(int width, int height, int storedWidth, int storedHeight, std::vector<uint8_t> rgba)
    : width_(width),
      height_(height),
      storedWidth_(storedWidth),
      storedHeight_(storedHeight),
      pixels_(std::move(rgba)),
      id_(nextTextureId++) {
  // The sides are widened before multiplying: 32768 x 32768 x 4 is 4294967296, too large for a
  // 32-bit int.
  assert(pixels_.size() == static_cast<size_t>(storedWidth_) * static_cast<size_t>(storedHeight_) * 4);
}

Texture2D* Texture2D::create(int width, int height, std::vector<uint8_t> rgba) {
  return createReduced(width, height, width, height, std::move(rgba));
}

Texture2D* Texture2D::createReduced(int width, int height, int storedWidth, int storedHeight,
                                    std::vector<uint8_t> rgba) {
  // Both sizes must be positive, the stored one no larger than the picture, and the buffer exact:
  // 2 x 2 stored pixels need 16 bytes.
  if (width <= 0 || height <= 0 || storedWidth <= 0 || storedHeight <= 0 || storedWidth > width ||
      storedHeight > height ||
      rgba.size() != static_cast<size_t>(storedWidth) * static_cast<size_t>(storedHeight) * 4) {
    return nullptr;
  }
  auto* t = new Texture2D(width, height, storedWidth, storedHeight, std::move(rgba));
  t->autorelease();
  return t;
}

// Uses the full size, not the stored one: 200 pixels at content scale 2 are 100 units, reduced or
// not.
Size Texture2D::getContentSize() const {
  return {static_cast<float>(width_) / contentScale_, static_cast<float>(height_) / contentScale_};
}

void Texture2D::replacePixels(int width, int height, std::vector<uint8_t> rgba) {
  assert(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // The new picture is held at full size, so a reduced texture stops being reduced here.
  width_ = storedWidth_ = width;
  height_ = storedHeight_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

void Texture2D::replaceStoredPixels(int storedWidth, int storedHeight, std::vector<uint8_t> rgba) {
  assert(rgba.size() == static_cast<size_t>(storedWidth) * static_cast<size_t>(storedHeight) * 4);
  storedWidth_ = storedWidth;
  storedHeight_ = storedHeight;
  pixels_ = std::move(rgba);
  ++version_;
}

}  // namespace engine
