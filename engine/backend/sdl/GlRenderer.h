#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/base/Rect.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"

namespace engine {

// Pixels of the target, y up (as glScissor takes them).
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  long long area() const { return static_cast<long long>(w) * h; }
  bool operator==(const PixelRect&) const = default;
};

// What the last render() did; tests and the frame benchmark read it.
struct RenderStats {
  bool redrawn = false;  // false: the list equalled the previous one and nothing was drawn
  bool fullFrame = false;  // the whole target was drawn, not only what changed
  int damageRects = 0;
  long long damagedPixels = 0;
  int drawCalls = 0;
  int quads = 0;
  int textureUploads = 0;  // picture uploads and re-uploads
  int cutQuads = 0;        // pictures drawn without what an opaque one over them hides
  int textRasterized = 0;  // labels rasterised this frame (cache misses)
};

// Draws a DrawList with OpenGL ES 2 (GLSL ES 1.00) into the framebuffer given
// by setTarget(). Needs the context current on the calling thread for its
// whole life, including destruction.
//
// Pictures are uploaded on first use, keyed by Texture2D::id(), and again when
// the command's textureVersion changes. The renderer dereferences a command's
// texture pointer only while uploading during render(), when the scene that
// built the list still holds the texture; afterwards it knows textures by id
// only, so a texture freed between frames is never touched. GPU copies unused
// for evictionAge drawn frames are deleted.
//
// Only what changed is drawn. Each frame's list is set against the last one
// (commands compared with their clipping context); the old and new bounds of
// every command that moved, changed, appeared, vanished or changed places
// are damage, and only the damaged rectangles are drawn again, scissored,
// each over the last frame's pixels. That needs a target whose contents
// survive presenting (setTarget's `preserved`); otherwise, after a size
// change, an expose or a new clear colour the whole target is drawn.
// Opaque pictures are drawn without blending, and what lies under an opaque
// axis-aligned picture covering a whole rectangle is not drawn there.
//
// Text is rasterised by engine::Font (FontCache), the very code the headless
// measurer uses, at the label's on-screen pixel density, and cached as a
// texture per (text, font, size, density, wrap, alignment); the colour is
// applied when drawing, so recolouring a label costs no new raster.
class GlRenderer : public Renderer {
 public:
  // Null plus one log line when the shaders do not build.
  static std::unique_ptr<GlRenderer> create();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // framebuffer 0 is the window's; width and height in pixels. A change
  // forces the next frame to be drawn whole. `preserved`: the target keeps
  // its pixels when presented (a framebuffer object, or a window presented
  // by copying rectangles), so frames after the first draw only damage.
  void setTarget(unsigned framebuffer, int width, int height, bool preserved = false);
  bool isTargetPreserved() const { return preserved_; }
  int getTargetWidth() const { return targetWidth_; }
  int getTargetHeight() const { return targetHeight_; }

  // Skips drawing when `list` and `designSize` equal those last drawn and
  // nothing invalidated the frame since.
  void render(const DrawList& list, Size designSize) override;
  bool readPixels(int& width, int& height, std::vector<unsigned char>& rgba) override;

  // The window was exposed or its contents lost: draw the next frame anew.
  void invalidate() { dirty_ = true; }
  // A frame loop that renders only when its list changed never calls
  // render() after an expose; the backend calls this before presenting to
  // draw the last list again (from textures already on the GPU). Returns
  // whether it drew.
  bool redrawIfInvalidated();
  // Whether a frame was drawn since the last markPresented(); the backend
  // swaps buffers only then, so an idle window shows the previous frame.
  bool hasUnpresentedFrame() const { return unpresented_; }
  // After a swap the window's back buffer holds nothing reliable (unless the
  // target is preserved).
  void markPresented();
  // What was drawn since the last markPresented(), to present: the whole
  // target, or these rectangles.
  bool isPendingFull() const { return pendingFull_; }
  const std::vector<PixelRect>& getPendingDamage() const { return pending_; }

