#pragma once

#include <string>

#include "engine/base/Rect.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class LayoutLoader;

// Shows one picture: an image file or a sprite-sheet frame. By default it
// takes the picture's size; after ignoreContentAdaptWithSize(false) (or with
// nine-slice on) it keeps its content size and stretches the picture over it.
class ImageView : public Widget {
 public:
  static ImageView* create();
  static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);

  bool init() override;

  // A picture that cannot be found logs one line, keeps the widget's size
  // and draws nothing; returns false then.
  bool loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
  const std::string& getTextureFile() const { return picture_.source; }
  TextureResType getTextureResType() const {
    return picture_.fromSheet ? TextureResType::PLIST : TextureResType::LOCAL;
  }
  bool hasPicture() const { return picture_.valid(); }

  // Nine-slice: the corners outside the cap insets keep their size.
  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return scale9_.on; }
  // The stretchable centre, in design units of the picture from its
  // top-left corner. An empty rectangle stretches the middle third.
  void setCapInsets(const Rect& insets) { capInsets_ = insets; }
  const Rect& getCapInsets() const { return capInsets_; }

  Size getVirtualRendererSize() const { return picture_.size(); }

  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  ImageView() { ignoreSize_ = true; }
  Size getNaturalSize() const override { return picture_.size(); }
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  friend class LayoutLoader;
  void setPicture(Picture picture);

  Picture picture_;
  Scale9State scale9_;
  Rect capInsets_;
};

}  // namespace engine::ui
