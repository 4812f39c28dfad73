#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/FrameDamage.h"
#include "engine/backend/sdl/RenderStats.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"

namespace engine {

// The renderer's pictures and labels on the GPU: uploads, the text cache and
// eviction. Needs the GL context current on the calling thread for its whole
// life, including destruction.
//
// Pictures are uploaded on first use, keyed by Texture2D::id(), and again when
// the command's textureVersion changes. A command's texture pointer is
// dereferenced only while uploading during a frame, when the scene that
// built the list still holds the texture; afterwards textures are known by id
// only, so a texture freed between frames is never touched. GPU copies unused
// for evictionAge drawn frames are deleted.
//
// Text is rasterised by engine::Font (FontCache), the very code the headless
// measurer uses, at the label's on-screen pixel density, and cached as a
// texture per (text, font, size, density, wrap, alignment); the colour is
// applied when drawing, so recolouring a label costs no new raster.
class GpuTextures final : public DrawItemSource {
 public:
  // Counts its uploads and rasters into `stats`.
  explicit GpuTextures(RenderStats& stats);
  ~GpuTextures();
  GpuTextures(const GpuTextures&) = delete;
  GpuTextures& operator=(const GpuTextures&) = delete;

  // Makes the white texel solid quads sample. False when GL fails.
  bool init();
  unsigned white() const { return white_; }

  // Pixels per design unit of the frame being described: labels are
  // rasterised at that density.
  void setScale(float pixelsPerUnitX, float pixelsPerUnitY);

  void describeQuad(const QuadCommand& q, bool wantInterior, DrawItem& item) override;
  bool describeText(const TextCommand& t, DrawItem& item) override;

  // Deletes the GPU copies of textures freed since the last call.
  void deleteReleasedTextures();
  // One frame was drawn: now and then the copies long unused go.
  void frameDrawn();
  // See GlRenderer::uploadAhead.
  bool uploadAhead(size_t bytes);

  size_t textureCount() const { return textures_.size(); }
  size_t textTextureCount() const { return texts_.size(); }
  void setEvictionAge(unsigned frames) { evictionAge_ = frames; }
  void setReleasePixelsAfterUpload(bool on) { releasePixels_ = on; }

 private:
  struct GpuTexture {
    unsigned name = 0;
    uint32_t version = 0;
    int width = 0;  // as uploaded
    int height = 0;
    int pictureWidth = 0;  // what texture rectangles count in
    int pictureHeight = 0;
    uint64_t lastUsed = 0;  // frame number
    bool opaque = false;    // every texel has alpha 1
    bool pixelsReleased = false;
    int rowsUploaded = -1;  // >= 0 while uploaded ahead band by band
    // One bit a texel, set where alpha is 1 (rows of bitsPerRow words), and
    // the opaque inset found for each texel rectangle asked about. Empty for
    // a texture that is opaque throughout.
    std::vector<uint64_t> opaqueBits;
    size_t bitsPerRow = 0;
    std::unordered_map<uint64_t, int> insets;
    // The same for texels of alpha 0, and for each texel rectangle asked
    // about whether it (with the texels linear filtering reads around it)
    // is clear throughout.
    std::vector<uint64_t> clearBits;
    std::unordered_map<uint64_t, bool> clears;
  };
  struct TextTexture {
    GpuTexture gpu;
    float blockWidth = 0;  // design units, as measured
    float blockHeight = 0;
    float rasterScale = 1;
  };

  GpuTexture* textureFor(const QuadCommand& q);
  const TextTexture* textFor(const TextCommand& t);
  static std::string textKey(const TextCommand& t, float rasterScale);
  // The name of a label raster's texture of this size no frame needs any
  // more, its entry gone; 0 when there is none.
  unsigned takeStaleText(int width, int height);
  static void textCorners(const TextCommand& t, const TextTexture& e, Vec2 corners[4]);
  void findInterior(GpuTexture& t, const QuadCommand& q, DrawItem& item) const;
  static int opaqueInset(GpuTexture& t, int x0, int y0, int x1, int y1);
  static bool isClear(GpuTexture& t, const DrawItem& item);
  // Sends rows [from, to) of the texture's pixels; premultiplies them first.
  void uploadRows(const Texture2D& texture, GpuTexture& t, int from, int to);
  void finishUpload(const Texture2D& texture, GpuTexture& t);
  void watchReleases();
  // Gives freed memory back to the system once enough has been freed.
  void trimMemory(size_t freedBytes);
  void evictUnused();

  RenderStats& stats_;
  unsigned white_ = 0;
  int maxTextureSize_ = 0;
  float pixelsPerUnitX_ = 1;
  float pixelsPerUnitY_ = 1;

  std::unordered_map<uint64_t, GpuTexture> textures_;
  std::unordered_map<std::string, TextTexture> texts_;

  // Ids of freed textures, possibly from another thread.
  std::mutex releasedMutex_;
  std::vector<uint64_t> released_;
  int releaseListener_ = 0;
  bool releasePixels_ = true;
  RefPtr<Texture2D> uploading_;  // the picture being uploaded ahead
  size_t freedSinceTrim_ = 0;
  bool pendingTrim_ = false;
  uint64_t frame_ = 0;
  unsigned evictionAge_ = 600;
};

}  // namespace engine
