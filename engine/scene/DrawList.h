#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/base/TextAlign.h"
#include "engine/base/Vec2.h"

namespace engine {

class Texture2D;

// What one frame draws, in order, in world (design) units. The scene graph
// builds it during visit; a renderer turns it into pixels. Two frames whose
// lists compare equal look the same, which is how an idle window skips
// redrawing.

enum class BlendMode : uint8_t { Normal, Additive };

// A textured (or, with no texture, solid) quadrilateral.
struct QuadCommand {
  const Texture2D* texture = nullptr;  // null: solid colour
  uint64_t textureId = 0;              // compared instead of the pointer
  uint32_t textureVersion = 0;
  Vec2 corners[4];  // bottom-left, bottom-right, top-left, top-right
  Rect texRect;     // in texture pixels, origin top-left of the picture
  Color4B color;    // tint; alpha already includes the node's opacity
  BlendMode blend = BlendMode::Normal;
  bool operator==(const QuadCommand& o) const {
    return textureId == o.textureId && textureVersion == o.textureVersion && corners[0] == o.corners[0] &&
           corners[1] == o.corners[1] && corners[2] == o.corners[2] && corners[3] == o.corners[3] &&
           texRect == o.texRect && color == o.color && blend == o.blend;
  }
};

// A text label. The renderer rasterises it with the same font and metrics the
// headless measurer uses; transform maps the label's content space (origin
// bottom-left, size `area`) to world space.
struct TextCommand {
  std::string text;  // UTF-8, '\n' breaks lines
  std::string fontFile;
  float fontSize = 0;
  Color4B color;
  AffineTransform transform;
  Size area;            // the label's content size
  float wrapWidth = 0;  // 0: no wrapping
  TextHAlign hAlign = TextHAlign::Left;
  TextVAlign vAlign = TextVAlign::Top;
  bool operator==(const TextCommand&) const = default;
};

// Stencil clipping: the commands between StencilBegin and StencilContent draw
// the shape (only where its alpha exceeds alphaThreshold); the commands between
// StencilContent and StencilEnd are visible only inside the shape (outside it
// when inverted). Nests.
struct StencilBegin {
  float alphaThreshold = 0.0f;
  bool inverted = false;
  bool operator==(const StencilBegin&) const = default;
};
struct StencilContent {
  bool operator==(const StencilContent&) const = default;
};
struct StencilEnd {
  bool operator==(const StencilEnd&) const = default;
};

// Rectangular clipping in world units (list views). Nested scissors intersect.
struct ScissorBegin {
  Rect rect;
  bool operator==(const ScissorBegin&) const = default;
};
struct ScissorEnd {
  bool operator==(const ScissorEnd&) const = default;
};

using DrawCommand =
    std::variant<QuadCommand, TextCommand, StencilBegin, StencilContent, StencilEnd, ScissorBegin, ScissorEnd>;

struct DrawList {
  Color4B clearColor{0, 0, 0, 255};
  std::vector<DrawCommand> commands;

  void clear() { commands.clear(); }
  bool operator==(const DrawList&) const = default;
};

}  // namespace engine
