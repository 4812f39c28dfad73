#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/base/Rect.h"
#include "engine/scene/DrawList.h"

namespace engine {

// What the last render() did; tests and the frame benchmark read it.
struct RenderStats {
  bool redrawn = false;  // false: the list equalled the previous one and nothing was drawn
  int drawCalls = 0;
  int quads = 0;
  int textureUploads = 0;  // picture uploads and re-uploads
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
  // forces the next frame to be drawn.
  void setTarget(unsigned framebuffer, int width, int height);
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
  // After a swap the window's back buffer holds nothing reliable.
  void markPresented();

  const RenderStats& getLastStats() const { return stats_; }
  size_t getTextureCount() const { return textures_.size(); }
  size_t getTextTextureCount() const { return texts_.size(); }
  void setEvictionAge(unsigned frames) { evictionAge_ = frames; }

 private:
  GlRenderer() = default;
  bool init();

  struct GpuTexture {
    unsigned name = 0;
    uint32_t version = 0;
    int width = 0;
    int height = 0;
    uint64_t lastUsed = 0;  // frame number
  };
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };

  void draw(const DrawList& list, Size designSize, bool replay);
  void drawQuad(const QuadCommand& q, bool replay);
  void drawText(const TextCommand& t, bool replay);
  void beginStencil(const StencilBegin& s);
  void contentStencil();
  void endStencil();
  void beginScissor(const ScissorBegin& s);
  void endScissor();

  const GpuTexture* textureFor(const QuadCommand& q, bool replay);
  void pushQuad(unsigned texture, BlendMode blend, const Vec2 corners[4], float u0, float v0, float u1,
                float v1, Color4B color);
  void flush();
  void drawFullTarget();
  void applyScissor();
  void setAlphaThreshold(float t);
  void evictUnused();
  static std::string textKey(const TextCommand& t, float rasterScale);

  unsigned program_ = 0;
  int uProj_ = -1;
  int uTex_ = -1;
  int uAlphaThreshold_ = -1;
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
  BlendMode batchBlend_ = BlendMode::Normal;
  BlendMode glBlend_ = BlendMode::Normal;
  float alphaThreshold_ = -1;

  int stencilDepth_ = 0;
  std::vector<bool> stencilInverted_;
  // Pixel rectangles: x, y, width, height with y up (as glScissor takes them).
  struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  std::vector<PixelRect> scissors_;

  std::unordered_map<uint64_t, GpuTexture> textures_;
  struct TextTexture {
    GpuTexture gpu;
    float blockWidth = 0;  // design units, as measured
    float blockHeight = 0;
    float rasterScale = 1;
  };
  std::unordered_map<std::string, TextTexture> texts_;

  DrawList last_;
  Size lastDesignSize_;
  bool hasLast_ = false;
  bool dirty_ = true;
  bool unpresented_ = false;
  bool backBufferHoldsLast_ = false;
  uint64_t frame_ = 0;
  unsigned evictionAge_ = 600;
  RenderStats stats_;
};

}  // namespace engine
