#pragma once

#include <string>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Size.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"

namespace engine::ui {

// A picture a widget shows: a whole texture or one frame of a sprite sheet.
// Internal to the widgets; they draw it with appendPicture.
struct Picture {
  RefPtr<Texture2D> texture;
  Rect rect;             // texture pixels, origin top-left; the unrotated size of the frame
  bool rotated = false;  // stored turned 90 degrees clockwise in the sheet
  std::string source;    // what it was loaded from, for clone()
  bool fromSheet = false;

  bool valid() const { return texture.get() != nullptr; }
  // Size in design units.
  Size size() const;
};

// Loads a picture: a sprite-frame name (fromSheet) or an image file through
// the texture cache. Returns an empty picture if it is not there; the caller
// logs with its own context.
Picture loadPicture(const std::string& name, bool fromSheet);

// Appends the quads that draw `picture` stretched over `dest` (content
// space) under `nodeToWorld`. With capInsets (the stretchable centre,
// design units of the picture, from its top-left corner) the corners keep
// their size and only the edges and the centre stretch.
void appendPicture(DrawList& list, const Picture& picture, const AffineTransform& nodeToWorld, const Rect& dest,
                   Color4B color, bool flipX = false, bool flipY = false, const Rect* capInsets = nullptr);

// One quad of `texRect` (texture pixels, origin top-left; for a rotated frame
// the rect as stored in the texture) over `dest` in content space.
void appendQuad(DrawList& list, const Texture2D* texture, const Rect& texRect, bool rotated,
                const AffineTransform& nodeToWorld, const Rect& dest, Color4B color);

// A solid rectangle (texture null).
void appendSolidQuad(DrawList& list, const AffineTransform& nodeToWorld, const Rect& dest, Color4B color);

// Cap insets as drawn: an empty rectangle means the middle third each way.
Rect effectiveCapInsets(const Rect& insets, Size pictureSize);

// Colour of a quad: tint times the node's displayed colour, alpha its displayed opacity.
Color4B modulate(Color3B a, Color3B b, uint8_t opacity);

}  // namespace engine::ui
