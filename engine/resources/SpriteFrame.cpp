/*
 * Builds sprite frames measured in texture pixels and converts them to design units on request.
 * The getters divide by the texture's content scale at the time of the call, so a later
 * setContentScale() changes their results.
 */
#include "engine/resources/SpriteFrame.h"

#include <cassert>

namespace engine {

SpriteFrame::SpriteFrame(Texture2D* texture, const Rect& rect, bool rotated, Vec2 offset, Size originalSize)
    : texture_(texture), rect_(rect), rotated_(rotated), offset_(offset), originalSize_(originalSize) {}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated, Vec2 offsetInPixels,
                                 Size originalSizeInPixels) {
  if (!texture) return nullptr;
  // One dimension of zero or less is enough to replace both, so 0 x 40 also becomes the
  // rectangle's size.
  if (originalSizeInPixels.width <= 0 || originalSizeInPixels.height <= 0) originalSizeInPixels = rectInPixels.size;
  auto* frame = new SpriteFrame(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
  frame->autorelease();
  return frame;
}

Size SpriteFrame::getContentSize() const {
  const float s = texture_->getContentScale();
  return {rect_.size.width / s, rect_.size.height / s};
}

Size SpriteFrame::getOriginalSize() const {
  const float s = texture_->getContentScale();
  return {originalSize_.width / s, originalSize_.height / s};
}

Vec2 SpriteFrame::getOffset() const { return offset_ / texture_->getContentScale(); }

}  // namespace engine
