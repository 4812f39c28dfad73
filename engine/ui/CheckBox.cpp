/*
 * Draws a box with an optional cross over it and flips its state on a release inside. Both picture
 * slots feed getNaturalSize, so each load adapts the size again. A touch is accepted through
 * hitTest, which also asks the captions, and onReleasedInside then toggles and notifies; draw
 * reads the same selected_ flag afterwards.
 */
#include "engine/ui/CheckBox.h"

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Text.h"

namespace engine::ui {

CheckBox::CheckBox() {
  ignoreSize_ = true;
  touchEnabled_ = true;
}

CheckBox* CheckBox::create() {
  auto* w = new CheckBox();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

CheckBox* CheckBox::create(const std::string& background, const std::string& cross, TextureResType type) {
  CheckBox* w = create();
  if (w) w->loadTextures(background, cross, type);
  return w;
}

bool CheckBox::init() { return Widget::init(); }

bool CheckBox::loadInto(Picture& slot, const std::string& file, TextureResType type, const char* which) {
  const bool fromSheet = type == TextureResType::PLIST;
  slot = loadPicture(file, fromSheet);
  if (slot.valid()) return true;
  logWarning("CheckBox '%s': %s picture '%s' (%s) not found; showing nothing", getName().c_str(), which, file.c_str(),
             fromSheet ? "sprite frame" : "image file");
  return false;
}

void CheckBox::loadTextures(const std::string& background, const std::string& cross, TextureResType type) {
  loadTextureBackGround(background, type);
  loadTextureFrontCross(cross, type);
}

bool CheckBox::loadTextureBackGround(const std::string& file, TextureResType type) {
  const bool ok = loadInto(background_, file, type, "background");
  // Runs after a failed load too, because the size may then have to come from the other picture:
  // with no background and a 30x30 cross, getNaturalSize gives 30x30.
  adaptContentSize();
  return ok;
}

bool CheckBox::loadTextureFrontCross(const std::string& file, TextureResType type) {
  const bool ok = loadInto(cross_, file, type, "cross");
  adaptContentSize();
  return ok;
}

Size CheckBox::getNaturalSize() const {
  if (background_.valid()) return background_.size();
  if (cross_.valid()) return cross_.size();
  // With neither picture valid, the current size is returned, so adapting to it does not collapse
  // the widget.
  return getContentSize();
}

bool CheckBox::hitTest(const Vec2& worldPoint) const {
  if (Widget::hitTest(worldPoint)) return true;
  for (const Node* child : getChildren()) {
    // Direct children that are Text count; other children, or labels nested deeper, do not widen
    // the touch area.
    const auto* caption = dynamic_cast<const Text*>(child);
    if (caption != nullptr && caption->isVisible() && caption->hitTest(worldPoint)) return true;
  }
  return false;
}

void CheckBox::onReleasedInside() {
  // Toggled before the callback, so a listener calling isSelected() sees the new state.
  selected_ = !selected_;
  if (!callback_) return;
  // The listener may remove this check box or replace its own callback. The reference keeps the
  // widget alive during the call, and the local copy keeps the running function alive if callback_
  // is reassigned.
  RefPtr<CheckBox> keep(this);
  Callback cb = callback_;
  cb(this, selected_ ? CheckBoxEventType::SELECTED : CheckBoxEventType::UNSELECTED);
}

void CheckBox::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  const Color3B tint = enabled_ && bright_ ? Color3B::white() : Color3B{128, 128, 128};
  const Color4B color = modulate(getDisplayedColor(), tint, getDisplayedOpacity());
  if (background_.valid()) appendPicture(list, background_, nodeToWorld, Rect(0, 0, s.width, s.height), color);
  if (selected_ && cross_.valid()) {
    // The cross keeps its own size, centred on the box, unless the box was
    // stretched: then it stretches with it.
    const Size cs = ignoreSize_ ? cross_.size() : s;
    appendPicture(list, cross_, nodeToWorld,
                  Rect((s.width - cs.width) / 2, (s.height - cs.height) / 2, cs.width, cs.height), color);
  }
}

Widget* CheckBox::createCloneInstance() const { return CheckBox::create(); }

void CheckBox::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const CheckBox*>(model);
  if (!m) return;
  // The listener is not copied, so a clone reports to nobody until it is given one.
  background_ = m->background_;
  cross_ = m->cross_;
  selected_ = m->selected_;
}

}  // namespace engine::ui
