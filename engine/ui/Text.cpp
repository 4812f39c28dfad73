/*
 * Measures a string with its font to size the label, and queues one TextCommand when drawn.
 * Changes to text, font or font size pass through relayout, which takes the content size from
 * getNaturalSize, while colour and alignment wait until draw. ignoreSize_ and areaSize_ together
 * decide whether the measure, the area or a size set by hand wins.
 */
#include "engine/ui/Text.h"

#include "engine/resources/FontCache.h"
#include "engine/ui/Picture.h"

namespace engine::ui {

Text::Text() {
  ignoreSize_ = true;
  fontFile_ = FontCache::defaultFontFile();
}

Text* Text::create() {
  auto* w = new Text();
  if (!w->init()) {
    delete w;
    return nullptr;
  }
  w->autorelease();
  return w;
}

Text* Text::create(const std::string& text, const std::string& fontFile, float fontSize) {
  Text* w = create();
  if (!w) return nullptr;
  if (!fontFile.empty()) w->fontFile_ = fontFile;
  w->fontSize_ = fontSize;
  // Comes after the direct writes to fontFile_ and fontSize_, so its relayout measures with the
  // final font.
  w->setString(text);
  return w;
}

bool Text::init() {
  if (!Widget::init()) return false;
  relayout();
  return true;
}

void Text::setString(const std::string& text) {
  text_ = text;
  relayout();
}

size_t Text::getStringLength() const {
  size_t n = 0;
  for (const char c : text_) {
    // Continuation bytes have the form 10xxxxxx and are skipped: é, stored as C3 A9, counts once,
    // for C3.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

void Text::setFontSize(float size) {
  fontSize_ = size;
  relayout();
}

void Text::setFontName(const std::string& fontFile) {
  fontFile_ = fontFile.empty() ? std::string(FontCache::defaultFontFile()) : fontFile;
  relayout();
}

void Text::setTextAreaSize(const Size& size) {
  areaSize_ = size;
  // One side above zero is enough for a text area: (200, 0) wraps at 200 and getNaturalSize
  // measures the height.
  ignoreSize_ = size.width <= 0 && size.height <= 0;
  if (ignoreSize_) {
    relayout();
  } else {
    setContentSize(getNaturalSize());
  }
}

Size Text::getAutoRenderSize() const {
  const TextMetrics m = FontCache::getInstance().getFont(fontFile_).measure(text_, fontSize_, areaSize_.width);
  return {m.width, m.height};
}

Size Text::getNaturalSize() const {
  if (areaSize_.width > 0 || areaSize_.height > 0) {
    Size s = areaSize_;
    if (s.height <= 0) s.height = getAutoRenderSize().height;
    return s;
  }
  return getAutoRenderSize();
}

void Text::relayout() {
  // With ignoreSize_ off and no area, the size was set by hand and new text must not overwrite it.
  if (ignoreSize_ || areaSize_.width > 0 || areaSize_.height > 0) setContentSize(getNaturalSize());
}

void Text::draw(DrawList& list, const AffineTransform& nodeToWorld) {
  if (text_.empty()) return;
  TextCommand cmd;
  cmd.text = text_;
  cmd.fontFile = fontFile_;
  cmd.fontSize = fontSize_;
  // The two alphas multiply, with 127 added to round to nearest: 255 at opacity 128 stays 128, and
  // 128 at 128 gives 64.
  const Color4B tint = modulate(getDisplayedColor(), Color3B{textColor_.r, textColor_.g, textColor_.b},
                                static_cast<uint8_t>((textColor_.a * getDisplayedOpacity() + 127) / 255));
  cmd.color = tint;
  cmd.transform = nodeToWorld;
  cmd.area = getContentSize();
  cmd.wrapWidth = areaSize_.width > 0 ? areaSize_.width : 0;
  cmd.hAlign = hAlign_;
  cmd.vAlign = vAlign_;
  list.commands.emplace_back(std::move(cmd));
}

Widget* Text::createCloneInstance() const { return Text::create(); }

void Text::copySpecialProperties(const Widget* model) {
  const auto* m = dynamic_cast<const Text*>(model);
  if (!m) return;
  text_ = m->text_;
  fontFile_ = m->fontFile_;
  fontSize_ = m->fontSize_;
  textColor_ = m->textColor_;
  areaSize_ = m->areaSize_;
  hAlign_ = m->hAlign_;
  vAlign_ = m->vAlign_;
}

}  // namespace engine::ui