  // The damage `list` would have against the last frame drawn, without
  // drawing it (pictures it needs are uploaded). The whole target when the
  // next render would draw it all.
  std::vector<PixelRect> damageFor(const DrawList& list, Size designSize);

  // Uploads pictures the texture cache holds but no frame has drawn yet, a
  // band of rows at a time (about `bytes` a call), so the frame that first
  // shows them (the table after the splash) finds them on the GPU. Returns
  // whether anything is left to upload.
  bool uploadAhead(size_t bytes = kUploadAheadBytes);
  static constexpr size_t kUploadAheadBytes = 2u << 20;

  // Draws a colour texture of the target's size over `framebuffer`, one
  // opaque pass (a canvas shown in a window that does not keep its pixels).
  void copyTextureTo(unsigned texture, unsigned framebuffer, int width, int height);

  const RenderStats& getLastStats() const { return stats_; }
  size_t getTextureCount() const { return textures_.size(); }
  size_t getTextTextureCount() const { return texts_.size(); }
  // Pictures whose pixels were released after upload are never evicted:
  // their GPU copy lives until the texture is freed.
  void setEvictionAge(unsigned frames) { evictionAge_ = frames; }
  // On (the default): a picture's CPU pixels are released once uploaded.
  void setReleasePixelsAfterUpload(bool on) { releasePixels_ = on; }
  // On (the default): what an opaque picture drawn soon after hides of a
  // picture is left out of it (see drawUncovered). Off draws every quad whole.
  void setSkipHidden(bool on) { skipHidden_ = on; }

