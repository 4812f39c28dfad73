/*
 * Loads one picture and draws it over the widget's content rectangle. loadTexture looks the
 * picture up and passes the result, found or not, to setPicture, which replaces the old picture
 * and adapts the size if the new one is valid; draw emits nothing while the picture is invalid.
 */
#include "engine/ui/ImageView.h"

#include "engine/base/Log.h"

namespace engine::ui {

ImageView* ImageView::create() {
  auto* w = new ImageView();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

ImageView* ImageView::create(const std::string& file, TextureResType type) {
  ImageView* w = create();
  if (w) w->loadTexture(file, type);
  return w;
}

bool ImageView::init() { return Widget::init(); }

bool ImageView::loadTexture(const std::string& file, TextureResType type) {
  // An empty name leaves the present picture in place, unlike a name that is not found, which
  // replaces it with an invalid one.
  if (file.empty()) return false;
  const bool fromSheet = type == TextureResType::PLIST;
  Picture p = loadPicture(file, fromSheet);
  // Read before p is moved into setPicture, since p's state is not to be relied on afterwards.
  const bool found = p.valid();
  if (!found) {
    logWarning("ImageView '%s': picture '%s' (%s) not found; showing nothing", getName().c_str(), file.c_str(),
               fromSheet ? "sprite frame" : "image file");
  }
  setPicture(std::move(p));
  return found;
}

void ImageView::setPicture(Picture picture) {
  picture_ = std::move(picture);
  // A missing picture keeps the size the widget had.
  if (picture_.valid()) adaptContentSize();
}

void ImageView::setScale9Enabled(bool enabled) { switchScale9(scale9_, enabled); }

void ImageView::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  if (!picture_.valid()) return;
  const Size s = getContentSize();
  const Color4B color = modulate(getDisplayedColor(), Color3B::white(), getDisplayedOpacity());
  const Rect insets = effectiveCapInsets(capInsets_, picture_.size());
  // The insets take effect through a non-null pointer, so with nine-slice off the whole picture is
  // stretched evenly.
  appendPicture(list, picture_, nodeToWorld, Rect(0, 0, s.width, s.height), color, flippedX_, flippedY_,
                scale9_.on ? &insets : nullptr);
}

Widget* ImageView::createCloneInstance() const { return ImageView::create(); }

void ImageView::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const ImageView*>(model);
  if (!m) return;
  scale9_ = m->scale9_;
  capInsets_ = m->capInsets_;
  picture_ = m->picture_;
}

}  // namespace engine::ui
