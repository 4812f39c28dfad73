#pragma once

#include <optional>

#include "engine/base/Size.h"

namespace desktop {

// The window size the host's orientation lock asks for: nothing for 3
// (automatic: the player shapes the window) or for a window that already has
// the shape; otherwise the window turned to the shape with about the same
// area (its sides swapped; a square, which counts as portrait, becomes 16:9), shrunk where needed to fit
// `screen` (an empty screen sets no bound). Sizes in pixels.
std::optional<engine::Size> orientedWindowSize(int orientation, engine::Size window, engine::Size screen);

}  // namespace desktop
