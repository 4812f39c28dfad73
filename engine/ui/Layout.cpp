/*
 * Draws a panel's background and wraps everything inside it in an optional scissor rectangle.
 * visit brackets the base class traversal and the overlay with a begin and an end command, while
 * draw adds the colour first and the picture over it. getClippingRectInWorld builds its rectangle
 * from the same content size, so the two must be changed together.
 */
#include "engine/ui/Layout.h"

#include "engine/base/Log.h"

namespace engine::ui {

Layout* Layout::create() {
  auto* w = new Layout();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

bool Layout::init() {
  if (!Widget::init()) return false;
  setAnchorPoint(Vec2(0, 0));
  return true;
}

bool Layout::setBackGroundImage(const std::string& file, TextureResType type) {
  const bool fromSheet = type == TextureResType::PLIST;
  bgImage_ = loadPicture(file, fromSheet);
  if (bgImage_.valid()) return true;
  logWarning("Layout '%s': background picture '%s' (%s) not found; showing none", getName().c_str(), file.c_str(),
             fromSheet ? "sprite frame" : "image file");
  return false;
}

void Layout::removeBackGroundImage() { bgImage_ = Picture(); }

bool Layout::getClippingRectInWorld(Rect& out) const {
  // With clipping off, out is left untouched; callers must check the result before reading it.
  if (!clipping_) return false;
  const Size s = getContentSize();
  out = getNodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
  return true;
}

void Layout::visit(DrawList& list, const AffineTransform& parentToWorld) {
  // Leaving before ScissorBegin is pushed keeps the begin and end commands paired for a hidden
  // panel.
  if (!isVisible()) return;
  const AffineTransform nodeToWorld = parentToWorld * getNodeToParentTransform();
  // The same rectangle hit tests use (getClippingRectInWorld), so what is
  // cut off can neither be seen nor touched.
  if (clipping_) {
    const Size s = getContentSize();
    list.commands.emplace_back(ScissorBegin{nodeToWorld.apply(Rect(0, 0, s.width, s.height))});
  }
  Widget::visit(list, parentToWorld);
  // Comes after the children so the overlay lies on top, and before ScissorEnd so it is clipped as
  // well.
  drawOverlay(list, nodeToWorld);
  if (clipping_) list.commands.emplace_back(ScissorEnd{});
}

void Layout::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  const Rect area(0, 0, s.width, s.height);
  if (colorType_ == BackGroundColorType::SOLID) {
    // Adding 127 rounds to the nearest value instead of down: 100 * 150 = 15000 gives 59, where
    // plain division gives 58. Two full opacities give 255, so the cast does not overflow.
    const auto alpha = static_cast<uint8_t>((bgOpacity_ * getDisplayedOpacity() + 127) / 255);
    if (alpha > 0) appendSolidQuad(list, nodeToWorld, area, modulate(getDisplayedColor(), bgColor_, alpha));
  }
  if (bgImage_.valid()) {
    const Rect insets = effectiveCapInsets(bgCapInsets_, bgImage_.size());
    appendPicture(list, bgImage_, nodeToWorld, area,
                  modulate(getDisplayedColor(), Color3B::white(), getDisplayedOpacity()), false, false,
                  bgScale9_ ? &insets : nullptr);
  }
}

Widget* Layout::createCloneInstance() const { return Layout::create(); }

void Layout::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const Layout*>(model);
  if (!m) return;
  colorType_ = m->colorType_;
  bgColor_ = m->bgColor_;
  bgOpacity_ = m->bgOpacity_;
  bgImage_ = m->bgImage_;
  bgScale9_ = m->bgScale9_;
  bgCapInsets_ = m->bgCapInsets_;
  clipping_ = m->clipping_;
}

}  // namespace engine::ui
