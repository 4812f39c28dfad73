/*
 * Checks the arithmetic that decides where the desktop window opens, how small it may get and how
 * large it starts, without opening a window. start() stands in for one run: planStart() chooses a
 * request, a simple model of the window manager places the content, and planSettle() may then
 * correct it. saved() turns the result into the state for the next run, so starts can be chained.
 * NormalFrameTracker is fed timed events to see which frame it keeps from before maximising. The
 * last tests cover the minimum size, the density scale and the parsing of Xft.dpi.
 */
#include "desktop/WindowPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::FrameInsets;
using desktop::NormalFrameTracker;
using desktop::StartPlan;
using desktop::WindowRect;
using desktop::WindowSize;
using desktop::WindowState;

// 22 above, 5 below and 1 on either side, so this frame adds 27 to the height and 2 to the width.
constexpr FrameInsets kOpenbox{22, 1, 5, 1};
constexpr FrameInsets kNoFrame{};

// Edges may touch: a frame 1024 wide at x 0 is inside a screen 1024 wide at x 0.
bool inside(const WindowRect& inner, const WindowRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string str(const WindowRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
         std::to_string(r.y);
}

// A window manager as X11 has them: a new window's frame goes where the
// window asked to be; once the frame is known a move places the content
// exactly. Without one, the content goes where it asked. One start of the
// program: where its content ends up, and whether it had to be moved after
// it was shown.
struct Landing {
  WindowRect content;
  bool movedAfterShowing = false;
};
// Runs plan, placement and correction in that order and returns where the content ends up.
Landing start(const std::optional<WindowState>& stored, const std::vector<WindowRect>& screens, const FrameInsets& wm,
              float scale = 1.0f) {
  const StartPlan plan = desktop::planStart(stored, screens, scale);
  Landing landing;
  // The request is for the frame's corner, so the content lies further in by the left and top
  // insets. With no frame both are 0 and the content sits at the request.
  landing.content = {plan.requestX + wm.left, plan.requestY + wm.top, plan.content.width, plan.content.height};
  if (!wm.none()) {
    // An empty result means that the content may stay where the window manager put it.
    if (const auto settled = desktop::planSettle(plan, landing.content, wm, screens, scale)) {
      landing.content = *settled;
      landing.movedAfterShowing = true;
    }
  }
  return landing;
}

// Stores the position of the content, not of the frame, together with the insets. The next start
// can then subtract them: content at x 301 with a left inset of 1 asks for 300 and lands on 301
// again.
WindowState saved(const Landing& l, const FrameInsets& wm) {
  WindowState s;
  s.x = l.content.x;
  s.y = l.content.y;
  s.width = l.content.width;
  s.height = l.content.height;
  s.frame = wm;
  return s;
}

TEST(WindowPlanTest, TenRestartsLeaveTheWindowWhereItWas) {
  const std::vector<WindowRect> screens = {{0, 0, 1920, 1050}};
  WindowState placed;
  placed.x = 301;
  placed.y = 222;
  placed.width = 900;
  placed.height = 500;
  WindowState older = placed;  // what earlier versions stored: no frame
  const struct {
    const char* name;
    FrameInsets wm;
    std::optional<WindowState> first;
  } cases[] = {
      {"a window manager, a stored window", kOpenbox, placed},
      {"a thick frame, a stored window", FrameInsets{37, 8, 8, 8}, placed},
      {"no window manager", kNoFrame, placed},
      {"a window manager, stored by an older version", kOpenbox, older},
      {"no window manager, stored by an older version", kNoFrame, older},
      {"a window manager, nothing stored", kOpenbox, std::nullopt},
      {"no window manager, nothing stored", kNoFrame, std::nullopt},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    if (c.first && c.first != older) c.first->frame = c.wm;
    Landing first = start(c.first, screens, c.wm);
    if (c.first) {
      // Whether this first start had to move the shown window is left open; only its final place
      // counts.
      EXPECT_EQ(first.content, c.first->content()) << "the first start puts it where it was: " << str(first.content);
    }
    std::optional<WindowState> stored = saved(first, c.wm);
    // Each round starts from what the round before stored, so an error of one pixel per start
    // would add up.
    for (int round = 0; round < 10; ++round) {
      const Landing next = start(stored, screens, c.wm);
      // Compared with the first start and not with the previous round, so a slow drift cannot
      // hide.
      EXPECT_EQ(next.content, first.content) << "round " << round << ": " << str(next.content);
      // By now the frame is stored with the window, so the first request must already be right and
      // the user sees no jump.
      EXPECT_FALSE(next.movedAfterShowing) << "round " << round << " had to move the shown window";
      stored = saved(next, c.wm);
    }
  }
}

TEST(WindowPlanTest, AWindowNeverOpensLargerThanTheWorkAreaOrPartlyOffIt) {
  WindowState wide;  // the window: remembered on a larger screen
  // Part of the window lies left of the screen, which the plan has to bring back in.
  wide.x = -127;
  wide.y = 40;
  wide.width = 1280;
  wide.height = 720;
  wide.frame = kOpenbox;
  WindowState tall = wide;
  tall.x = 200;
  tall.y = 100;
  tall.width = 900;
  tall.height = 1600;
  WindowState gone = wide;  // on a second screen that is no longer there
  gone.x = 2500;
  gone.y = 300;
  gone.width = 800;
  gone.height = 600;
  WindowState straddling = gone;
  // From 1700 to 2500 the window has 220 columns on the first screen and 580 on the second, so it
  // belongs to the second.
  straddling.x = 1700;
  WindowState fitting = gone;
  fitting.x = 40;
  fitting.y = 60;
  WindowState belowPanel = fitting;
  belowPanel.y = 5;  // where a panel now takes the top of the screen
  const std::vector<WindowRect> small = {{0, 0, 1024, 768}};
  const std::vector<WindowRect> withPanel = {{0, 32, 1280, 768}};
  const std::vector<WindowRect> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  const struct {
    const char* name;
    std::optional<WindowState> stored;
    std::vector<WindowRect> screens;
    FrameInsets wm;
    float scale;
    std::optional<WindowRect> expected;  // the content, where one answer is right
  } cases[] = {
      {"the first window on 1024x768", std::nullopt, small, kOpenbox, 1, std::nullopt},
      {"the first window, no window manager", std::nullopt, small, kNoFrame, 1, std::nullopt},
      {"the first window at density 2 on a 4K screen", std::nullopt, {{0, 0, 3840, 2160}}, kOpenbox, 2, std::nullopt},
      {"the first window at density 2 on 1920x1080", std::nullopt, {{0, 0, 1920, 1080}}, kOpenbox, 2, std::nullopt},
      {"1280x720 remembered, 1024x768 now", wide, small, kOpenbox, 1, std::nullopt},
      {"too tall for the screen", tall, small, kOpenbox, 1, std::nullopt},
      {"its screen went away", gone, {{0, 0, 1920, 1050}}, kOpenbox, 1, WindowRect{560, 233, 800, 600}},
      {"across two screens", straddling, two, kOpenbox, 1, WindowRect{1921, 300, 800, 600}},
      {"fits where it was", fitting, two, kOpenbox, 1, WindowRect{40, 60, 800, 600}},
      {"a panel took the top", belowPanel, withPanel, kOpenbox, 1, WindowRect{40, 54, 800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Landing l = start(c.stored, c.screens, c.wm, c.scale);
    // The whole frame has to fit, so the test adds the insets to the content before it compares.
    const WindowRect outer = desktop::outerRect(l.content, c.wm);
    bool onOne = false;
    // One screen must hold the frame alone. Two screens that cover it between them do not count.
    for (const WindowRect& s : c.screens) onOne = onOne || inside(outer, s);
    EXPECT_TRUE(onOne) << "frame " << str(outer) << " is not inside one screen's work area";
    // For the lost screen the 802x627 frame is centred on 1920x1050: its corner is at 559, 211 and
    // its content at 560, 233. Under the panel the frame starts at y 32, so the content is at 32 +
    // 22 = 54.
    if (c.expected) {
      EXPECT_EQ(l.content, *c.expected) << str(l.content);
    }
    // Whole numbers make this an exact test for 16:9, as 1280 * 9 and 720 * 16 are both 11520.
    // Windows remembered in another shape are not held to it.
    if (c.stored && c.stored->width * 9 == c.stored->height * 16) {
      // Sides are whole pixels, so the ratio can be slightly off: 1016 / 571 is 1.779 where 16 / 9
      // is 1.778.
      EXPECT_NEAR(static_cast<double>(l.content.width) / l.content.height, 16.0 / 9.0, 0.01) << "shrunk, not squashed";
    }
  }
  // The first window's size follows the density; the table keeps 16:9.
  const StartPlan dense = desktop::planStart(std::nullopt, {{0, 0, 3840, 2160}}, 2.0f);
  // Twice 1280x720, which fits the 3840x2160 screen with room for the frame.
  EXPECT_EQ(dense.content.width, 2560);
  EXPECT_EQ(dense.content.height, 1440);
  const StartPlan onSmall = desktop::planStart(std::nullopt, small, 1.0f);
  // The frame leaves 1022 columns of the 1024, and the content stays within them.
  EXPECT_EQ(onSmall.content.width, 1016);
  EXPECT_EQ(onSmall.content.height, 571);
}

TEST(WindowPlanTest, AMaximisedWindowComesBackToTheFrameItHadBefore) {
  const WindowRect normal{100, 100, 900, 500};
  const WindowRect maxed{0, 21, 1280, 779};
  const FrameInsets maxedFrame{21, 0, 0, 0};
  // Each step: a time, and either a normal frame seen or the turn to maximised.
  struct Step {
    unsigned ms;
    std::optional<WindowRect> seen;
    // A step that names no frame counts as seen with the ordinary one.
    FrameInsets frame = kOpenbox;
  };
  // A window system may report the maximised size shortly before it reports the state. A frame
  // seen 3 ms before the turn is then dropped for the older one, while a resize 3 seconds earlier
  // is kept.
  const struct {
    const char* name;
    std::vector<Step> steps;
    WindowRect expected;
  } cases[] = {
      {"the state first, then the frame", {{1000, normal}, {5000, std::nullopt}}, normal},
      {"the frame first, then the state",
       {{1000, normal}, {5000, WindowRect{0, 21, 900, 500}}, {5000, maxed, maxedFrame}, {5003, std::nullopt}},
       normal},
      {"resized, then maximised a while later",
       {{1000, normal}, {2000, WindowRect{100, 100, 1000, 600}}, {5000, maxed}, {5001, std::nullopt}},
       WindowRect{100, 100, 1000, 600}},
      {"maximised again right after coming back",
       {{1000, normal},
        {5000, std::nullopt},
        {8000, maxed, maxedFrame},
        {8000, WindowRect{100, 100, 1280, 779}},
        {8001, normal},
        {8100, std::nullopt}},
       normal},
      {"back from maximised: the last frame counts",
       {{1000, normal}, {5000, std::nullopt}, {8000, maxed, maxedFrame}, {8001, normal}},
       normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NormalFrameTracker tracker;
    // The starting rectangle matches no expected result, so a tracker that ignored its events
    // would fail each case.
    tracker.reset(WindowRect{0, 0, 1280, 720}, kOpenbox);
    for (const Step& step : c.steps) {
      if (step.seen) {
        tracker.sawNormal(step.ms, *step.seen, step.frame);
      } else {
        tracker.sawMaximized(step.ms);
      }
    }
    EXPECT_EQ(tracker.content(), c.expected) << str(tracker.content());
    // The insets must go back along with the content. Those of the maximised window, 21 and no
    // borders, would shift the next start.
    EXPECT_EQ(tracker.frame(), kOpenbox);
  }

  // Across a restart: the frame before maximising is planned, then maximised.
  WindowState stored;
  stored.x = normal.x;
  stored.y = normal.y;
  stored.width = normal.width;
  stored.height = normal.height;
  stored.maximized = true;
  stored.frame = kOpenbox;
  const StartPlan plan = desktop::planStart(stored, {{0, 0, 1280, 800}}, 1.0f);
  // The plan carries both: the flag to maximise and the normal place to return to afterwards.
  EXPECT_TRUE(plan.maximized);
  EXPECT_EQ(plan.content, normal);
  // The request is for the frame's corner, here 100 - 1 = 99 across and 100 - 22 = 78 down.
  EXPECT_EQ(plan.requestX, normal.x - kOpenbox.left);
  EXPECT_EQ(plan.requestY, normal.y - kOpenbox.top);
}

TEST(WindowPlanTest, TheMinimumReadsInEitherShapeAndFitsTheScreen) {
  const WindowRect big{0, 0, 1920, 1050};
  // The first argument picks the shape, true for portrait, and the second is the density.
  EXPECT_EQ(desktop::minimumWindowSize(false, 1, big, kOpenbox), desktop::kLandscapeMinimum);
  EXPECT_EQ(desktop::minimumWindowSize(true, 1, big, kOpenbox), desktop::kPortraitMinimum);
  // Density 2 asks for 1600x750, and this screen is large enough to leave that as it is.
  EXPECT_EQ(desktop::minimumWindowSize(false, 2, WindowRect{0, 0, 3840, 2160}, kOpenbox), (WindowSize{1600, 750}));
  // A screen smaller than the minimum bounds it, frame included.
  EXPECT_EQ(desktop::minimumWindowSize(false, 2, WindowRect{0, 0, 1280, 720}, kOpenbox), (WindowSize{1278, 693}));
  // Neither shape's minimum lets the other shape's window read badly: a
  // landscape window narrower than portrait's minimum would not be landscape.
  EXPECT_GT(desktop::kLandscapeMinimum.width, desktop::kPortraitMinimum.width);
  EXPECT_LE(desktop::kLandscapeMinimum.height, desktop::kPortraitMinimum.height);
}

// A null text stands for a variable that is not set. A usable GDK_SCALE wins, then
// QT_SCALE_FACTOR, then the dpi divided by 96, so 144 gives 1.5. The result stays between 1 and 4:
// 72 dpi would give 0.75 and becomes 1, and "12" becomes 4.
TEST(WindowPlanTest, DensityComesFromTheDesktopsScaleOrXftDpi) {
  const struct {
    const char* name;
    std::optional<float> dpi;
    const char* gdk;
    const char* qt;
    float expected;
  } cases[] = {
      {"nothing said", std::nullopt, nullptr, nullptr, 1.0f},
      {"Xft.dpi 192", 192.0f, nullptr, nullptr, 2.0f},
      {"Xft.dpi 144", 144.0f, nullptr, nullptr, 1.5f},
      {"Xft.dpi 96", 96.0f, nullptr, nullptr, 1.0f},
      {"a low dpi never shrinks the window", 72.0f, nullptr, nullptr, 1.0f},
      {"GDK_SCALE over Xft.dpi", 96.0f, "2", nullptr, 2.0f},
      {"QT_SCALE_FACTOR", std::nullopt, nullptr, "1.5", 1.5f},
      {"GDK_SCALE before QT_SCALE_FACTOR", std::nullopt, "3", "1.5", 3.0f},
      {"an unusable GDK_SCALE is ignored", 192.0f, "two", nullptr, 2.0f},
      {"an empty one too", std::nullopt, "", "1.25", 1.25f},
      {"a huge one is capped", std::nullopt, "12", nullptr, 4.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(desktop::densityScale(c.dpi, c.gdk, c.qt), c.expected) << c.name;
  }
  // The key must match in full, so "Xft.dpix" is no match, and a value that is no number counts as
  // absent. Tabs or spaces may follow the colon, other resources may surround the line, and the
  // last of several entries wins.
  const struct {
    const char* text;
    std::optional<float> dpi;
  } resources[] = {
      {"Xft.dpi:\t192\n", 192.0f},
      {"*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
      {"Xft.dpi: 120.5", 120.5f},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},
      {"Xft.dpix:\t192\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& r : resources) {
    // The expected values have exact float forms, 120.5 included, so plain equality is enough.
    EXPECT_EQ(desktop::parseXftDpi(r.text), r.dpi) << r.text;
  }
}

}  // namespace
