/*
 * Shows text as cells cut from one character strip. setProperty stores the cell size, the first
 * character and the picture, while setString changes only the text; both end by letting the widget
 * follow its natural size if it is set to. draw then turns each byte into a grid cell and spreads
 * the cells over the content size.
 */
#include "engine/ui/TextAtlas.h"

#include "engine/base/Log.h"

namespace engine::ui {

TextAtlas* TextAtlas::create() {
  auto* w = new TextAtlas();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

TextAtlas* TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                             const std::string& startCharMap) {
  TextAtlas* w = create();
  if (w) w->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
  return w;
}

bool TextAtlas::init() { return Widget::init(); }

bool TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                            const std::string& startCharMap, TextureResType type) {
  // A zero or negative cell size is kept as 0, which makes that natural dimension 0 and stops draw
  // before it divides by it.
  itemWidth_ = itemWidth > 0 ? itemWidth : 0;
  itemHeight_ = itemHeight > 0 ? itemHeight : 0;
  // Only the first byte counts; an empty map start means the strip begins at '0'.
  startChar_ = startCharMap.empty() ? '0' : startCharMap[0];
  map_ = loadPicture(charMapFile, type == TextureResType::PLIST);
  const bool found = map_.valid();
  if (!found) {
    logWarning("TextAtlas '%s': character map '%s' not found; showing nothing", getName().c_str(), charMapFile.c_str());
  }
  text_ = text;
  adaptContentSize();
  return found;
}

void TextAtlas::setString(const std::string& text) {
  text_ = text;
  adaptContentSize();
}

float TextAtlas::cellScale() const {
  // Cells are given in pixels of the strip; without it, one pixel per unit.
  return map_.valid() ? map_.texture->getContentScale() : 1.0f;
}

Size TextAtlas::getNaturalSize() const {
  const float s = cellScale();
  // Three characters of 20 pixels at content scale 2 measure 3 * 20 / 2 = 30 units.
  return {static_cast<float>(text_.size()) * static_cast<float>(itemWidth_) / s,
          text_.empty() ? 0.0f : static_cast<float>(itemHeight_) / s};
}

void TextAtlas::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  if (!map_.valid() || itemWidth_ <= 0 || itemHeight_ <= 0 || map_.rotated) return;
  const int columns = static_cast<int>(map_.rect.size.width) / itemWidth_;
  const int rows = static_cast<int>(map_.rect.size.height) / itemHeight_;
  if (columns <= 0 || rows <= 0) return;
  const Size content = getContentSize();
  const Size natural = getNaturalSize();
  // A content size set by hand stretches the cells evenly.
  const float cw = text_.empty() || natural.width <= 0 ? 0 : content.width / static_cast<float>(text_.size());
  const float ch = natural.height <= 0 ? 0 : content.height;
  const Color4B color = modulate(getDisplayedColor(), Color3B::white(), getDisplayedOpacity());
  for (size_t i = 0; i < text_.size(); ++i) {
    // Compared as unsigned bytes, so values from 128 up do not turn negative. With startChar_ '0'
    // and 5 columns, '7' gives index 7: column 2, row 1.
    const int index = static_cast<unsigned char>(text_[i]) - static_cast<unsigned char>(startChar_);
    // Skipping still advances i, so the character keeps its width as a gap.
    if (index < 0 || index >= columns * rows) continue;
    const Rect cell(map_.rect.origin.x + static_cast<float>((index % columns) * itemWidth_),
                    map_.rect.origin.y + static_cast<float>((index / columns) * itemHeight_),
                    static_cast<float>(itemWidth_), static_cast<float>(itemHeight_));
    appendQuad(list, map_.texture.get(), cell, false, nodeToWorld, Rect(cw * static_cast<float>(i), 0, cw, ch), color);
  }
}

Widget* TextAtlas::createCloneInstance() const { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const TextAtlas*>(model);
  if (!m) return;
  // Nothing is resized here: copyProperties sets the model's content size after this returns.
  text_ = m->text_;
  map_ = m->map_;
  itemWidth_ = m->itemWidth_;
  itemHeight_ = m->itemHeight_;
  startChar_ = m->startChar_;
}

}  // namespace engine::ui
