/*
 * Works out the size and place of a window turned to landscape or portrait, without touching the
 * window itself. The size calculation comes first and also decides whether a turn is needed at
 * all; the planner then prefers remembered geometry over it and passes the result through the
 * screen fit.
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
    // A 900x900 square has area 810000, so the long side is 1200 and the short one 675.
    const float longSide = std::sqrt(area * 16.0f / 9.0f);
    turned = engine::Size(longSide, area / longSide);
  }
  if (screen.width > 0 && screen.height > 0) {
    // The 1 keeps this from ever enlarging: 720x1280 on a 1920x1080 screen scales by 0.84375 to
    // 607x1080 after flooring.
    const float fit = std::min({1.0f, screen.width / turned.width, screen.height / turned.height});
    turned = engine::Size(turned.width * fit, turned.height * fit);
  }
  return engine::Size(std::floor(turned.width), std::floor(turned.height));
}

std::optional<WindowRect> planTurn(const TurnRequest& request) {
  const WindowRect& now = request.content;
  // No screen bound here, because fitOnScreens shrinks later with the frame counted in.
  const auto turned = orientedWindowSize(
      request.orientation, engine::Size(static_cast<float>(now.width), static_cast<float>(now.height)), engine::Size());
  if (!turned) return std::nullopt;

  WindowRect target{0, 0, static_cast<int>(turned->width), static_cast<int>(turned->height)};
  const auto& memory = request.memory;
  const bool wantLandscape = request.orientation == 1;
  if (memory && !memory->before.empty() && (memory->before.width > memory->before.height) == wantLandscape) {
    target.width = memory->before.width;
    target.height = memory->before.height;
  }
  // A window moved or resized since the turn fails this test, so it keeps the remembered size but
  // turns about its present centre.
  if (memory && memory->after == now && target.width == memory->before.width &&
      target.height == memory->before.height) {
    target.x = memory->before.x;
    target.y = memory->before.y;
  } else {
    // About the centre of the frame it had.
    target.x = now.x + (now.width - target.width) / 2;
    target.y = now.y + (now.height - target.height) / 2;
  }
  return fitOnScreens(target, request.frame, request.screens, request.minimum);
}

}  // namespace desktop
