#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/FrameDamage.h"
#include "engine/backend/sdl/GpuTextures.h"
#include "engine/backend/sdl/RenderStats.h"
#include "engine/scene/DrawList.h"

namespace engine {

// Draws a DrawList with OpenGL ES 2 (GLSL ES 1.00) into the framebuffer given
// by setTarget(). Needs the context current on the calling thread for its
// whole life, including destruction. Its pictures and labels are a
// GpuTextures'.
//
// Only what changed is drawn. Each frame's list is set against the last one
// (FrameDamage: commands compared with their clipping context); the old and
// new bounds of every command that moved, changed, appeared, vanished or
// changed places are damage, and only the damaged rectangles are drawn
// again, scissored, each over the last frame's pixels. That needs a target
// whose contents survive presenting (setTarget's `preserved`); otherwise,
// after a size change, an expose or a new clear colour the whole target is
// drawn. Opaque pictures are drawn without blending, and what lies under an
// opaque axis-aligned picture covering a whole rectangle is not drawn there.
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
  bool uploadAhead(size_t bytes = kUploadAheadBytes) { return textures_.uploadAhead(bytes); }
  static constexpr size_t kUploadAheadBytes = 2u << 20;

  // Draws a colour texture of the target's size over `framebuffer`, one
  // opaque pass (a canvas shown in a window that does not keep its pixels).
  void copyTextureTo(unsigned texture, unsigned framebuffer, int width, int height);

  const RenderStats& getLastStats() const { return stats_; }
  size_t getTextureCount() const { return textures_.textureCount(); }
  size_t getTextTextureCount() const { return textures_.textTextureCount(); }
  // Pictures whose pixels were released after upload are never evicted:
  // their GPU copy lives until the texture is freed.
  void setEvictionAge(unsigned frames) { textures_.setEvictionAge(frames); }
  // On (the default): a picture's CPU pixels are released once uploaded.
  void setReleasePixelsAfterUpload(bool on) { textures_.setReleasePixelsAfterUpload(on); }
  // On (the default): what an opaque picture drawn soon after hides of a
  // picture is left out of it (see drawUncovered). Off draws every quad whole.
  void setSkipHidden(bool on) { skipHidden_ = on; }

 private:
  using Item = DrawItem;

  // The quad buffers and the vertex layout every draw uses.
  void bindQuadBuffers();
  GlRenderer() = default;
  bool init();

  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };

  // Sets the GL state every pass starts from.
  void beginPasses(Size designSize);
  void setScale(Size designSize);
  DamageFrame damageFrame() const;
  void drawRegions(const DrawList& list, const std::vector<Item>& items, const std::vector<PixelRect>& regions);
  void drawItem(const DrawCommand& cmd, const Item& item);
  // Draws a picture quad without the part that `cover`, a picture drawn
  // after it, hides (whole when `cover` is null).
  void drawUncovered(const QuadCommand& q, const Item& item, const Item* cover);
  const Item* coverOf(const std::vector<Item>& items, const DrawList& list, size_t i) const;
  void beginStencil(const StencilBegin& s, const Item& item);
  void contentStencil();
  void endStencil();
  void beginScissor(const ScissorBegin& s);
  void endScissor();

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

  unsigned program_ = 0;
  int uProj_ = -1;
  int uTex_ = -1;
  int uAlphaThreshold_ = -1;
  unsigned plain_ = 0;  // the same without the alpha test
  int uPlainProj_ = -1;
  int uPlainTex_ = -1;
  unsigned vbo_ = 0;
  unsigned ibo_ = 0;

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

  RenderStats stats_;
  GpuTextures textures_{stats_};
  std::vector<Item> items_;
  std::vector<Item> lastItems_;
  bool skipHidden_ = true;
  // The last few items of the list being drawn that have an interior,
  // topmost first: coverOf weighs them beside the few commands after a
  // picture (a held card's face and the pictures on it).
  static constexpr size_t kTopCovers = 6;
  std::vector<size_t> topCovers_;

  DrawList last_;
  Size lastDesignSize_;
  bool hasLast_ = false;
  bool dirty_ = true;
  bool unpresented_ = false;
  bool backBufferHoldsLast_ = false;
  bool preserved_ = false;
  bool pendingFull_ = false;
  std::vector<PixelRect> pending_;
};

}  // namespace engine
