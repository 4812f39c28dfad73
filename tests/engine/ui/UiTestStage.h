#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/DrawList.h"
#include "engine/ui/Widget.h"
#include "support/Stage.h"

namespace uitest {

// The harness's stage as a fixture (it records the log without failing on
// errors: widget tests provoke many), plus pictures made in memory.
class Stage : public ::testing::Test, public harness::Stage {
 protected:
  void TearDown() override { end(); }

  // A solid picture under `key` in the texture cache (content scale 1, so
  // pixels are design units), as if loaded from that file.
  static engine::Texture2D* makeTexture(const std::string& key, int w, int h) {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    return engine::TextureCache::getInstance().addImage(image, key);
  }
  // A sprite frame `name` cut from a sheet texture at `rect` (pixels).
  static void makeFrame(const std::string& name, engine::Rect rect, bool rotated = false) {
    engine::Texture2D* sheet = engine::TextureCache::getInstance().getTextureForKey("sheet.png");
    if (!sheet) sheet = makeTexture("sheet.png", 256, 256);
    engine::SpriteFrameCache::getInstance().addSpriteFrame(engine::SpriteFrame::create(sheet, rect, rotated), name);
  }

  template <typename T>
  static std::vector<T> commandsOf(const engine::DrawList& list) {
    std::vector<T> out;
    for (const engine::DrawCommand& c : list.commands) {
      if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
    }
    return out;
  }
};

// Records the touch events a widget reports, as "name:EVENT".
struct EventLog {
  std::vector<std::string> events;

  void watch(engine::ui::Widget* w) {
    w->addTouchEventListener([this](engine::Ref* sender, engine::ui::TouchEventType type) {
      auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
      events.push_back((widget ? widget->getName() : std::string("?")) + ":" + name(type));
    });
  }
  static const char* name(engine::ui::TouchEventType type) {
    switch (type) {
      case engine::ui::TouchEventType::BEGAN:
        return "BEGAN";
      case engine::ui::TouchEventType::MOVED:
        return "MOVED";
      case engine::ui::TouchEventType::ENDED:
        return "ENDED";
      case engine::ui::TouchEventType::CANCELED:
        return "CANCELED";
    }
    return "?";
  }
  // The events without the MOVED ones, which depend on the number of steps.
  std::vector<std::string> withoutMoves() const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e.find(":MOVED") == std::string::npos) out.push_back(e);
    }
    return out;
  }
};

}  // namespace uitest
