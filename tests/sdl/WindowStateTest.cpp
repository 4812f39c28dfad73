/*
 * Checks that a window's place, size, maximized flag and frame survive a trip through a settings
 * store, and that a keeper applies them to a real SDL window. The first test works on in-memory
 * stores alone. The others open a keeper on the fixture's backend, change the window through SDL,
 * and pump the backend so that pending events arrive before anything is read back. Each test makes
 * its own stores, so no stored value passes from one test to another.
 */
#include "desktop/WindowState.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "OffscreenFrame.h"
#include "engine/storage/SettingsStore.h"

namespace {

using desktop::FrameInsets;
using desktop::WindowState;

// Fields without a parameter here keep the values WindowState gives them by default.
WindowState stateOf(int x, int y, int w, int h, bool maximized, std::optional<FrameInsets> frame) {
  WindowState s;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.maximized = maximized;
  s.frame = frame;
  return s;
}

TEST(WindowStateStoreTest, RoundTripOlderStoresAndDamage) {
  auto store = engine::SettingsStore::openInMemory();
  WindowState read;
  EXPECT_FALSE(desktop::readWindowState(*store, read)) << "nothing stored yet";
  // The four insets are in the order top, left, bottom, right, as the key checks below show.
  const WindowState written = stateOf(12, 34, 900, 640, true, FrameInsets{22, 1, 5, 1});
  ASSERT_TRUE(desktop::writeWindowState(*store, written));
  EXPECT_EQ(store->getIntegerForKey("window_width"), 900);
  EXPECT_EQ(store->getIntegerForKey("window_height"), 640);
  EXPECT_EQ(store->getIntegerForKey("window_x"), 12);
  EXPECT_EQ(store->getIntegerForKey("window_y"), 34);
  EXPECT_EQ(store->getIntegerForKey("window_frame_top"), 22);
  EXPECT_EQ(store->getIntegerForKey("window_frame_left"), 1);
  EXPECT_EQ(store->getIntegerForKey("window_frame_bottom"), 5);
  EXPECT_EQ(store->getIntegerForKey("window_frame_right"), 1);
  EXPECT_TRUE(store->getBoolForKey("window_maximized"));
  // The fallback passed is true, so a false result proves that the key was really written.
  EXPECT_FALSE(store->getBoolForKey("window_fullscreen", true));
  ASSERT_TRUE(desktop::readWindowState(*store, read));
  EXPECT_EQ(read, written);

  // An older version stored no frame: the corner is still the content's.
  auto older = engine::SettingsStore::openInMemory();
  older->setIntegerForKey("window_x", 12);
  older->setIntegerForKey("window_y", 34);
  older->setIntegerForKey("window_width", 900);
  older->setIntegerForKey("window_height", 640);
  ASSERT_TRUE(desktop::readWindowState(*older, read));
  // `read` still held a frame and maximized = true from the round trip above, so this also shows
  // that a read resets what the store lacks.
  EXPECT_EQ(read, stateOf(12, 34, 900, 640, false, std::nullopt));

  store->setIntegerForKey("window_frame_top", 100000);  // not a frame: as if none was stored
  // The other three insets are still stored and plausible, but one bad value drops the whole frame
  // while the rest of the state is read.
  ASSERT_TRUE(desktop::readWindowState(*store, read));
  EXPECT_FALSE(read.frame.has_value());
  store->setIntegerForKey("window_width", -5);  // damaged: nothing to restore
  // Unlike a bad frame, a bad width makes the whole read fail, though position and height are
  // still good.
  EXPECT_FALSE(desktop::readWindowState(*store, read));
}

// The keeper on SDL's offscreen driver: one 1024 x 768 screen, no window
// manager, no frame.
class WindowKeeperTest : public sdltest::OffscreenTest {
 protected:
  SDL_Window* window() { return backend_->getWindow(); }
  // The collected input is thrown away; the call is made so that the backend handles the pending
  // window events.
  void pump() {
    std::vector<engine::InputEvent> out;
    backend_->pollInput(out);
  }
  // Asks SDL itself, so the checks see the real window and not what the backend or keeper
  // believes.
  SDL_Rect rect() {
    SDL_Rect r{};
    SDL_GetWindowPosition(window(), &r.x, &r.y);
    SDL_GetWindowSize(window(), &r.w, &r.h);
    return r;
  }
};

TEST_F(WindowKeeperTest, TheWindowIsWrittenAtTheEndAndRestoredAtTheNextStart) {
  auto store = engine::SettingsStore::openInMemory();
  SDL_Rect left{};
  {
    // The inner scope ends this keeper before the next one is made on the same backend, as two
    // runs of the program would.
    desktop::WindowKeeper keeper(*backend_);
    EXPECT_FALSE(keeper.open(*store)) << "a first run has nothing to restore";
    pump();
    const SDL_Rect first = rect();
    EXPECT_EQ(first.w, 1016) << "1280 x 720 shrunk into the 1024-wide screen with room for a frame";
    // The shape is kept: 1016 * 720 / 1280 = 571.5, cut to 571.
    EXPECT_EQ(first.h, 571);
    SDL_SetWindowSize(window(), 900, 500);
    SDL_SetWindowPosition(window(), 30, 40);
    pump();  // the size and move events reach the keeper through the backend
    // The offscreen driver keeps windows centred on its screen; a real one
    // moves them.
    left = rect();
    ASSERT_TRUE(keeper.save(*store));
  }
  EXPECT_EQ(store->getIntegerForKey("window_width"), 900);
  EXPECT_EQ(store->getIntegerForKey("window_height"), 500);
  EXPECT_EQ(store->getIntegerForKey("window_x"), left.x);
  EXPECT_EQ(store->getIntegerForKey("window_y"), left.y);
  // The fallback of -1 tells a stored zero from a missing key.
  EXPECT_EQ(store->getIntegerForKey("window_frame_top", -1), 0) << "no window manager, no frame";
  EXPECT_FALSE(store->getBoolForKey("window_fullscreen", true));

  // The next run starts at another size, then takes the stored one.
  SDL_SetWindowSize(window(), kSize, kSize);
  // Pumped before the second keeper exists, so the change of size is over by the time it opens.
  pump();
  desktop::WindowKeeper next(*backend_);
  ASSERT_TRUE(next.open(*store));
  pump();
  const SDL_Rect back = rect();
  EXPECT_EQ(back.w, 900);
  EXPECT_EQ(back.h, 500);
  EXPECT_EQ(back.x, left.x);
  EXPECT_EQ(back.y, left.y);
  EXPECT_EQ(backend_->getFrameSize(), engine::Size(900, 500)) << "the frame follows the restored window";
}

TEST_F(WindowKeeperTest, AStoredWindowLargerThanTheScreenIsShrunkOntoIt) {
  auto store = engine::SettingsStore::openInMemory();
  // The width is what limits the fit: 1024 / 4000 = 0.256, and 2000 * 0.256 = 512, well within
  // 768.
  desktop::writeWindowState(*store, stateOf(-300, -200, 4000, 2000, false, FrameInsets{}));
  desktop::WindowKeeper keeper(*backend_);
  EXPECT_TRUE(keeper.open(*store));
  pump();
  const SDL_Rect r = rect();
  EXPECT_EQ(r.w, 1024);
  EXPECT_EQ(r.h, 512) << "its shape kept";
  // Only being on the screen is checked, since the offscreen driver places windows itself.
  EXPECT_GE(r.x, 0);
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.x + r.w, 1024);
  EXPECT_LE(r.y + r.h, 768);
}

