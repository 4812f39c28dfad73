/*
 * Loads pictures into textures cached by resolved path, either at once or through a loader thread.
 * Asynchronous requests wait in a queue: the loader decodes them in order without touching the
 * texture table, and pumpAsync turns finished ones into textures and runs their call-backs on its
 * caller's thread. A synchronous load can take over a decode already started for the same file.
 * asyncMutex_ guards the queue and loader state, while a separate mutex guards the settings both
 * threads read. Pictures may be held at reduced resolution, and they are decoded again when the
 * display scale grows.
 */
#include "engine/resources/TextureCache.h"

#include <algorithm>
#include <cassert>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {
namespace {

std::unique_ptr<TextureCache>& instanceSlot() {
  static std::unique_ptr<TextureCache> instance;
  return instance;
}

// Configuration shared with the loader thread.
std::mutex& configMutex() {
  static std::mutex m;
  return m;
}
std::optional<TextureKey>& textureKeySlot() {
  static std::optional<TextureKey> key;
  return key;
}
float& assetScaleSlot() {
  // At 2, a 200-pixel wide asset measures 100 units.
  static float scale = 2.0f;
  return scale;
}
float& displayScaleSlot() {
  static float scale = 0.0f;  // unknown: nothing is reduced
  return scale;
}

bool hasContainerExtension(const std::string& path) { return path.ends_with(".pvr.ccz"); }

}  // namespace

TextureCache& TextureCache::getInstance() {
  auto& slot = instanceSlot();
  if (!slot) slot.reset(new TextureCache());
  return *slot;
}

void TextureCache::destroyInstance() { instanceSlot().reset(); }

// The flag is set under the mutex so the loader cannot miss it between its check and its wait. A
// decode under way is finished before join returns, and the members the loader uses must outlive
// it. Requests not yet delivered are dropped without their call-backs.
TextureCache::~TextureCache() {
  {
    std::lock_guard lock(asyncMutex_);
    stopLoader_ = true;
  }
  asyncWake_.notify_all();
  if (loader_.joinable()) loader_.join();
}

void TextureCache::setTextureKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) {
  std::lock_guard lock(configMutex());
  textureKeySlot() = TextureKey{{k0, k1, k2, k3}};
}

void TextureCache::clearTextureKey() {
  std::lock_guard lock(configMutex());
  textureKeySlot().reset();
}

std::optional<TextureKey> TextureCache::getTextureKey() {
  std::lock_guard lock(configMutex());
  return textureKeySlot();
}

void TextureCache::setAssetContentScale(float scale) {
  assert(scale > 0);
  std::lock_guard lock(configMutex());
  assetScaleSlot() = scale;
}

float TextureCache::getAssetContentScale() {
  std::lock_guard lock(configMutex());
  return assetScaleSlot();
}

// Only growth triggers a reload; after a decrease, loaded textures simply keep more detail than
// needed. The lock is released first because reloadReduced reads the settings through the same
// non-recursive mutex. The slot is tested directly so that setting a scale does not create the
// cache.
void TextureCache::setDisplayScale(float pixelsPerUnit) {
  float before = 0;
  {
    std::lock_guard lock(configMutex());
    before = displayScaleSlot();
    displayScaleSlot() = pixelsPerUnit;
  }
  if (pixelsPerUnit > before && instanceSlot()) instanceSlot()->reloadReduced();
}

float TextureCache::getDisplayScale() {
  std::lock_guard lock(configMutex());
  return displayScaleSlot();
}

// How many picture pixels fall on one screen pixel: content scale 2 on a display scale of 1 gives
// 2, on a display scale of 2 gives 1. An unknown display scale also gives 1.
float TextureCache::texelsPerPixelFor(const std::string& resolvedPath) const {
  const float display = getDisplayScale();
  return display > 0 ? contentScaleFor(resolvedPath) / display : 1.0f;
}

