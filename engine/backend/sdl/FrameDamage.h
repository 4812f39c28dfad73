#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/base/Vec2.h"
#include "engine/scene/DrawList.h"

namespace engine {

// Pixels of the target, y up (as glScissor takes them).
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  long long area() const { return static_cast<long long>(w) * h; }
  bool operator==(const PixelRect&) const = default;
};

// a + (b - a) f, exactly a at 0 and exactly b at 1.
inline float lerp(float a, float b, float f) { return f >= 1.0f ? b : a + (b - a) * f; }

PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// A scissor rectangle (design units) in pixels, each edge on the nearest
// pixel edge.
PixelRect scissorPixels(const Rect& rect, float pixelsPerUnitX, float pixelsPerUnitY);

// Merges rectangles while the union costs no more than the two apart (plus
// the price of one more pass over the list); past a dozen, one bounding box
// is cheaper than the passes.
void mergeRegions(std::vector<PixelRect>& rects);

// One per command of a draw list: what it is drawn with and where.
struct DrawItem {
  enum Kind : uint8_t { Colour, Shape, Control };
  uint64_t hash = 0;
  uint64_t context = 0;                  // the clips around it
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel bounds, y up (empty: x1 <= x0)
  Kind kind = Control;
  bool opaque = false;         // alpha 1 wherever it draws: no blending needed
  bool cover = false;          // opaque, axis-aligned and outside any clip
  bool texelPerPixel = false;  // axis-aligned, one texel to a pixel, texel centres on pixel centres
  bool axisAligned = false;
  // A picture whose every texel drawn has alpha 0: it changes no pixel.
  bool clear = false;
  // An axis-aligned picture outside any clip, drawn fully opaque: the
  // rectangle (design units) where every pixel it covers comes out
  // opaque, whatever lies below. What is drawn before it there never shows.
  bool hasInterior = false;
  float ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
  unsigned texture = 0;  // 0: draws nothing
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // A label's raster, where it lands (design units; bottom-left,
  // bottom-right, top-left, top-right).
  Vec2 textCorners[4];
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

// What the renderer knows of the pictures and labels a list draws: the
// description of a list asks it, and nothing else of the GPU.
class DrawItemSource {
 public:
  // Fills what a quad is drawn with: `texture` (0 when it cannot be drawn),
  // the texel rectangle, `opaque`, `texelPerPixel` and `clear`. With `wantInterior`
  // (an axis-aligned quad drawn fully opaque outside any clip) a picture
  // also gets its interior.
  virtual void describeQuad(const QuadCommand& q, bool wantInterior, DrawItem& item) = 0;
  // Fills a label's `texture` and `textCorners`; false when it draws
  // nothing.
  virtual bool describeText(const TextCommand& t, DrawItem& item) = 0;

 protected:
  ~DrawItemSource() = default;
};

// The frame a list is drawn into: pixels per design unit and its size.
struct DamageFrame {
  float pixelsPerUnitX = 1;
  float pixelsPerUnitY = 1;
  int width = 0;
  int height = 0;
};

// One item per command of `list`: its bounds in pixels, clipped by the
// scissors and the stencil clips around it, the clip context it is drawn
// in, and what a clip's content reaches.
void describeDrawList(const DrawList& list, const DamageFrame& frame, DrawItemSource& source,
                      std::vector<DrawItem>& items);

// Sets `list` against the last one drawn, `last` (each with its items).
// Commands are matched in order (a common prefix and suffix, then, where they
// part, the nearer of the two next matches); the bounds of every command
// left unmatched on either side are damage, within the frame, merged.
// Shapes written only into the stencil change the context of the content
// they clip, so that content counts as changed.
std::vector<PixelRect> collectDamage(const DrawList& last, const std::vector<DrawItem>& lastItems, const DrawList& list,
                                     const std::vector<DrawItem>& items, const DamageFrame& frame);

}  // namespace engine
