#pragma once

#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A line of characters cut from a strip picture: character c is cell
// (c - startChar) of a grid of itemWidth × itemHeight pixel cells read left
// to right, top to bottom. Characters outside the map leave a blank cell.
class TextAtlas : public Widget {
 public:
  static TextAtlas* create();
  static TextAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                           const std::string& startCharMap);

  bool init() override;

  // Returns false (one log line) when the strip picture is missing; the text
  // then measures but draws nothing.
  bool setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                   const std::string& startCharMap, TextureResType type = TextureResType::LOCAL);
  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  size_t getStringLength() const { return text_.size(); }

  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  TextAtlas() { ignoreSize_ = true; }
  Size getNaturalSize() const override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  friend class LayoutLoader;
  float cellScale() const;

  std::string text_;
  Picture map_;
  int itemWidth_ = 0;
  int itemHeight_ = 0;
  char startChar_ = '0';
};

}  // namespace engine::ui