// Swaps sharper pixels into the existing texture objects, so whoever holds one sees the change
// through its version. Any failure leaves the old pixels in place.
void TextureCache::reloadReduced() {
  for (auto& [path, texture] : textures_) {
    if (!texture->isReduced()) continue;
    const float tpp = texelsPerPixelFor(path);
    const int now = texture->getPixelsWide() / texture->getStoredWide();
    // For a 2048-pixel picture stored 1024 wide, now is 2; it is read again only if the new scale
    // asks for a factor below 2.
    if (Image::reductionFor(texture->getPixelsWide(), texture->getPixelsHigh(), tpp) >= now) continue;
    std::string why;
    auto image = loadImageFile(path, getTextureKey(), &why, tpp);
    if (!image) {
      logError("TextureCache: cannot load %s again: %s", path.c_str(), why.c_str());
      continue;
    }
    // A positive pictureWidth marks a reduced decode; otherwise the image's own size is the
    // picture's.
    const int pw = image->pictureWidth > 0 ? image->pictureWidth : image->width;
    const int ph = image->pictureHeight > 0 ? image->pictureHeight : image->height;
    if (pw != texture->getPixelsWide() || ph != texture->getPixelsHigh()) {
      logError("TextureCache: %s changed size on disk; keeping the picture loaded", path.c_str());
      continue;
    }
    texture->replaceStoredPixels(image->width, image->height, std::move(image->pixels));
  }
}

// Runs on both the caller's thread and the loader thread, so it works from its arguments and must
// not touch textures_ or the queue. texelsPerPixel applies to plain pictures only; one inside a
// container is decoded without it.
std::optional<Image> TextureCache::loadImageFile(const std::string& resolvedPath, const std::optional<TextureKey>& key,
                                                 std::string* error, float texelsPerPixel) {
  auto data = FileUtils::getInstance().getDataFromFile(resolvedPath);
  if (!data) {
    if (error) *error = "cannot read the file";
    return std::nullopt;
  }
  // Either the name or the content is enough, so a container with another extension is still
  // unpacked, and a wrongly named file fails with the container decoder's reason.
  if (hasContainerExtension(resolvedPath) || isTextureContainer(data->data(), data->size())) {
    std::string why;
    auto imageFile = decodeTextureContainer(data->data(), data->size(), key, &why);
    if (!imageFile) {
      if (error) *error = why;
      return std::nullopt;
    }
    auto image = Image::decode(*imageFile, &why);
    if (!image && error) *error = "container holds no picture (" + why + ")";
    return image;
  }
  return Image::decode(*data, error, texelsPerPixel);
}

std::string TextureCache::resolve(const std::string& path) const {
  return FileUtils::getInstance().fullPathForFilename(path);
}

// The writable path is tested first, so a file there counts one pixel per unit even if a search
// path also covers it. Other files get the asset scale only when they lie under a search path.
float TextureCache::contentScaleFor(const std::string& resolvedPath) const {
  const auto& files = FileUtils::getInstance();
  if (files.isInWritablePath(resolvedPath)) return 1.0f;
  return files.searchPathContaining(resolvedPath).empty() ? 1.0f : getAssetContentScale();
}

// Takes the place of any entry under the same path. Whoever holds the earlier texture keeps it,
// but later look-ups get this one.
Texture2D* TextureCache::insert(const std::string& resolvedPath, Image image) {
  Texture2D* texture = image.pictureWidth > 0
                           ? Texture2D::createReduced(image.pictureWidth, image.pictureHeight, image.width,
                                                      image.height, std::move(image.pixels))
                           : Texture2D::create(image.width, image.height, std::move(image.pixels));
  if (!texture) return nullptr;
  texture->setContentScale(contentScaleFor(resolvedPath));
  texture->setKey(resolvedPath);
  textures_[resolvedPath] = texture;
  return texture;
}

Texture2D* TextureCache::addImage(const std::string& path) {
  std::string error;
  Texture2D* texture = addImage(path, &error);
  if (!texture) logError("TextureCache: %s", error.c_str());
  return texture;
}

// Tries the cheapest source first: the cached texture, then a decode the loader has begun, then a
// load on this thread. A cached texture is returned whatever its resolution.
Texture2D* TextureCache::addImage(const std::string& path, std::string* error) {
  const std::string resolved = resolve(path);
  if (resolved.empty()) {
    if (error) *error = "cannot find " + path;
    return nullptr;
  }
  if (auto it = textures_.find(resolved); it != textures_.end()) return it->second.get();
  if (Texture2D* adopted = adoptAsync(resolved)) return adopted;
  std::string why;
  auto image = loadImageFile(resolved, getTextureKey(), &why, texelsPerPixelFor(resolved));
  if (!image) {
    if (error) *error = "cannot load " + resolved + ": " + why;
    return nullptr;
  }
  return insert(resolved, std::move(*image));
}

