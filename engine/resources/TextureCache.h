#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/resources/Image.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureContainer.h"

namespace engine {

// Owns every texture loaded from a file, keyed by the resolved path. Users
// keep non-owning pointers (or retain what they hold on to).
//
// Keys: getTextureForKey/removeTextureForKey accept the name as it was given
// to addImage (an asset name or an absolute path) or the resolved path;
// a name is matched against the resolved path first and then against every
// search path, so a texture whose file was just deleted can still be dropped
// by its old name.
//
// Content scale: textures from the asset search paths get
// getAssetContentScale() (assets are drawn at 2 pixels per design unit);
// files in the writable directory or elsewhere get 1.
//
// Main thread only, except the decoding half of addImageAsync, which runs on
// the cache's loader thread.
class TextureCache {
 public:
  static TextureCache& getInstance();
  static void destroyInstance();

  // The texture key is process-wide configuration, given once at start-up;
  // it outlives destroyInstance().
  static void setTextureKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
  static void clearTextureKey();
  static std::optional<TextureKey> getTextureKey();

  static void setAssetContentScale(float scale);
  static float getAssetContentScale();

  // Screen pixels per design unit (the scene manager keeps it current).
  // Large opaque pictures are decoded at the resolution this shows them at
  // (see Image::decode); when it grows, those already cached are decoded
  // again, sharper, under the same texture (its version changes).
  static void setDisplayScale(float pixelsPerUnit);
  static float getDisplayScale();

  // Synchronous load: PNG/JPEG, or the texture container for ".pvr.ccz"
  // names. Returns the cached texture when there is one, and takes over an
  // asynchronous decode of the file already under way or done (so pictures
  // queued before they are needed are decoded once). Null plus one log
  // line for a missing or undecodable file.
  Texture2D* addImage(const std::string& path);
  // Same, but a failure fills `error` instead of logging, for callers that
  // report it with their own context (one line per fault).
  Texture2D* addImage(const std::string& path, std::string* error);
  // Adds an already decoded picture under `key` (replacing any texture of
  // that key), with content scale 1.
  Texture2D* addImage(const Image& image, const std::string& key);

  // Decodes on the loader thread; `done` (may be empty) runs on the main
  // thread inside pumpAsync() with the texture, or null after a failure
  // (logged). Requests for a path already cached also complete there, never
  // inside this call. Several requests for one path decode it once.
  void addImageAsync(const std::string& path, std::function<void(Texture2D*)> done);
  // Delivers finished asynchronous loads; the frame loop calls it every frame.
  void pumpAsync();
  // Blocks until the loader thread has decoded everything queued so far (the
  // results still wait for pumpAsync). For tests and shutdown.
  void waitForAsyncLoads();
  size_t getPendingAsyncCount() const;

  Texture2D* getTextureForKey(const std::string& key) const;
  void removeTextureForKey(const std::string& key);
  void removeTexture(Texture2D* texture);
  void removeAllTextures();
  size_t getTextureCount() const { return textures_.size(); }
  // Every cached texture, in no particular order.
  template <typename F>
  void forEachTexture(F&& f) const {
    for (const auto& [key, texture] : textures_) f(texture.get());
  }

  ~TextureCache();

  // Reads and decodes a resolved path without touching the cache (this is
  // what the loader thread runs). Does not log; `error` gets the fault.
  // texelsPerPixel as Image::decode takes it (sprite-sheet containers are
  // never reduced).
  static std::optional<Image> loadImageFile(const std::string& resolvedPath, const std::optional<TextureKey>& key,
                                            std::string* error, float texelsPerPixel = 1.0f);

 private:
  TextureCache() = default;

  std::string resolve(const std::string& path) const;
  float contentScaleFor(const std::string& resolvedPath) const;
  Texture2D* insert(const std::string& resolvedPath, Image image);
  float texelsPerPixelFor(const std::string& resolvedPath) const;
  void reloadReduced();
  std::string findKey(const std::string& key) const;
  // The picture an asynchronous request decoded (waiting for it if under
  // way), now cached; null when there is none to take.
  Texture2D* adoptAsync(const std::string& resolved);
  void startLoader();
  void loaderMain();

  std::unordered_map<std::string, RefPtr<Texture2D>> textures_;

  struct AsyncRequest {
    std::string resolvedPath;  // "" when the name did not resolve
    std::string name;          // as given, for the log line
    float texelsPerPixel = 1.0f;
    std::vector<std::function<void(Texture2D*)>> callbacks;
    bool decoded = false;
    std::optional<Image> image;
    std::string error;
  };
  // Requests in submission order; the loader decodes them front to back and
  // pumpAsync delivers the decoded prefix, so completions keep that order.
  mutable std::mutex asyncMutex_;
  std::condition_variable asyncWake_;
  std::condition_variable asyncIdle_;
  std::condition_variable asyncDecoded_;  // after each request decoded
  std::deque<std::shared_ptr<AsyncRequest>> asyncQueue_;
  size_t nextToDecode_ = 0;  // index into asyncQueue_
  bool decoding_ = false;
  bool stopLoader_ = false;
  std::thread loader_;
};

}  // namespace engine
