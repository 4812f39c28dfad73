#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/WindowShape.h"

namespace {

using desktop::FrameInsets;
using desktop::TurnMemory;
using desktop::TurnRequest;
using desktop::WindowRect;
using engine::Size;

// A turn swaps the sides and then scales down to fit: 1600 x 900 becomes 900 x 1600, and a height
// of 1200 forces a factor of 0.75, so 675 x 1200. A square keeps its area: 900 x 900 and 1200 x
// 675 are both 810000 pixels.
TEST(OrientedWindowTest, LockTurnsTheWindowKeepingItsAreaInsideTheScreen) {
  const Size bigScreen(1920, 1200);
  const struct {
    const char* name;
    int orientation;
    Size window, screen;
    std::optional<Size> expected;
  } cases[] = {
      {"automatic leaves any shape", 3, Size(1280, 720), bigScreen, std::nullopt},
      {"already landscape", 1, Size(1280, 720), bigScreen, std::nullopt},
      {"already portrait", 2, Size(540, 960), bigScreen, std::nullopt},
      {"portrait to landscape", 1, Size(720, 1000), bigScreen, Size(1000, 720)},
      {"landscape to portrait", 2, Size(1000, 720), bigScreen, Size(720, 1000)},
      {"too tall for the screen shrinks", 2, Size(1600, 900), bigScreen, Size(675, 1200)},
      {"too wide for the screen shrinks", 1, Size(1000, 2400), bigScreen, Size(1920, 800)},
      {"a square becomes 16:9", 1, Size(900, 900), bigScreen, Size(1200, 675)},
      {"a square already counts as portrait", 2, Size(900, 900), bigScreen, std::nullopt},
      {"no screen bound", 2, Size(3000, 1500), Size(), Size(1500, 3000)},
      {"an unknown value", 0, Size(720, 1280), bigScreen, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = desktop::orientedWindowSize(c.orientation, c.window, c.screen);
    // This must stop the test on a mismatch, because both optionals are dereferenced below.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(*got, *c.expected);
    EXPECT_EQ(got->width > got->height, c.orientation == 1);
  }
}

// A real window on a 1280 x 800 screen under a window manager with a 22-unit
// title bar: the turned window keeps its whole frame on the screen, and
// turning back gives the window it had.
TEST(OrientedWindowTest, ATurnedWindowKeepsItsTitleBarOnTheScreenAndTurnsBack) {
  const FrameInsets frame{22, 1, 5, 1};
  const std::vector<WindowRect> screen = {{0, 0, 1280, 800}};
  const WindowRect landscape{1, 42, 1278, 719};
  const auto request = [&](int orientation, const WindowRect& content, std::optional<TurnMemory> memory) {
    TurnRequest r;
    r.orientation = orientation;
    r.content = content;
    r.frame = frame;
    r.screens = screen;
    r.minimum = desktop::minimumWindowSize(orientation == 2, 1, screen[0], frame);
    r.memory = memory;
    return r;
  };

  const auto portrait = desktop::planTurn(request(2, landscape, std::nullopt));
  ASSERT_TRUE(portrait);
  const WindowRect outer = desktop::outerRect(*portrait, frame);
  EXPECT_GE(outer.y, 0) << "the title bar stays on the screen";
  EXPECT_LE(outer.y + outer.height, 800);
  EXPECT_GE(outer.x, 0);
  EXPECT_LE(outer.x + outer.width, 1280);
  EXPECT_EQ(portrait->height, 800 - 22 - 5) << "as tall as the screen lets it be";
  EXPECT_EQ(portrait->width, desktop::kPortraitMinimum.width) << "the readable minimum, not 9:16 of 773";
  EXPECT_LT(portrait->width, portrait->height);

  // Turned back untouched: the same window, place and all.
  const TurnMemory memory{landscape, *portrait};
  EXPECT_EQ(desktop::planTurn(request(1, *portrait, memory)), landscape);
  // Moved meanwhile: the size comes back, about where the window now is.
  WindowRect moved = *portrait;
  moved.x = 20;
  const auto back = desktop::planTurn(request(1, moved, memory));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, landscape.width);
  EXPECT_EQ(back->height, landscape.height);
  EXPECT_TRUE(desktop::outerRect(*back, frame).x >= 0 && desktop::outerRect(*back, frame).y >= 0);
  // Nothing remembered: the sides swapped (773 x 450), widened to the
  // readable landscape minimum, inside the screen.
  const auto swapped = desktop::planTurn(request(1, WindowRect{400, 22, 450, 773}, std::nullopt));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->width, desktop::kLandscapeMinimum.width);
  EXPECT_EQ(swapped->height, 450);
  EXPECT_TRUE(desktop::outerRect(*swapped, frame).y >= 0);
  // A memory of the other shape is no memory of this one.
  const auto ignored = desktop::planTurn(request(2, landscape, TurnMemory{landscape, *portrait}));
  EXPECT_EQ(ignored, portrait);
  // Automatic, or the shape already right: the window stays.
  EXPECT_FALSE(desktop::planTurn(request(3, landscape, std::nullopt)));
  EXPECT_FALSE(desktop::planTurn(request(1, landscape, std::nullopt)));
  EXPECT_FALSE(desktop::planTurn(request(2, *portrait, std::nullopt)));
}

}  // namespace