// For pictures that are not read from a file: the key is stored as given, without resolving, and
// the content scale stays 1.
Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
  Texture2D* texture = Texture2D::create(image.width, image.height, image.pixels);
  if (!texture) {
    logError("TextureCache: picture for %s has no pixels", key.c_str());
    return nullptr;
  }
  texture->setKey(key);
  textures_[key] = texture;
  return texture;
}

// The call-back does not run from here, even for a cached or missing file; it waits for pumpAsync.
void TextureCache::addImageAsync(const std::string& path, std::function<void(Texture2D*)> done) {
  const std::string resolved = resolve(path);
  {
    std::lock_guard lock(asyncMutex_);
    // Join an undelivered request for the same file.
    if (!resolved.empty()) {
      // The joined request keeps the scale it was queued with, and its call-backs run in the order
      // they were added.
      for (auto& request : asyncQueue_) {
        if (request->resolvedPath == resolved) {
          if (done) request->callbacks.push_back(std::move(done));
          return;
        }
      }
    }
    auto request = std::make_shared<AsyncRequest>();
    request->resolvedPath = resolved;
    request->name = path;
    if (!resolved.empty()) request->texelsPerPixel = texelsPerPixelFor(resolved);
    if (done) request->callbacks.push_back(std::move(done));
    // Nothing to decode for a missing or already cached file; it still waits
    // its turn so completions arrive in request order.
    request->decoded = resolved.empty() || textures_.count(resolved) != 0;
    asyncQueue_.push_back(std::move(request));
  }
  startLoader();
  asyncWake_.notify_one();
}

// Hands over the loader's image for this file, or returns null when the caller should load it
// itself. The shared pointer keeps the request alive while the wait releases the lock.
Texture2D* TextureCache::adoptAsync(const std::string& resolved) {
  std::unique_lock lock(asyncMutex_);
  std::shared_ptr<AsyncRequest> request;
  for (size_t i = 0; i < asyncQueue_.size(); ++i) {
    if (asyncQueue_[i]->resolvedPath != resolved) continue;
    // Waiting is worth it only for the decode under way or done; one still
    // queued behind others is decoded here, now.
    const bool started = asyncQueue_[i]->decoded || (decoding_ && i == nextToDecode_);
    // With A decoded, B under way and C queued, nextToDecode_ is 1: a call for B waits, while a
    // call for C returns null at once.
    if (started) request = asyncQueue_[i];
    break;
  }
  if (!request) return nullptr;
  asyncDecoded_.wait(lock, [&] { return request->decoded; });
  if (!request->image) return nullptr;  // failed: the caller's own attempt reports why
  // Decoded for another display scale (the window changed meanwhile): it
  // may be held at another resolution than wanted now.
  if (request->texelsPerPixel != texelsPerPixelFor(resolved)) return nullptr;
  Image taken = std::move(*request->image);
  // The request stays queued without image or error. If the texture is removed before delivery,
  // pumpAsync takes that as a sign to load the file again.
  request->image.reset();
  lock.unlock();
  // Its completions find the texture cached when pumpAsync delivers them.
  return insert(resolved, std::move(taken));
}

// The thread starts with the first request and stays joinable until the destructor, so there is
// one loader for the cache's lifetime.
void TextureCache::startLoader() {
  if (loader_.joinable()) return;
  loader_ = std::thread([this] { loaderMain(); });
}

// Holds asyncMutex_ except while decoding or trimming. Entries before nextToDecode_ are decoded,
// and the index is brought forward on each pass, since requests can be queued as already decoded.
void TextureCache::loaderMain() {
  std::unique_lock lock(asyncMutex_);
  bool decodedSinceTrim = false;
  for (;;) {
    while (nextToDecode_ < asyncQueue_.size() && asyncQueue_[nextToDecode_]->decoded) ++nextToDecode_;
    if (stopLoader_) {
      lock.unlock();
      Image::releaseThreadState();
      return;
    }
    if (nextToDecode_ == asyncQueue_.size()) {
      asyncIdle_.notify_all();
      if (decodedSinceTrim) {
        // The decoder's full-size surfaces were freed into this thread's
        // arena, which keeps the pages unless asked.
        decodedSinceTrim = false;
        lock.unlock();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        lock.lock();
        // Requests may have arrived while the lock was free, and their wake-up found nobody
        // waiting, so the queue is checked again before sleeping.
        continue;
      }
      // Needs no predicate: after any wake-up, spurious or not, the loop tests the stop flag and
      // the queue again.
      asyncWake_.wait(lock);
      continue;
    }
    // Copies the pointer because pumpAsync may shift the queue during the decode. This request
    // itself stays queued, since only decoded ones are popped.
    std::shared_ptr<AsyncRequest> request = asyncQueue_[nextToDecode_];
    decoding_ = true;
    lock.unlock();
    std::string error;
    std::optional<Image> image = loadImageFile(request->resolvedPath, getTextureKey(), &error, request->texelsPerPixel);
    lock.lock();
    request->image = std::move(image);
    request->error = std::move(error);
    // Set together with the image and error under the lock, so whoever sees decoded true can read
    // both.
    request->decoded = true;
    decoding_ = false;
    decodedSinceTrim = true;
    asyncDecoded_.notify_all();
  }
}

