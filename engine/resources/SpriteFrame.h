#pragma once

#include "engine/base/Rect.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/resources/Texture2D.h"

namespace engine {

// A named region of a texture. The rectangle is in texture pixels with its
// origin at the texture's top-left corner and y growing down (as the sheet
// and QuadCommand::texRect have it); its size is the picture's upright size.
// A rotated frame is stored turned 90° clockwise in the texture, so there it
// covers rect.size with width and height swapped.
class SpriteFrame : public Ref {
 public:
  // originalSizeInPixels defaults to the rectangle's size (an untrimmed frame).
  static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated = false,
                             Vec2 offsetInPixels = {}, Size originalSizeInPixels = {});

  Texture2D* getTexture() const { return texture_.get(); }
  const Rect& getRectInPixels() const { return rect_; }
  bool isRotated() const { return rotated_; }
  // The trimmed picture's centre relative to the original's, pixels, y up.
  Vec2 getOffsetInPixels() const { return offset_; }
  Size getOriginalSizeInPixels() const { return originalSize_; }

  // Design units: pixels divided by the texture's content scale.
  Size getContentSize() const;
  Size getOriginalSize() const;
  Vec2 getOffset() const;

 private:
  SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset, Size originalSize);

  RefPtr<Texture2D> texture_;
  Rect rect_;
  bool rotated_;
  Vec2 offset_;
  Size originalSize_;
};

}  // namespace engine
