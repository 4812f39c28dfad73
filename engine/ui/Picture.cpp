#include "engine/ui/Picture.h"

#include <algorithm>

#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

namespace engine::ui {

Size Picture::size() const {
  if (!texture) return {};
  const float scale = texture->getContentScale();
  return {rect.size.width / scale, rect.size.height / scale};
}

Picture loadPicture(const std::string& name, bool fromSheet) {
  Picture p;
  p.source = name;
  p.fromSheet = fromSheet;
  if (name.empty()) return p;
  if (fromSheet) {
    // Trimmed frames are drawn over their trimmed rectangle: our sheets are
    // packed untrimmed, so the offset is always zero.
    if (SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
      p.texture = frame->getTexture();
      p.rect = frame->getRectInPixels();
      p.rotated = frame->isRotated();
    }
    return p;
  }
  // Probe first so a missing file gets the caller's one log line rather than
  // the cache's as well; a file that exists but does not decode is the
  // cache's to report.
  TextureCache& cache = TextureCache::getInstance();
  Texture2D* tex = cache.getTextureForKey(name);
  if (!tex && FileUtils::getInstance().isFileExist(name)) tex = cache.addImage(name);
  if (tex) {
    p.texture = tex;
    p.rect = Rect(0, 0, static_cast<float>(tex->getPixelsWide()), static_cast<float>(tex->getPixelsHigh()));
  }
  return p;
}

Rect effectiveCapInsets(const Rect& insets, Size pictureSize) {
  if (insets.size.width > 0 || insets.size.height > 0 || insets.origin.x > 0 || insets.origin.y > 0) {
    return insets;
  }
  return {pictureSize.width / 3, pictureSize.height / 3, pictureSize.width / 3, pictureSize.height / 3};
}

Color4B modulate(Color3B a, Color3B b, uint8_t opacity) {
  auto mul = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
  return {mul(a.r, b.r), mul(a.g, b.g), mul(a.b, b.b), opacity};
}

void appendSolidQuad(DrawList& list, const AffineTransform& nodeToWorld, const Rect& dest, Color4B color) {
  if (dest.size.width <= 0 || dest.size.height <= 0) return;
  QuadCommand q;
  q.corners[0] = nodeToWorld.apply(Vec2(dest.getMinX(), dest.getMinY()));
  q.corners[1] = nodeToWorld.apply(Vec2(dest.getMaxX(), dest.getMinY()));
  q.corners[2] = nodeToWorld.apply(Vec2(dest.getMinX(), dest.getMaxY()));
  q.corners[3] = nodeToWorld.apply(Vec2(dest.getMaxX(), dest.getMaxY()));
  q.color = color;
  list.commands.emplace_back(q);
}

void appendQuad(DrawList& list, const Texture2D* texture, const Rect& texRect, bool rotated,
                const AffineTransform& nodeToWorld, const Rect& dest, Color4B color) {
  if (dest.size.width <= 0 || dest.size.height <= 0 || texRect.size.width <= 0 || texRect.size.height <= 0) {
    return;
  }
  const Vec2 bl = nodeToWorld.apply(Vec2(dest.getMinX(), dest.getMinY()));
  const Vec2 br = nodeToWorld.apply(Vec2(dest.getMaxX(), dest.getMinY()));
  const Vec2 tl = nodeToWorld.apply(Vec2(dest.getMinX(), dest.getMaxY()));
  const Vec2 tr = nodeToWorld.apply(Vec2(dest.getMaxX(), dest.getMaxY()));
  QuadCommand q;
  q.texture = texture;
  if (texture) {
    q.textureId = texture->id();
    q.textureVersion = texture->version();
  }
  q.texRect = texRect;
  q.color = color;
  // corners[i] takes texRect's corner i. A frame stored turned clockwise has
  // the picture's bottom-left at the region's top-left, its bottom-right at
  // the region's bottom-left, and so on round.
  if (rotated) {
    q.corners[0] = br;
    q.corners[1] = tr;
    q.corners[2] = bl;
    q.corners[3] = tl;
  } else {
    q.corners[0] = bl;
    q.corners[1] = br;
    q.corners[2] = tl;
    q.corners[3] = tr;
  }
  list.commands.emplace_back(q);
}

namespace {

// Texture region of a sub-rectangle of the picture (pixels, y down from the
// picture's top-left), following the frame's rotation.
Rect subRegion(const Picture& p, float u, float v, float w, float h) {
  if (!p.rotated) return {p.rect.origin.x + u, p.rect.origin.y + v, w, h};
  return {p.rect.origin.x + (p.rect.size.height - v - h), p.rect.origin.y + u, h, w};
}

// Splits a length into (first cap, middle, last cap), shrinking the caps
// evenly when the target is shorter than both together.
void splitSpan(float total, float capA, float capB, float out[3]) {
  if (capA + capB > total && capA + capB > 0) {
    const float k = total / (capA + capB);
    out[0] = capA * k;
    out[1] = 0;
    out[2] = capB * k;
    return;
  }
  out[0] = capA;
  out[1] = total - capA - capB;
  out[2] = capB;
}

}  // namespace

void appendPicture(DrawList& list, const Picture& picture, const AffineTransform& nodeToWorld, const Rect& dest,
                   Color4B color, bool flipX, bool flipY, const Rect* capInsets) {
  if (!picture.valid() || dest.size.width <= 0 || dest.size.height <= 0) return;
  AffineTransform t = nodeToWorld;
  // Mirroring the destination swaps which corner each texel lands on, which
  // is exactly a flipped picture, for one quad or nine.
  if (flipX || flipY) {
    const float sx = flipX ? -1.0f : 1.0f, sy = flipY ? -1.0f : 1.0f;
    const float ox = flipX ? 2 * dest.getMinX() + dest.size.width : 0;
    const float oy = flipY ? 2 * dest.getMinY() + dest.size.height : 0;
    t = t * AffineTransform{sx, 0, 0, sy, ox, oy};
  }
  const Texture2D* tex = picture.texture.get();
  if (!capInsets) {
    appendQuad(list, tex, subRegion(picture, 0, 0, picture.rect.size.width, picture.rect.size.height), picture.rotated,
               t, dest, color);
    return;
  }
  const float scale = tex->getContentScale();
  const Size ps = picture.size();
  // Clamp the centre into the picture so a bad inset cannot sample outside it.
  const float cx = std::clamp(capInsets->origin.x, 0.0f, ps.width);
  const float cy = std::clamp(capInsets->origin.y, 0.0f, ps.height);
  const float cw = std::clamp(capInsets->size.width, 0.0f, ps.width - cx);
  const float ch = std::clamp(capInsets->size.height, 0.0f, ps.height - cy);
  // Source spans in picture design units; columns left to right, rows top to bottom.
  const float srcCol[3] = {cx, cw, ps.width - cx - cw};
  const float srcRow[3] = {cy, ch, ps.height - cy - ch};
  float dstCol[3], dstRow[3];
  splitSpan(dest.size.width, srcCol[0], srcCol[2], dstCol);
  splitSpan(dest.size.height, srcRow[0], srcRow[2], dstRow);
  float su = 0, dx = dest.getMinX();
  for (int c = 0; c < 3; ++c) {
    float sv = 0, dyTop = dest.getMaxY();
    for (int r = 0; r < 3; ++r) {
      if (srcCol[c] > 0 && srcRow[r] > 0 && dstCol[c] > 0 && dstRow[r] > 0) {
        const Rect region = subRegion(picture, su * scale, sv * scale, srcCol[c] * scale, srcRow[r] * scale);
        appendQuad(list, tex, region, picture.rotated, t, Rect(dx, dyTop - dstRow[r], dstCol[c], dstRow[r]), color);
      }
      sv += srcRow[r];
      dyTop -= dstRow[r];
    }
    su += srcCol[c];
    dx += dstCol[c];
  }
}

}  // namespace engine::ui