// Blocks until everything queued is decoded, but delivers nothing: the textures and call-backs
// still need pumpAsync. Returns at once when the queue is empty.
void TextureCache::waitForAsyncLoads() {
  std::unique_lock lock(asyncMutex_);
  asyncIdle_.wait(lock, [this] {
    return !decoding_ && std::all_of(asyncQueue_.begin(), asyncQueue_.end(), [](const auto& r) { return r->decoded; });
  });
}

// Counts undelivered requests, including those already decoded.
size_t TextureCache::getPendingAsyncCount() const {
  std::lock_guard lock(asyncMutex_);
  return asyncQueue_.size();
}

// Delivers from the front and stops at the first undecoded request, so a finished load behind a
// slow one waits and request order holds. Requests leave the queue before their call-backs run, so
// a call-back asking for the same file starts a new request.
void TextureCache::pumpAsync() {
  std::vector<std::shared_ptr<AsyncRequest>> ready;
  {
    std::lock_guard lock(asyncMutex_);
    while (!asyncQueue_.empty() && asyncQueue_.front()->decoded) {
      ready.push_back(std::move(asyncQueue_.front()));
      asyncQueue_.pop_front();
      // Keeps the index on the same request after the shift: with A popped from A, B, index 1
      // becomes 0, still B. If the loader had not yet stepped past A, the index is already 0 and
      // now means B.
      if (nextToDecode_ > 0) --nextToDecode_;
    }
  }
  // Call-backs run with the lock released: they may queue more loads.
  for (auto& request : ready) {
    Texture2D* texture = nullptr;
    if (request->resolvedPath.empty()) {
      logError("TextureCache: cannot find %s", request->name.c_str());
    } else if (auto it = textures_.find(request->resolvedPath); it != textures_.end()) {
      texture = it->second.get();  // cached meanwhile (or before): the cached one wins
    } else if (request->image) {
      texture = insert(request->resolvedPath, std::move(*request->image));
    } else if (request->error.empty()) {
      // Queued as cached, then removed before delivery: load it now.
      texture = addImage(request->resolvedPath);
    } else {
      logError("TextureCache: cannot load %s: %s", request->resolvedPath.c_str(), request->error.c_str());
    }
    // Each joined caller is told, with null when the load failed.
    for (auto& done : request->callbacks) done(texture);
  }
}

// Matches against cached keys only and does not resolve the name, so a texture can be found after
// its file is gone. A relative "a.png" is tried as it is, then behind each search path in order:
// with "res/" it becomes "res/a.png".
std::string TextureCache::findKey(const std::string& key) const {
  if (key.empty()) return {};
  if (textures_.count(key)) return key;
  const auto& files = FileUtils::getInstance();
  if (!FileUtils::isAbsolutePath(key)) {
    for (const auto& dir : files.getSearchPaths()) {
      if (textures_.count(dir + key)) return dir + key;
    }
  }
  return {};
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
  const std::string found = findKey(key);
  if (found.empty()) return nullptr;
  return textures_.at(found).get();
}

// Drops only the cache's reference; a texture still held elsewhere lives on, and the next addImage
// for the file loads a separate one.
void TextureCache::removeTextureForKey(const std::string& key) {
  const std::string found = findKey(key);
  if (!found.empty()) textures_.erase(found);
}

void TextureCache::removeTexture(Texture2D* texture) {
  if (!texture) return;
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second.get() == texture) {
      textures_.erase(it);
      return;
    }
  }
}

// Queued loads are not cancelled: pumpAsync still delivers them and caches their textures again.
void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace engine
