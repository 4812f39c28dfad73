#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/ui/Widget.h"

namespace uitest {

// A scene on stage (entered by hand, as the scene manager would), a log
// recorder, and helpers to touch, step time and make pictures in memory.
// Tear-down exits the scene and destroys the singletons the widgets use, so
// every test starts clean and ASan sees no leak.
class Stage : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    previousSink_ = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
      logLines_.emplace_back(level, line);
    });
    scene_ = engine::Scene::createWithSize(engine::Size(800, 600));
    scene_->retain();
    scene_->onEnter();
  }

  void TearDown() override {
    engine::EventDispatcher::getInstance().cancelAllTouches();
    scene_->onExit();
    scene_->cleanup();
    scene_->release();
    engine::AutoreleasePool::instance().drain();
    engine::EventDispatcher::destroyInstance();
    engine::Scheduler::destroyInstance();
    engine::ActionManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::AutoreleasePool::instance().drain();
    engine::setLogSink(std::move(previousSink_));
  }

  engine::Scene* scene() { return scene_; }

  static void touch(engine::TouchPhase phase, engine::Vec2 p, int id = 0) {
    engine::EventDispatcher::getInstance().dispatchTouch(phase, id, p);
  }
  static void tap(engine::Vec2 p) {
    touch(engine::TouchPhase::Began, p);
    touch(engine::TouchPhase::Ended, p);
  }
  static void drag(engine::Vec2 from, engine::Vec2 to, int steps = 8) {
    touch(engine::TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      touch(engine::TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    touch(engine::TouchPhase::Ended, to);
  }
  static void advance(float seconds) {
    for (float t = 0; t < seconds - 1e-6f; t += kFrame) engine::Scheduler::getInstance().update(kFrame);
  }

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

  engine::DrawList drawScene() {
    engine::DrawList list;
    scene_->visit(list, engine::AffineTransform::identity());
    return list;
  }
  template <typename T>
  static std::vector<T> commandsOf(const engine::DrawList& list) {
    std::vector<T> out;
    for (const engine::DrawCommand& c : list.commands) {
      if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
    }
    return out;
  }

  size_t logCount(engine::LogLevel level) const {
    size_t n = 0;
    for (const auto& l : logLines_) n += l.first == level;
    return n;
  }
  const std::vector<std::pair<engine::LogLevel, std::string>>& logLines() const { return logLines_; }

  engine::Scene* scene_ = nullptr;
  std::vector<std::pair<engine::LogLevel, std::string>> logLines_;
  engine::LogSink previousSink_;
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
      case engine::ui::TouchEventType::BEGAN: return "BEGAN";
      case engine::ui::TouchEventType::MOVED: return "MOVED";
      case engine::ui::TouchEventType::ENDED: return "ENDED";
      case engine::ui::TouchEventType::CANCELED: return "CANCELED";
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
