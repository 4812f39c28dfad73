#pragma once

#include <string>

#include "engine/base/Rect.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;
class Texture2D;

// A picture: a whole texture, a rectangle of one, or a sprite frame. Anchored
// at its centre. Content size in design units is the picture's pixels divided
// by the texture's content scale (for a trimmed frame, its untrimmed size).
// Draws one quad tinted by its displayed colour and opacity.
class Sprite : public Node {
 public:
  // An empty sprite (draws nothing until it gets a texture).
  static Sprite* create();
  // Through the TextureCache; null plus a log line when the file is missing.
  static Sprite* create(const std::string& file);
  static Sprite* createWithTexture(Texture2D* texture);
  // `rectInPixels`: texture pixels, origin at the texture's top-left; its
  // size is the picture's upright size (a rotated region, stored turned
  // clockwise, covers it with width and height swapped).
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated = false);
  // From the SpriteFrameCache; null plus a log line when there is no such frame.
  static Sprite* createWithSpriteFrameName(const std::string& name);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);

  bool init() override;

  // The whole texture (null: nothing to draw); resizes the sprite.
  void setTexture(Texture2D* texture);
  // Through the TextureCache; false plus a log line when it fails.
  bool setTexture(const std::string& file);
  Texture2D* getTexture() const { return texture_.get(); }

  void setSpriteFrame(SpriteFrame* frame);
  // False plus a log line when the frame is not in the cache.
  bool setSpriteFrame(const std::string& name);

  // A region of the current texture; the content size follows it.
  void setTextureRect(const Rect& rectInPixels);
  void setTextureRect(const Rect& rectInPixels, bool rotated, const Size& untrimmedSizeInPixels);
  const Rect& getTextureRect() const { return rect_; }
  bool isTextureRectRotated() const { return rectRotated_; }

  void setFlippedX(bool flipped) { flippedX_ = flipped; }
  void setFlippedY(bool flipped) { flippedY_ = flipped; }
  bool isFlippedX() const { return flippedX_; }
  bool isFlippedY() const { return flippedY_; }

  void setBlendMode(BlendMode mode) { blend_ = mode; }
  BlendMode getBlendMode() const { return blend_; }

  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  Sprite() = default;

  RefPtr<Texture2D> texture_;
  Rect rect_;  // pixels, as stored in the texture (sizes swapped when rotated)
  bool rectRotated_ = false;
  Vec2 offsetPixels_;  // trimmed picture's centre relative to the untrimmed one, y up
  Size untrimmedPixels_;
  bool flippedX_ = false;
  bool flippedY_ = false;
  BlendMode blend_ = BlendMode::Normal;
};

}  // namespace engine
