#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A panel: an optional solid background colour, an optional background
// picture stretched over it, and optional clipping of its children to its
// rectangle. Panels anchor at their bottom-left corner (0, 0), unlike the
// other widgets, so a panel placed at a point covers the area above and to
// the right of it.
class Layout : public Widget {
 public:
  enum class BackGroundColorType { NONE, SOLID };

  static Layout* create();
  bool init() override;

  void setBackGroundColorType(BackGroundColorType type) { colorType_ = type; }
  BackGroundColorType getBackGroundColorType() const { return colorType_; }
  void setBackGroundColor(Color3B color) { bgColor_ = color; }
  Color3B getBackGroundColor() const { return bgColor_; }
  // Multiplies with the panel's own (displayed) opacity.
  void setBackGroundColorOpacity(uint8_t opacity) { bgOpacity_ = opacity; }
  uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }

  // A missing picture logs one line and shows none.
  bool setBackGroundImage(const std::string& file, TextureResType type = TextureResType::LOCAL);
  void removeBackGroundImage();
  const std::string& getBackGroundImageFile() const { return bgImage_.source; }
  void setBackGroundImageScale9Enabled(bool enabled) { bgScale9_ = enabled; }
  bool isBackGroundImageScale9Enabled() const { return bgScale9_; }
  void setBackGroundImageCapInsets(const Rect& insets) { bgCapInsets_ = insets; }

  // Children are drawn (and can be touched) only inside the panel.
  void setClippingEnabled(bool enabled) { clipping_ = enabled; }
  bool isClippingEnabled() const { return clipping_; }
  bool getClippingRectInWorld(Rect& out) const override;

  void visit(DrawList& list, const AffineTransform& parentToWorld) override;
  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;

 protected:
  Layout() = default;
  // Drawn after the children, inside the clip (a list view's scroll bar).
  virtual void drawOverlay(DrawList&, const AffineTransform&) {}
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  friend class LayoutLoader;

  BackGroundColorType colorType_ = BackGroundColorType::NONE;
  Color3B bgColor_ = Color3B::white();
  uint8_t bgOpacity_ = 255;
  Picture bgImage_;
  bool bgScale9_ = false;
  Rect bgCapInsets_;
  bool clipping_ = false;
};

}  // namespace engine::ui