 private:
  // The quad buffers and the vertex layout every draw uses.
  void bindQuadBuffers();
  GlRenderer() = default;
  bool init();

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
  };
  struct TextTexture {
    GpuTexture gpu;
    float blockWidth = 0;  // design units, as measured
    float blockHeight = 0;
    float rasterScale = 1;
  };
  // One per command of a list: what it is drawn with and where.
  struct Item {
    enum Kind : uint8_t { Colour, Shape, Control };
    uint64_t hash = 0;
    uint64_t context = 0;  // the clips around it
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel bounds, y up (empty: x1 <= x0)
    Kind kind = Control;
    bool opaque = false;  // alpha 1 wherever it draws: no blending needed
    bool cover = false;   // opaque, axis-aligned and outside any clip
    bool texelPerPixel = false;  // axis-aligned, one texel to a pixel, texel centres on pixel centres
    bool axisAligned = false;
    // An axis-aligned picture outside any clip, drawn fully opaque: the
    // rectangle (design units) where every pixel it covers comes out
    // opaque, whatever lies below. What is drawn before it there never shows.
    bool hasInterior = false;
    float ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    unsigned texture = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const TextTexture* text = nullptr;
    // A stencil clip's begin: the index of its end and the bounds of all the
    // colour it draws (its content, nested clips included). A rectangle
    // that meets none of it skips the whole clip and its stencil passes.
    size_t clipEnd = 0;  // 0: not known (never skipped)
    float cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    // And the pixels the clip can raise in the stencil: its shapes' bounds,
    // or for an inverted clip everything its parent shows. What it holds
    // shows nowhere else, and its end needs to lower nothing else.
    float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  };
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };

  void draw(const DrawList& list, Size designSize, bool replay);
  void setScale(Size designSize);
  void describe(const DrawList& list, std::vector<Item>& items, bool replay);
  void collectDamage(const DrawList& list, const std::vector<Item>& items, std::vector<PixelRect>& out) const;
  void drawRegions(const DrawList& list, const std::vector<Item>& items, const std::vector<PixelRect>& regions);
  void drawItem(const DrawCommand& cmd, const Item& item);
  // Draws a picture quad without the part that `cover`, a picture drawn
  // soon after it, hides (whole when `cover` is null).
  void drawUncovered(const QuadCommand& q, const Item& item, const Item* cover);
  const Item* coverOf(const std::vector<Item>& items, const DrawList& list, size_t i) const;
  void findInterior(GpuTexture& t, const QuadCommand& q, Item& item);
  int opaqueInset(GpuTexture& t, int x0, int y0, int x1, int y1);
  void textCorners(const TextCommand& t, const TextTexture& e, Vec2 corners[4]) const;
  const TextTexture* textFor(const TextCommand& t, bool replay);
  void deleteReleasedTextures();
  // Sends rows [from, to) of the texture's pixels; premultiplies them first.
  void uploadRows(const Texture2D& texture, GpuTexture& t, int from, int to);
  void finishUpload(const Texture2D& texture, GpuTexture& t);
  void watchReleases();
  // Gives freed memory back to the system once enough has been freed.
  void trimMemory(size_t freedBytes);
  void beginStencil(const StencilBegin& s, const Item& item);
  void contentStencil();
  void endStencil();
  void beginScissor(const ScissorBegin& s);
  void endScissor();

  GpuTexture* textureFor(const QuadCommand& q, bool replay);
  // Blend modes plus one: opaque quads draw with blending off.
  enum class Blend : uint8_t { Normal, Additive, Off };
  void pushQuad(unsigned texture, Blend blend, const Vec2 corners[4], float u0, float v0, float u1, float v1,
                Color4B color, bool nearest = false);
  void flush();
  void drawFullTarget();
  // A quad over pixel bounds (one pixel more each side), with the blending
  // and program set now; stencil passes use it.
  void drawPixelBounds(float x0, float y0, float x1, float y1);
  void applyScissor();
  void setAlphaThreshold(float t);
  void evictUnused();
  static std::string textKey(const TextCommand& t, float rasterScale);

  unsigned program_ = 0;
  int uProj_ = -1;
  int uTex_ = -1;
  int uAlphaThreshold_ = -1;
  unsigned plain_ = 0;  // the same without the alpha test
  int uPlainProj_ = -1;
  int uPlainTex_ = -1;
  unsigned vbo_ = 0;
  unsigned ibo_ = 0;
  unsigned white_ = 0;
  int maxTextureSize_ = 0;

  unsigned framebuffer_ = 0;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  Size designSize_;
  float pixelsPerUnitX_ = 1;
  float pixelsPerUnitY_ = 1;

  std::vector<Vertex> vertices_;
  unsigned batchTexture_ = 0;
  Blend batchBlend_ = Blend::Normal;
  bool batchNearest_ = false;
  Blend glBlend_ = Blend::Normal;
  float alphaThreshold_ = -1;

  int stencilDepth_ = 0;
  std::vector<bool> stencilInverted_;
  std::vector<std::array<float, 4>> stencilRaised_;  // each open clip's sx0, sy0, sx1, sy1
  std::vector<PixelRect> scissors_;
  PixelRect region_;  // the damaged rectangle being drawn

  std::unordered_map<uint64_t, GpuTexture> textures_;
  std::unordered_map<std::string, TextTexture> texts_;
  std::vector<Item> items_;
  std::vector<Item> lastItems_;

  // Ids of freed textures, possibly from another thread.
  std::mutex releasedMutex_;
  std::vector<uint64_t> released_;
  int releaseListener_ = 0;
  bool releasePixels_ = true;
  bool skipHidden_ = true;
  RefPtr<Texture2D> uploading_;  // the picture being uploaded ahead
  size_t freedSinceTrim_ = 0;
  bool pendingTrim_ = false;

  DrawList last_;
  Size lastDesignSize_;
  bool hasLast_ = false;
  bool dirty_ = true;
  bool unpresented_ = false;
  bool backBufferHoldsLast_ = false;
  bool preserved_ = false;
  bool pendingFull_ = false;
  std::vector<PixelRect> pending_;
  uint64_t frame_ = 0;
  unsigned evictionAge_ = 600;
  RenderStats stats_;
};

}  // namespace engine
