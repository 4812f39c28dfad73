#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/scene/DrawList.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A text label drawn with a real font. Its content size is the font's
// measure of the text (the same headless and on screen) unless a text area
// is set: then the area is the content size and the text wraps at its width
// (an area of height 0 takes the wrapped text's height).
class Text : public Widget {
 public:
  static Text* create();
  // An empty font file means the engine's font.
  static Text* create(const std::string& text, const std::string& fontFile, float fontSize);

  bool init() override;

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  // Number of UTF-8 characters.
  size_t getStringLength() const;
  void setFontSize(float size);
  float getFontSize() const { return fontSize_; }
  void setFontName(const std::string& fontFile);
  // The font file in use (the engine's when none was given).
  const std::string& getFontName() const { return fontFile_; }
  void setTextColor(Color4B color) { textColor_ = color; }
  Color4B getTextColor() const { return textColor_; }
  // A zero size returns to sizing by the text.
  void setTextAreaSize(const Size& size);
  const Size& getTextAreaSize() const { return areaSize_; }
  void setTextHorizontalAlignment(TextHAlign align) { hAlign_ = align; }
  TextHAlign getTextHorizontalAlignment() const { return hAlign_; }
  void setTextVerticalAlignment(TextVAlign align) { vAlign_ = align; }
  TextVAlign getTextVerticalAlignment() const { return vAlign_; }

  // The font's measure of the text (wrapped at the area width when set).
  Size getAutoRenderSize() const;

  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  Text();
  Size getNaturalSize() const override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  void relayout();

  std::string text_;
  std::string fontFile_;
  float fontSize_ = 20;
  Color4B textColor_{255, 255, 255, 255};
  Size areaSize_;
  TextHAlign hAlign_ = TextHAlign::Left;
  TextVAlign vAlign_ = TextVAlign::Top;
};

}  // namespace engine::ui
