/*
 * A widget whose hit area is a test function instead of its content rectangle; create turns
 * touches on, which widgets have off by default, and runs the callback on BEGAN.
 */
#include "engine/ui/TouchCatcher.h"

#include <utility>

namespace engine::ui {

TouchCatcher* TouchCatcher::create(std::function<void()> onPress, Test test) {
  auto* catcher = new TouchCatcher();
  if (!catcher->init()) {
    delete catcher;
    return nullptr;
  }
  catcher->test_ = std::move(test);
  catcher->setTouchEnabled(true);
  catcher->addTouchEventListener([press = std::move(onPress)](Ref*, TouchEventType type) {
    if (type == TouchEventType::BEGAN && press) press();
  });
  catcher->autorelease();
  return catcher;
}

bool TouchCatcher::hitTest(const Vec2& worldPoint) const { return !test_ || test_(worldPoint); }

}  // namespace engine::ui
