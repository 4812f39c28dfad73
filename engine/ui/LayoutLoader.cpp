#include "engine/ui/LayoutLoader.h"

#include <mutex>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutDocument.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"

namespace engine::ui {
namespace {

TextHAlign hAlignOf(const std::string& s) {
  if (s == "center") return TextHAlign::Center;
  if (s == "right") return TextHAlign::Right;
  return TextHAlign::Left;
}

TextVAlign vAlignOf(const std::string& s) {
  if (s == "center") return TextVAlign::Center;
  if (s == "bottom") return TextVAlign::Bottom;
  return TextVAlign::Top;
}

// Whether this missing picture of a layout file was reported already. A card
// layout is loaded 52 times a deal; its missing frame is one fault, so one
// line. Only real files count: an in-memory layout has no name to key on.
bool firstReport(const std::string& file, const std::string& path, const char* key, const std::string& picture) {
  const std::string resolved = FileUtils::getInstance().fullPathForFilename(file);
  if (resolved.empty()) return true;
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::lock_guard lock(mutex);
  return reported.insert(resolved + '\n' + path + '\n' + key + '\n' + picture).second;
}

// Loads a referenced picture; a missing one is worth a warning, not a failure.
Picture pictureFor(const PictureRef& ref, const std::string& file, const std::string& path, const char* key) {
  Picture p = loadPicture(ref.file, ref.plist);
  if (!p.valid() && firstReport(file, path, key, ref.file)) {
    logWarning("LayoutLoader: %s: %s: %s picture '%s' (%s) not found; the widget shows nothing", file.c_str(),
               path.c_str(), key, ref.file.c_str(), ref.plist ? "sprite frame" : "image file");
  }
  return p;
}

// Built by appending: GCC 12 at -O3 reports a bogus -Wrestrict overlap for the
// same expression written as a chain of operator+.
std::string childPath(const std::string& parent, const WidgetDesc& child, size_t index) {
  std::string path = parent;
  path += '/';
  if (child.name.empty()) {
    path += '[';
    path += std::to_string(index);
    path += ']';
  } else {
    path += child.name;
  }
  return path;
}

// Size keys: a size in the file fixes the widget's size (the picture
// stretches to it); without one the widget takes its picture's size.
void applyFixedSize(Widget* w, const WidgetDesc& d) {
  if (!d.size) return;
  w->ignoreContentAdaptWithSize(false);
  w->setContentSize(*d.size);
}

}  // namespace

Widget* LayoutLoader::createNodeWithFile(const std::string& file) {
  FileUtils& fu = FileUtils::getInstance();
  if (!fu.isFileExist(file)) {
    logError("LayoutLoader: %s: file not found", file.c_str());
    return nullptr;
  }
  // A file that exists but cannot be read is reported by FileUtils itself.
  std::optional<std::string> text = fu.getStringFromFile(file);
  if (!text) return nullptr;
  return createNodeWithString(*text, file);
}

Widget* LayoutLoader::createNodeWithString(const std::string& json, const std::string& sourceName) {
  std::string fault;
  std::optional<WidgetDesc> desc = parseLayoutDocument(json, &fault);
  if (!desc) {
    logError("LayoutLoader: %s: %s", sourceName.c_str(), fault.c_str());
    return nullptr;
  }
  if (desc->type == LayoutNodeType::Sprite) {
    logError("LayoutLoader: %s: root: the root must be a widget, not a Sprite", sourceName.c_str());
    return nullptr;
  }
  // The tree is held here until it is complete; on any failure it goes with
  // `root` and nothing half-built escapes.
  RefPtr<Node> root(build(*desc, sourceName, "root"));
  if (!root) {
    logError("LayoutLoader: %s: could not create the widgets", sourceName.c_str());
    return nullptr;
  }
  auto* widget = dynamic_cast<Widget*>(root.get());
  return widget;  // still owned by the autorelease pool
}

Node* LayoutLoader::build(const WidgetDesc& d, const std::string& file, const std::string& path) {
  Node* node = nullptr;
  Widget* widget = nullptr;
  switch (d.type) {
    case LayoutNodeType::Node: {
      widget = Widget::create();
      if (widget) widget->setAnchorPoint(Vec2(0, 0));
      if (widget && d.size) widget->setContentSize(*d.size);
      node = widget;
      break;
    }
    case LayoutNodeType::Layout:
    case LayoutNodeType::ListView: {
      Layout* layout = nullptr;
      if (d.type == LayoutNodeType::ListView) {
        ListView* list = ListView::create();
        if (list) {
          list->setDirection(d.horizontal ? ListView::Direction::HORIZONTAL : ListView::Direction::VERTICAL);
          list->setItemsMargin(d.itemMargin);
          list->setBounceEnabled(d.bounce);
          list->setClippingEnabled(d.clipping.value_or(true));
        }
        layout = list;
      } else {
        layout = Layout::create();
        if (layout) layout->setClippingEnabled(d.clipping.value_or(false));
      }
      if (!layout) return nullptr;
      // In a file every widget type anchors at its centre unless it says
      // otherwise; panels made in code keep their corner anchor.
      layout->setAnchorPoint(Vec2(0.5f, 0.5f));
      if (d.backgroundColor) {
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(*d.backgroundColor);
      }
      layout->setBackGroundColorOpacity(static_cast<uint8_t>(d.backgroundOpacity));
      if (d.backgroundImage) layout->bgImage_ = pictureFor(*d.backgroundImage, file, path, "backgroundImage");
      if (d.size) layout->setContentSize(*d.size);
      widget = layout;
      node = layout;
      break;
    }
    case LayoutNodeType::ImageView: {
      ImageView* image = ImageView::create();
      if (!image) return nullptr;
      if (d.capInsets) {
        image->setScale9Enabled(true);
        image->setCapInsets(*d.capInsets);
      }
      applyFixedSize(image, d);
      if (d.image) image->setPicture(pictureFor(*d.image, file, path, "image"));
      widget = image;
      node = image;
      break;
    }
    case LayoutNodeType::Button: {
      Button* button = Button::create();
      if (!button) return nullptr;
      if (d.capInsets) {
        button->setScale9Enabled(true);
        button->setCapInsets(*d.capInsets);
      }
      applyFixedSize(button, d);
      if (d.normal) button->normal_ = pictureFor(*d.normal, file, path, "normal");
      if (d.pressed) button->pressed_ = pictureFor(*d.pressed, file, path, "pressed");
      if (d.disabled) button->disabled_ = pictureFor(*d.disabled, file, path, "disabled");
      button->adaptContentSize();
      if (d.title) {
        button->setTitleText(d.title->text);
        if (d.title->fontSize > 0) button->setTitleFontSize(d.title->fontSize);
        if (d.title->color) button->setTitleColor(*d.title->color);
      }
      button->setPressedActionEnabled(d.zoomOnTouch);
      widget = button;
      node = button;
      break;
    }
    case LayoutNodeType::Text: {
      // A label's size is its text's (or its text area's); `size` does not apply.
      Text* text = Text::create(d.text, d.font, d.fontSize);
      if (!text) return nullptr;
      text->setTextHorizontalAlignment(hAlignOf(d.hAlign));
      text->setTextVerticalAlignment(vAlignOf(d.vAlign));
      if (d.areaSize) text->setTextAreaSize(*d.areaSize);
      widget = text;
      node = text;
      break;
    }
    case LayoutNodeType::TextAtlas: {
      TextAtlas* atlas = TextAtlas::create();
      if (!atlas) return nullptr;
      atlas->itemWidth_ = d.itemWidth;
      atlas->itemHeight_ = d.itemHeight;
      atlas->startChar_ = d.startChar;
      if (d.charMap) atlas->map_ = pictureFor(*d.charMap, file, path, "charMap");
      atlas->setString(d.text);
      widget = atlas;
      node = atlas;
      break;
    }
    case LayoutNodeType::CheckBox: {
      CheckBox* box = CheckBox::create();
      if (!box) return nullptr;
      applyFixedSize(box, d);
      if (d.background) box->background_ = pictureFor(*d.background, file, path, "background");
      if (d.cross) box->cross_ = pictureFor(*d.cross, file, path, "cross");
      box->adaptContentSize();
      box->setSelected(d.selected);
      widget = box;
      node = box;
      break;
    }
    case LayoutNodeType::Sprite: {
      Sprite* sprite = Sprite::create();
      if (!sprite) return nullptr;
      if (d.image) {
        // Probe first: the sprite's own setters log a miss too, and one line
        // per missing picture is enough.
        const bool present = d.image->plist
                                 ? SpriteFrameCache::getInstance().getSpriteFrameByName(d.image->file) != nullptr
                                 : FileUtils::getInstance().isFileExist(d.image->file);
        if (!present) {
          logWarning("LayoutLoader: %s: %s: image picture '%s' (%s) not found; the sprite shows nothing", file.c_str(),
                     path.c_str(), d.image->file.c_str(), d.image->plist ? "sprite frame" : "image file");
        } else if (d.image->plist) {
          sprite->setSpriteFrame(d.image->file);
        } else {
          sprite->setTexture(d.image->file);
        }
      }
      sprite->setFlippedX(d.flipX);
      sprite->setFlippedY(d.flipY);
      node = sprite;
      break;
    }
  }
  if (!node) return nullptr;

  node->setName(d.name);
  node->setTag(d.tag);
  if (d.anchor) node->setAnchorPoint(*d.anchor);
  node->setPosition(d.position);
  node->setScaleX(d.scale.x);
  node->setScaleY(d.scale.y);
  node->setRotation(d.rotation);
  node->setVisible(d.visible);
  node->setOpacity(static_cast<uint8_t>(d.opacity));
  node->setCascadeOpacityEnabled(d.cascadeOpacity);
  node->setColor(d.color);
  node->setLocalZOrder(d.zOrder);
  if (widget) {
    if (d.touchEnabled) widget->setTouchEnabled(*d.touchEnabled);
    widget->setFlippedX(d.flipX);
    widget->setFlippedY(d.flipY);
  }

  for (size_t i = 0; i < d.children.size(); ++i) {
    const WidgetDesc& c = d.children[i];
    Node* child = build(c, file, childPath(path, c, i));
    if (!child) return nullptr;
    // A list view takes widget children as its items, in file order.
    node->addChild(child, c.zOrder);
  }
  return node;
}

}  // namespace engine::ui
