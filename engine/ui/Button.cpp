/*
 * Fills three picture slots from files or sprite frames and turns the current touch and enabled
 * state into draw commands. The load methods go through loadInto, which overwrites the slot
 * whether or not the picture is found; the normal picture alone sets the widget's size. When the
 * tree is drawn, visit decides the press zoom and hands over to Widget::visit, while draw picks
 * picture, tint and title from the state at that moment, so the setters need no redraw call here.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/resources/FontCache.h"

namespace engine::ui {

Button::Button() {
  ignoreSize_ = true;
  touchEnabled_ = true;
}

Button* Button::create() {
  auto* w = new Button();
  // A widget that fails init has not reached autorelease yet, so it is deleted by hand.
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
  Button* w = create();
  // A picture that fails to load does not fail the creation: the caller still gets a button, with
  // that slot empty.
  if (w) w->loadTextures(normal, pressed, disabled, type);
  return w;
}

bool Button::init() {
  if (!Widget::init()) return false;
  titleFont_ = FontCache::defaultFontFile();
  return true;
}

bool Button::loadInto(Picture& slot, const std::string& file, TextureResType type, const char* which) {
  // An empty name is a normal way to say "no such look": it clears the slot without a warning,
  // though it still returns false.
  if (file.empty()) {
    slot = Picture();
    return false;
  }
  const bool fromSheet = type == TextureResType::PLIST;
  slot = loadPicture(file, fromSheet);
  if (slot.valid()) return true;
  logWarning("Button '%s': %s picture '%s' (%s) not found; showing nothing", getName().c_str(), which, file.c_str(),
             fromSheet ? "sprite frame" : "image file");
  return false;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
  loadTextureNormal(normal, type);
  loadTexturePressed(pressed, type);
  loadTextureDisabled(disabled, type);
}

bool Button::loadTextureNormal(const std::string& file, TextureResType type) {
  const bool ok = loadInto(normal_, file, type, "normal");
  // getNaturalSize reads normal_, so a successful load here may change the size. After a failed
  // one the button keeps the size it had.
  if (ok) adaptContentSize();
  return ok;
}

bool Button::loadTexturePressed(const std::string& file, TextureResType type) {
  return loadInto(pressed_, file, type, "pressed");
}

bool Button::loadTextureDisabled(const std::string& file, TextureResType type) {
  return loadInto(disabled_, file, type, "disabled");
}

void Button::setScale9Enabled(bool enabled) { switchScale9(scale9_, enabled); }

void Button::visit(DrawList& list, const AffineTransform& parentToWorld) {
  if (!(zoomOnPress_ && highlighted_ && enabled_ && bright_) || zoomScale_ == 0) {
    Widget::visit(list, parentToWorld);
    return;
  }
  // Grow about the centre in the parent's space, so the picture, the title
  // and the children grow together while hit tests keep the real size.
  const Size s = getContentSize();
  const Vec2 c = getNodeToParentTransform().apply(Vec2(s.width / 2, s.height / 2));
  const float z = 1.0f + zoomScale_;
  // The rightmost step applies first: move the centre to the origin, scale, move back. With
  // zoomScale_ 0.1, a point 20 units left of the centre ends up 22 units left of it.
  const AffineTransform zoom = AffineTransform::translation(c.x, c.y) * AffineTransform::scaling(z, z) *
                               AffineTransform::translation(-c.x, -c.y);
  Widget::visit(list, parentToWorld * zoom);
}

void Button::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  const Rect area(0, 0, s.width, s.height);
  const Picture* pic = &normal_;
  Color3B tint = Color3B::white();
  // Disabled is tested before highlighted, so a disabled button does not show its pressed picture.
  // The tint affects the picture, not the title drawn below.
  if (!enabled_ || !bright_) {
    if (disabled_.valid()) {
      pic = &disabled_;
    } else {
      tint = kDisabledTint;
    }
  } else if (highlighted_ && pressed_.valid()) {
    pic = &pressed_;
  }
  if (pic->valid()) {
    const Rect insets = effectiveCapInsets(capInsets_, pic->size());
    appendPicture(list, *pic, nodeToWorld, area, modulate(getDisplayedColor(), tint, getDisplayedOpacity()), flippedX_,
                  flippedY_, scale9_.on ? &insets : nullptr);
  }
  if (!titleText_.empty()) {
    TextCommand cmd;
    cmd.text = titleText_;
    cmd.fontFile = titleFont_;
    cmd.fontSize = titleFontSize_;
    cmd.color = modulate(getDisplayedColor(), titleColor_, getDisplayedOpacity());
    cmd.transform = nodeToWorld;
    cmd.area = s;
    cmd.hAlign = TextHAlign::Center;
    cmd.vAlign = TextVAlign::Center;
    list.commands.emplace_back(std::move(cmd));
  }
}

Widget* Button::createCloneInstance() const { return Button::create(); }

void Button::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const Button*>(model);
  if (!m) return;
  // Fields are assigned directly, so cloning looks up no picture again and runs no size adaptation
  // here.
  normal_ = m->normal_;
  pressed_ = m->pressed_;
  disabled_ = m->disabled_;
  scale9_ = m->scale9_;
  capInsets_ = m->capInsets_;
  titleText_ = m->titleText_;
  titleFont_ = m->titleFont_;
  titleFontSize_ = m->titleFontSize_;
  titleColor_ = m->titleColor_;
  zoomOnPress_ = m->zoomOnPress_;
  zoomScale_ = m->zoomScale_;
}

}  // namespace engine::ui
