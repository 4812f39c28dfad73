#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine::ui {

struct WidgetDesc;

// Builds widget trees from layout files (JSON; schema in assets/FORMATS.md),
// read through FileUtils.
//
// The whole document is checked before anything is built, so a missing or
// malformed file, a value of the wrong type or an unknown widget type gives
// null and exactly one log line naming the file and the fault, never half a
// tree. A picture that is not there (a sprite sheet not loaded yet, a
// missing image file) does not fail the load: the widget shows nothing, one
// warning per picture names the file and the picture.
class LayoutLoader {
 public:
  // The root widget, autoreleased. A root of type "Node" becomes a plain
  // Widget (anchored at (0, 0), touch off), so every layout root is a widget
  // and can be cloned; a "Sprite" root is refused.
  static Widget* createNodeWithFile(const std::string& file);
  // The same from a document in memory; `sourceName` names it in log lines.
  static Widget* createNodeWithString(const std::string& json, const std::string& sourceName);

 private:
  static Node* build(const WidgetDesc& desc, const std::string& file, const std::string& path);
};

}  // namespace engine::ui
