#pragma once

#include "game/record/UserData.h"

// Implemented by every dialog: re-lays it for the new orientation after the
// window changed shape.
class ScreenSizeAware {
 public:
  virtual ~ScreenSizeAware() = default;
  virtual void screenSizeChanged(ScreenOrientation o) = 0;
};
