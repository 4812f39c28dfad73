/*
 * Works out the window size for a locked orientation, where 1 asks for landscape and 2 for
 * portrait; no value means that nothing needs changing.
 */
#include "desktop/WindowShape.h"

#include <algorithm>
#include <cmath>

namespace desktop {

std::optional<engine::Size> orientedWindowSize(int orientation, engine::Size window, engine::Size screen) {
  if (orientation != 1 && orientation != 2) return std::nullopt;
  if (window.width <= 0 || window.height <= 0) return std::nullopt;
  const bool landscape = window.width > window.height;
  if ((orientation == 1) == landscape) return std::nullopt;

  engine::Size turned(window.height, window.width);
  if (window.width == window.height) {
    // The game counts a square as portrait; turned, it becomes 16:9 of the
    // same area.
    const float area = window.width * window.height;
    // A 900x900 square has area 810000: the long side is sqrt(1440000) = 1200, the short one
    // 810000 / 1200 = 675.
    const float longSide = std::sqrt(area * 16.0f / 9.0f);
    turned = engine::Size(longSide, area / longSide);
  }
  if (screen.width > 0 && screen.height > 0) {
    // The 1.0 stops the window from growing; one factor for both sides keeps its shape.
    const float fit = std::min({1.0f, screen.width / turned.width, screen.height / turned.height});
    turned = engine::Size(turned.width * fit, turned.height * fit);
  }
  return engine::Size(std::floor(turned.width), std::floor(turned.height));
}

}  // namespace desktop
