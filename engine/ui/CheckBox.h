#pragma once

#include <functional>
#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class CheckBoxEventType { SELECTED, UNSELECTED };

// A box picture with a cross (check mark) picture over it while selected. A
// touch released on the box, or on a caption shown beside it (a text label
// child), toggles it and reports the new state; setting the state from code
// reports nothing.
class CheckBox : public Widget {
 public:
  using EventType = CheckBoxEventType;
  using Callback = std::function<void(Ref* sender, CheckBoxEventType type)>;

  static CheckBox* create();
  static CheckBox* create(const std::string& background, const std::string& cross,
                          TextureResType type = TextureResType::LOCAL);

  bool init() override;

  void loadTextures(const std::string& background, const std::string& cross,
                    TextureResType type = TextureResType::LOCAL);
  bool loadTextureBackGround(const std::string& file, TextureResType type = TextureResType::LOCAL);
  bool loadTextureFrontCross(const std::string& file, TextureResType type = TextureResType::LOCAL);

  void setSelected(bool selected) { selected_ = selected; }
  bool isSelected() const { return selected_; }

  // Replaces the listener; an empty function removes it.
  void addEventListener(Callback callback) { callback_ = std::move(callback); }

  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;
  // The box and the boxes of its shown captions, as desktop check boxes take
  // a click on their words.
  bool hitTest(const Vec2& worldPoint) const override;

 protected:
  CheckBox();
  Size getNaturalSize() const override;
  void onReleasedInside() override;
  Widget* createCloneInstance() const override;
  void copySpecialProperties(const Widget* model) override;

 private:
  friend class LayoutLoader;
  bool loadInto(Picture& slot, const std::string& file, TextureResType type, const char* which);

  Picture background_, cross_;
  bool selected_ = false;
  Callback callback_;
};

}  // namespace engine::ui
