#pragma once

#include <functional>

#include "engine/ui/Widget.h"

namespace engine::ui {

// Draws nothing and takes every press its test accepts, anywhere on the
// screen (everywhere without a test): what notices a press wherever it
// lands, and keeps it from whatever lies below.
class TouchCatcher : public Widget {
 public:
  using Test = std::function<bool(const Vec2& worldPoint)>;
  // `onPress` hears each press it takes; the touch then ends on the catcher.
  static TouchCatcher* create(std::function<void()> onPress, Test test = nullptr);
  bool hitTest(const Vec2& worldPoint) const override;

 private:
  TouchCatcher() = default;
  Test test_;
};

}  // namespace engine::ui
