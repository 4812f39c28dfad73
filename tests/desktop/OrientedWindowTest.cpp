/*
 * Checks which window size an orientation lock asks for, and when it asks for none, from a table
 * of window and screen sizes.
 */
#include <gtest/gtest.h>

#include <optional>

#include "desktop/WindowShape.h"

namespace {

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

}  // namespace
