#pragma once

#include <optional>
#include <vector>

#include "desktop/WindowPlan.h"
#include "engine/base/Size.h"

namespace desktop {

// The window size the host's orientation lock asks for: nothing for 3
// (automatic: the player shapes the window) or for a window that already has
// the shape; otherwise the window turned to the shape with about the same
// area (its sides swapped; a square, which counts as portrait, becomes 16:9),
// shrunk where needed to fit `screen` (an empty screen sets no bound). Sizes
// in pixels.
std::optional<engine::Size> orientedWindowSize(int orientation, engine::Size window, engine::Size screen);

// What a turn did, kept for the turn back: the content the window had in
// the shape it left, and the content the turn gave it.
struct TurnMemory {
  WindowRect before;
  WindowRect after;
};

struct TurnRequest {
  // 1 landscape, 2 portrait, 3 automatic.
  int orientation = 3;
  // The window's content now, neither maximised nor full screen.
  WindowRect content;
  // The window manager's frame around it.
  FrameInsets frame;
  // The screens' usable areas; none sets no bound.
  std::vector<WindowRect> screens;
  // The readable minimum of the shape turned to.
  WindowSize minimum;
  // The last turn away from the shape now asked for, if any.
  std::optional<TurnMemory> memory;
};

// The content rectangle a real window turns to, or nothing (automatic, or
// the shape is already right). The window turns about its centre, with its
// sides swapped; turning back gives the size it had before the turn, and its
// place too while the turned window was left where the turn put it. Either
// way its whole frame, title bar included, stays on the screen.
std::optional<WindowRect> planTurn(const TurnRequest& request);

}  // namespace desktop
