/*
 * Reduces a whole texture, a region or a sprite frame to the same few values (rectangle, rotation,
 * untrimmed size and trim offset) and draws them as one quad. The setters meet in the
 * three-argument setTextureRect, which works out the content size from the current texture's
 * content scale, so texture_ must be assigned before it is called. Rectangle and offset stay in
 * texture pixels; draw divides them by the scale.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"

namespace engine {

Sprite* Sprite::create() {
  auto* sprite = new Sprite();
  if (!sprite->init()) {
    delete sprite;
    return nullptr;
  }
  sprite->autorelease();
  return sprite;
}

Sprite* Sprite::create(const std::string& file) {
  // The cache logs a missing or undecodable file itself.
  Texture2D* texture = TextureCache::getInstance().addImage(file);
  if (!texture) return nullptr;
  return createWithTexture(texture);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  if (!texture) {
    logError("Sprite::createWithTexture: null texture");
    return nullptr;
  }
  Sprite* sprite = create();
  sprite->setTexture(texture);
  return sprite;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated) {
  if (!texture) {
    logError("Sprite::createWithTexture: null texture");
    return nullptr;
  }
  Sprite* sprite = create();
  // Assigned directly because setTexture would first size the sprite to the whole texture.
  sprite->texture_ = texture;
  sprite->setTextureRect(rectInPixels, rotated, rectInPixels.size);
  return sprite;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
  if (!frame) {
    logError("Sprite::createWithSpriteFrameName: no sprite frame '%s' in the cache", name.c_str());
    return nullptr;
  }
  return createWithSpriteFrame(frame);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  if (!frame) {
    logError("Sprite::createWithSpriteFrame: null sprite frame");
    return nullptr;
  }
  Sprite* sprite = create();
  sprite->setSpriteFrame(frame);
  return sprite;
}

bool Sprite::init() {
  if (!Node::init()) return false;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  return true;
}

void Sprite::setTexture(Texture2D* texture) {
  texture_ = texture;
  // An empty rectangle and zero content size leave nothing of the previous picture, and draw
  // returns early.
  if (!texture) {
    setTextureRect(Rect(), false, Size());
    return;
  }
  const Size pixels(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
  setTextureRect(Rect(Vec2(), pixels), false, pixels);
}

bool Sprite::setTexture(const std::string& file) {
  Texture2D* texture = TextureCache::getInstance().addImage(file);
  // On failure the sprite keeps the picture it had.
  if (!texture) return false;
  setTexture(texture);
  return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
  if (!frame) {
    logError("Sprite::setSpriteFrame: null sprite frame");
    return;
  }
  texture_ = frame->getTexture();
  setTextureRect(frame->getRectInPixels(), frame->isRotated(), frame->getOriginalSizeInPixels());
  // Must follow setTextureRect, which resets the offset to zero.
  offsetPixels_ = frame->getOffsetInPixels();
}

bool Sprite::setSpriteFrame(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
  if (!frame) {
    logError("Sprite::setSpriteFrame: no sprite frame '%s' in the cache", name.c_str());
    return false;
  }
  setSpriteFrame(frame);
  return true;
}

void Sprite::setTextureRect(const Rect& rectInPixels) { setTextureRect(rectInPixels, false, rectInPixels.size); }

void Sprite::setTextureRect(const Rect& rectInPixels, bool rotated, const Size& untrimmedSizeInPixels) {
  rect_ = rectInPixels;
  rectRotated_ = rotated;
  untrimmedPixels_ = untrimmedSizeInPixels;
  // Clears the trim offset of an earlier frame, which would otherwise shift the new picture.
  offsetPixels_ = Vec2();
  const float scale = texture_ ? texture_->getContentScale() : 1.0f;
  // A 200 by 100 pixel picture at content scale 2 becomes 100 by 50 units. With no texture the
  // scale counts as 1.
  setContentSize(Size(untrimmedSizeInPixels.width / scale, untrimmedSizeInPixels.height / scale));
}

void Sprite::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
  const float scale = texture_->getContentScale();
  const float w = rect_.size.width / scale;
  const float h = rect_.size.height / scale;
  const Size& full = getContentSize();
  // A trimmed picture sits at its offset from the untrimmed centre; a flip
  // mirrors that offset too.
  float ox = (full.width - w) / 2 + offsetPixels_.x / scale;
  float oy = (full.height - h) / 2 + offsetPixels_.y / scale;
  // With an untrimmed width of 100, a trimmed width of 60 and an offset of 10, ox is 20 + 10 = 30;
  // flipped it becomes 100 - 30 - 60 = 10, the same margin on the other side.
  if (flippedX_) ox = full.width - ox - w;
  if (flippedY_) oy = full.height - oy - h;

  // Takes a corner of the picture as 0 or 1 per axis and returns its world position. A flip swaps
  // the ends of an axis, so the picture mirrors inside its rectangle while texRect stays the same.
  auto place = [&](int ix, int iy) {
    if (flippedX_) ix = 1 - ix;
    if (flippedY_) iy = 1 - iy;
    return nodeToWorld.apply(Vec2(ox + static_cast<float>(ix) * w, oy + static_cast<float>(iy) * h));
  };

  QuadCommand q;
  q.texture = texture_.get();
  q.textureId = texture_->id();
  q.textureVersion = texture_->version();
  q.color = Color4B(getDisplayedColor(), getDisplayedOpacity());
  q.blend = blend_;
  // corners[i] receives the texture region's corner i (bottom-left,
  // bottom-right, top-left, top-right). A frame stored turned clockwise has
  // the picture's bottom-right at the region's bottom-left, and so on round.
  if (rectRotated_) {
    // rect_ holds the upright size, but the texture stores the picture on its side: a 40 by 20
    // picture covers 20 by 40 texture pixels.
    q.texRect = Rect(rect_.origin, Size(rect_.size.height, rect_.size.width));
    q.corners[0] = place(1, 0);
    q.corners[1] = place(1, 1);
    q.corners[2] = place(0, 0);
    q.corners[3] = place(0, 1);
  } else {
    q.texRect = rect_;
    q.corners[0] = place(0, 0);
    q.corners[1] = place(1, 0);
    q.corners[2] = place(0, 1);
    q.corners[3] = place(1, 1);
  }
  list.commands.emplace_back(q);
}

}  // namespace engine
