#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class LayoutLoader;

// A touch-enabled picture with normal, pressed and disabled looks and an
// optional title. While pressed it shows the pressed picture (the normal one
// when there is none) and, with the pressed action on, grows by the zoom
// scale around its centre. Disabled (or not bright) it shows the disabled
// picture, or the normal one greyed.
class Button : public Widget {
 public:
  static Button* create();
  static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                        TextureResType type = TextureResType::LOCAL);

  bool init() override;

  void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                    TextureResType type = TextureResType::LOCAL);
  bool loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
  bool loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
  bool loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
  const std::string& getNormalFile() const { return normal_.source; }

  void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return scale9_.on; }
  void setCapInsets(const Rect& insets) { capInsets_ = insets; }
  const Rect& getCapInsets() const { return capInsets_; }

  void setTitleText(const std::string& text) { titleText_ = text; }
  const std::string& getTitleText() const { return titleText_; }
  void setTitleFontSize(float size) { titleFontSize_ = size; }
  float getTitleFontSize() const { return titleFontSize_; }
  void setTitleFontName(const std::string& file) { titleFont_ = file; }
  const std::string& getTitleFontName() const { return titleFont_; }
  void setTitleColor(Color3B color) { titleColor_ = color; }
  Color3B getTitleColor() const { return titleColor_; }

  void setPressedActionEnabled(bool enabled) { zoomOnPress_ = enabled; }
  bool isPressedActionEnabled() const { return zoomOnPress_; }
  // How much the button grows while pressed: 0.1 is 10 %.
  void setZoomScale(float scale) { zoomScale_ = scale; }
  float getZoomScale() const { return zoomScale_; }

  // Grey tint of a disabled button that has no disabled picture.
  static constexpr Color3B kDisabledTint{128, 128, 128};

  Size getVirtualRendererSize() const { return normal_.size(); }

  void visit(DrawList& list, const AffineTransform& parentToWorld) override;
  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  Button();
  Size getNaturalSize() const override { return normal_.size(); }
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  friend class LayoutLoader;
  bool loadInto(Picture& slot, const std::string& file, TextureResType type, const char* which);

  Picture normal_, pressed_, disabled_;
  Scale9State scale9_;
  Rect capInsets_;
  std::string titleText_;
  std::string titleFont_;
  float titleFontSize_ = 24;
  Color3B titleColor_ = Color3B::white();
  bool zoomOnPress_ = false;
  float zoomScale_ = 0.1f;
};

}  // namespace engine::ui
