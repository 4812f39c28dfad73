#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace engine::ui {

// The parsed, fully validated form of a layout file (schema in
// assets/FORMATS.md). LayoutLoader checks the whole document into this value
// first and builds widgets only from a document that passed, so a bad file
// never yields half a tree.

enum class LayoutNodeType { Node, Layout, ImageView, Button, Text, TextAtlas, ListView, CheckBox, Sprite };

struct PictureRef {
  std::string file;
  bool plist = false;  // a frame of a loaded sprite sheet; else an image file
};

struct TitleDesc {
  std::string text;
  float fontSize = 0;  // 0: the button's default
  std::optional<Color3B> color;
};

struct WidgetDesc {
  LayoutNodeType type = LayoutNodeType::Node;
  std::string name;
  int tag = -1;
  Vec2 position;
  std::optional<Vec2> anchor;
  std::optional<Size> size;
  Vec2 scale{1, 1};
  float rotation = 0;
  bool visible = true;
  int opacity = 255;
  bool cascadeOpacity = false;
  Color3B color;
  int zOrder = 0;
  std::optional<bool> touchEnabled;
  bool flipX = false;
  bool flipY = false;

  // ImageView, Sprite
  std::optional<PictureRef> image;
  // ImageView, Button (a nine-slice picture when set)
  std::optional<Rect> capInsets;
  // Button
  std::optional<PictureRef> normal, pressed, disabled;
  std::optional<TitleDesc> title;
  bool zoomOnTouch = true;
  // Text, TextAtlas
  std::string text;
  std::string font;  // empty: the engine font
  float fontSize = 20;
  std::string hAlign = "left";
  std::string vAlign = "top";
  std::optional<Size> areaSize;
  // TextAtlas
  std::optional<PictureRef> charMap;
  int itemWidth = 0;  // pixels of the strip picture
  int itemHeight = 0;
  char startChar = '0';
  // ListView
  bool horizontal = false;
  float itemMargin = 0;
  bool bounce = false;
  // ListView, Layout (ListView defaults to clipping)
  std::optional<bool> clipping;
  // CheckBox
  std::optional<PictureRef> background, cross;
  bool selected = false;
  // Layout
  std::optional<Color3B> backgroundColor;
  int backgroundOpacity = 255;
  std::optional<PictureRef> backgroundImage;

  std::vector<WidgetDesc> children;
};

// Parses and checks a layout document. On failure returns nullopt and puts
// one human-readable fault (naming the widget path and the key) in `fault`.
std::optional<WidgetDesc> parseLayoutDocument(const std::string& json, std::string* fault);

const char* layoutNodeTypeName(LayoutNodeType type);

}  // namespace engine::ui
