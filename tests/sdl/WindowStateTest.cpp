/*
 * Checks how a window's place and size are judged, stored and brought back between runs. The plan
 * tests need no window: they hand rectangles to planRestore and send a WindowState through an
 * in-memory settings store. The keeper tests work on the offscreen fixture's SDL window: they
 * change it, pump the events, then save or restore and compare the result with the store or the
 * window. A second run is played within one test by making a new WindowKeeper over the same store.
 */
#include "desktop/WindowState.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "OffscreenFrame.h"
#include "engine/storage/SettingsStore.h"

namespace {

using desktop::RestorePlan;
using desktop::WindowState;

TEST(WindowStatePlanTest, OnlyWhatFitsTheScreensComesBack) {
  // The screens stand side by side, so x = 1920 is the first column of the second one. The frame
  // at 2000, 100 of 1000 by 800 spans x 2000 to 3000 and y 100 to 900, inside the second screen's
  // 1920 to 3200 and 0 to 1024.
  const std::vector<engine::Rect> twoScreens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
  const struct {
    const char* name;
    WindowState state;
    std::vector<engine::Rect> screens;
    // Size and position are expected separately. The straddling window spans x 1500 to 2500 and so
    // crosses the edge at 1920, which loses its position, but 1000 by 800 still fits on a screen,
    // which keeps its size.
    bool size, position;
  } cases[] = {
      {"on the first screen", {100, 80, 1280, 720}, twoScreens, true, true},
      {"on the second screen", {2000, 100, 1000, 800}, twoScreens, true, true},
      {"straddling both: size only", {1500, 100, 1000, 800}, twoScreens, true, false},
      {"the second screen went away", {2000, 100, 1000, 800}, {{0, 0, 1920, 1050}}, true, false},
      {"larger than any screen", {0, 0, 2560, 1440}, twoScreens, false, false},
      {"no screens at all", {0, 0, 800, 600}, {}, false, false},
      {"nothing stored", {0, 0, 0, 0}, twoScreens, false, false},
  };
  for (const auto& c : cases) {
    const RestorePlan plan = desktop::planRestore(c.state, c.screens);
    EXPECT_EQ(plan.size, c.size) << c.name;
    EXPECT_EQ(plan.position, c.position) << c.name;
  }
}

TEST(WindowStatePlanTest, StoreRoundTripAndAbsentState) {
  auto store = engine::SettingsStore::openInMemory();
  WindowState read;
  EXPECT_FALSE(desktop::readWindowState(*store, read)) << "nothing stored yet";
  // The values run x, y, width, height, maximized, full screen, as the key checks below show.
  const WindowState written{12, 34, 900, 640, true, false};
  ASSERT_TRUE(desktop::writeWindowState(*store, written));
  EXPECT_EQ(store->getIntegerForKey("window_width"), 900);
  EXPECT_EQ(store->getIntegerForKey("window_height"), 640);
  EXPECT_EQ(store->getIntegerForKey("window_x"), 12);
  EXPECT_EQ(store->getIntegerForKey("window_y"), 34);
  EXPECT_TRUE(store->getBoolForKey("window_maximized"));
  // The fallback of true makes this prove that false was really stored: a missing key would fail
  // the check.
  EXPECT_FALSE(store->getBoolForKey("window_fullscreen", true));
  ASSERT_TRUE(desktop::readWindowState(*store, read));
  EXPECT_EQ(read, written);
  store->setIntegerForKey("window_width", -5);  // damaged: nothing to restore
  // The other keys still hold good values, so one bad width is enough to reject the whole state.
  EXPECT_FALSE(desktop::readWindowState(*store, read));
}

class WindowKeeperTest : public sdltest::OffscreenTest {
 protected:
  SDL_Window* window() { return backend_->getWindow(); }
  // The polled input is thrown away; the tests want only what polling sets in motion.
  void pump() {
    std::vector<engine::InputEvent> out;
    backend_->pollInput(out);
  }
};

TEST_F(WindowKeeperTest, TheWindowIsWrittenAtTheEndAndRestoredAtTheNextStart) {
  auto store = engine::SettingsStore::openInMemory();
  int px = 0, py = 0;
  {
    // The inner scope ends this keeper before the next one is made, so two keepers never follow
    // the same window at once.
    desktop::WindowKeeper keeper(window());
    EXPECT_FALSE(keeper.restore(*store)) << "a first run keeps the default window";
    SDL_SetWindowSize(window(), 320, 240);
    SDL_SetWindowPosition(window(), 30, 40);
    pump();  // the size and move events reach the keeper through SDL's event watch
    // The offscreen driver keeps windows centred on its screen; a real one
    // moves them.
    SDL_GetWindowPosition(window(), &px, &py);
    ASSERT_TRUE(keeper.save(*store));
  }
  EXPECT_EQ(store->getIntegerForKey("window_width"), 320);
  EXPECT_EQ(store->getIntegerForKey("window_height"), 240);
  // Compared with the position read back from SDL and not with 30, 40, because the driver may have
  // placed the window elsewhere.
  EXPECT_EQ(store->getIntegerForKey("window_x"), px);
  EXPECT_EQ(store->getIntegerForKey("window_y"), py);
  EXPECT_FALSE(store->getBoolForKey("window_fullscreen", true));

  // The next run starts at the default size, then takes the stored one.
  SDL_SetWindowSize(window(), kSize, kSize);
  SDL_SetWindowPosition(window(), 0, 0);
  pump();
  desktop::WindowKeeper next(window());
  ASSERT_TRUE(next.restore(*store));
  // Polls before the frame size is compared, so that resize events raised by the restore have been
  // taken in.
  pump();
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(window(), &w, &h);
  SDL_GetWindowPosition(window(), &x, &y);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);
  EXPECT_EQ(backend_->getFrameSize(), engine::Size(320, 240)) << "the frame follows the restored window";
}

TEST_F(WindowKeeperTest, AStoredWindowLargerThanTheScreensIsNotRestored) {
  auto store = engine::SettingsStore::openInMemory();
  // The position 0, 0 is harmless, so the size alone must cause the refusal, and the window must
  // then keep kSize.
  desktop::writeWindowState(*store, WindowState{0, 0, 100000, 100000, false, false});
  desktop::WindowKeeper keeper(window());
  EXPECT_FALSE(keeper.restore(*store));
  int w = 0, h = 0;
  SDL_GetWindowSize(window(), &w, &h);
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
}

TEST_F(WindowKeeperTest, FullScreenIsRememberedWithTheFrameItLeaves) {
  auto store = engine::SettingsStore::openInMemory();
  desktop::WindowKeeper keeper(window());
  // The windowed size is set and pumped before the switch, so the keeper has a frame to remember
  // that differs from the full screen one.
  SDL_SetWindowSize(window(), 300, 200);
  pump();
  backend_->toggleFullScreen();
  pump();
  if ((SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN) == 0) GTEST_SKIP() << "this video driver has no full screen";
  ASSERT_TRUE(keeper.save(*store));
  EXPECT_TRUE(store->getBoolForKey("window_fullscreen"));
  EXPECT_EQ(store->getIntegerForKey("window_width"), 300) << "the size it returns to, not the screen's";
  EXPECT_EQ(store->getIntegerForKey("window_height"), 200);
  backend_->toggleFullScreen();
  pump();
  EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

}  // namespace