TEST_F(WindowKeeperTest, TheMinimumFollowsTheShapeAndLabelsStayReadable) {
  auto store = engine::SettingsStore::openInMemory();
  desktop::WindowKeeper keeper(*backend_);
  // With an empty store nothing is restored, but the keeper still sets the minimum sizes tested
  // here.
  keeper.open(*store);
  pump();
  SDL_SetWindowSize(window(), 400, 300);
  pump();
  EXPECT_EQ(rect().w, desktop::kLandscapeMinimum.width);
  EXPECT_EQ(rect().h, desktop::kLandscapeMinimum.height);
  // Made taller than wide, it may then be as narrow as a portrait window reads.
  SDL_SetWindowSize(window(), 800, 700);
  // 900 over 800 makes the shape portrait. The pump that follows lets the keeper see this before
  // the narrow size is asked for.
  SDL_SetWindowSize(window(), 800, 900);
  pump();
  SDL_SetWindowSize(window(), 300, 700);
  pump();
  EXPECT_EQ(rect().w, desktop::kPortraitMinimum.width);
  // Only the width of 300 is raised to the minimum; the height of 700 is kept as asked.
  EXPECT_EQ(rect().h, 700);
}

TEST_F(WindowKeeperTest, TheOrientationLockTurnsTheWindowAndTurnsItBack) {
  auto store = engine::SettingsStore::openInMemory();
  desktop::writeWindowState(*store, stateOf(60, 80, 900, 500, false, FrameInsets{}));
  desktop::WindowKeeper keeper(*backend_);
  keeper.open(*store);
  pump();
  const SDL_Rect before = rect();
  // The checks show the codes: 2 asks for portrait, 1 for landscape, and 3 changes nothing.
  keeper.turn(2);
  pump();
  const SDL_Rect turned = rect();
  EXPECT_LT(turned.w, turned.h);
  // 900 x 500 with its sides swapped would be 900 tall, more than the screen, so the test asks for
  // a fit and not for exact numbers.
  EXPECT_LE(turned.h, 768);
  EXPECT_EQ(backend_->getFrameSize(), engine::Size(static_cast<float>(turned.w), static_cast<float>(turned.h)));
  keeper.turn(2);  // already portrait
  pump();
  EXPECT_EQ(rect().w, turned.w);
  // Swapping the sides of a shrunken portrait window would not give 900 x 500 back, so the earlier
  // size has to be remembered, and the repeated turn(2) must not overwrite it.
  keeper.turn(1);
  pump();
  EXPECT_EQ(rect().w, before.w) << "the size it had before the turn";
  EXPECT_EQ(rect().h, before.h);
  keeper.turn(3);
  pump();
  EXPECT_EQ(rect().w, before.w) << "automatic leaves the shape alone";
}

TEST_F(WindowKeeperTest, FullScreenIsRememberedWithTheFrameItLeaves) {
  auto store = engine::SettingsStore::openInMemory();
  desktop::WindowKeeper keeper(*backend_);
  keeper.open(*store);
  // Sized before full screen is entered, so that the saved size can be told from the screen's.
  SDL_SetWindowSize(window(), 900, 500);
  pump();
  backend_->toggleFullScreen();
  pump();
  // Checked on the window's own flags after the pump, because a driver may ignore the request.
  if ((SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN) == 0)
    GTEST_SKIP() << "this video driver has no full screen";
  ASSERT_TRUE(keeper.save(*store));
  EXPECT_TRUE(store->getBoolForKey("window_fullscreen"));
  EXPECT_EQ(store->getIntegerForKey("window_width"), 900) << "the size it returns to, not the screen's";
  EXPECT_EQ(store->getIntegerForKey("window_height"), 500);
  backend_->toggleFullScreen();
  pump();
  EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN, 0u);
}

}  // namespace
