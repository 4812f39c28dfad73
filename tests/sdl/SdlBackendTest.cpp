/*
 * Drives the SDL backend from outside: SDL events or size requests go in, and engine events,
 * pixels, screenshots or environment settings are checked on the way out. Most tests use the
 * offscreen fixture's backend, while the lifetime tests create their own, since a second backend
 * is refused while one is alive. Tests that count events first empty the queue with pollInput(),
 * because creating the window may leave events behind. Frames follow the order render, present,
 * read back.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "OffscreenFrame.h"
#include "engine/app/SceneManager.h"
#include "engine/tasks/TaskPool.h"

using engine::Color4B;
using engine::DrawList;
using engine::Vec2;
using sdltest::quad;

namespace {

class SdlBackendTest : public sdltest::OffscreenTest {};

TEST_F(SdlBackendTest, SurfaceRequestIsGranted) {
  const engine::SurfaceInfo& s = backend_->getSurfaceInfo();
  EXPECT_TRUE(backend_->isOffscreen());
  EXPECT_EQ(backend_->name(), "sdl-offscreen");
  EXPECT_EQ(s.red, 8);
  EXPECT_EQ(s.green, 8);
  EXPECT_EQ(s.blue, 8);
  EXPECT_EQ(s.alpha, 8);
  EXPECT_GE(s.depth, 24);
  EXPECT_EQ(s.stencil, 8);
  // A prefix test: rfind from position 0 can only match at the start.
  EXPECT_EQ(s.glVersion.rfind("OpenGL ES", 0), 0u) << s.glVersion;
  EXPECT_GE(s.majorVersion, 2);
}

TEST_F(SdlBackendTest, FrameSizeChangesReachTheOffscreenFrame) {
  EXPECT_EQ(backend_->getFrameSize(), engine::Size(kSize, kSize));
  const struct { int w, h; } sizes[] = {{320, 180}, {90, 160}, {kSize, kSize}};
  for (const auto& s : sizes) {
    backend_->setFrameSize(s.w, s.h);
    EXPECT_EQ(backend_->getFrameSize(), engine::Size(static_cast<float>(s.w), static_cast<float>(s.h)));
    DrawList list;
    // This quad fills the whole 50x50 design, and the next one paints over its lower-left quarter.
    // The order matters: swapped, the red would be covered and the first probe would fail.
    list.commands.push_back(quad({0, 0, 50, 50}, {0, 255, 0, 255}));  // the top-right quarter
    list.commands.push_back(quad({0, 0, 25, 25}, {255, 0, 0, 255}));  // the bottom-left quarter
    const sdltest::Frame f = draw(list, {50, 50});
    ASSERT_EQ(f.width, s.w);
    ASSERT_EQ(f.height, s.h);
    const auto w = static_cast<float>(s.w), h = static_cast<float>(s.h);
    // The probes sit in the middle of the lower-left and upper-right quarters: (80, 45) and (240,
    // 135) for a 320x180 frame. A frame still drawn at the previous size would put the edges
    // elsewhere.
    EXPECT_COLOR(f, Vec2(w / 4.0f, h / 4.0f), Color4B(255, 0, 0, 255));
    EXPECT_COLOR(f, Vec2(w * 0.75f, h * 0.75f), Color4B(0, 255, 0, 255));
  }
}

TEST_F(SdlBackendTest, SizeChangeEventResizesTheFrameAndReportsPixels) {
  std::vector<engine::InputEvent> out;
  backend_->pollInput(out);
  out.clear();
  SDL_SetWindowSize(backend_->getWindow(), 240, 120);  // as a window manager would
  backend_->pollInput(out);
  bool reported = false;
  for (const auto& ev : out) {
    // With several size events the last one decides, as it is the size that the layout ends up
    // with.
    if (const auto* w = std::get_if<engine::WindowSizeInput>(&ev)) reported = w->width == 240 && w->height == 120;
  }
  EXPECT_TRUE(reported);
  DrawList list;
  list.clearColor = {0, 0, 255, 255};
  const sdltest::Frame f = draw(list, {240, 120});
  EXPECT_EQ(f.width, 240);
  EXPECT_EQ(f.height, 120);
}

// A size the program asks for itself (the orientation lock, the settings
// dialog) must come back as a size event, or the scene manager keeps laying
// out for the old shape.
TEST_F(SdlBackendTest, SizeTheProgramAsksForIsReportedLikeAnyOther) {
  auto& sm = engine::SceneManager::getInstance();
  // The scene manager is a singleton and gets a plain pointer to the fixture's backend, so the
  // pointer has to be taken back before TearDown destroys the backend.
  sm.setBackend(backend_.get());
  sm.setDesignResolutionSize(100, 100);
  std::vector<engine::InputEvent> out;
  backend_->pollInput(out);
  out.clear();
  // 300x100 comes twice in a row to show that asking for the current size reports nothing.
  const struct { int w, h; } sizes[] = {{120, 240}, {300, 100}, {300, 100}, {kSize, kSize}};
  engine::Size last = backend_->getFrameSize();
  for (const auto& s : sizes) {
    backend_->setFrameSize(s.w, s.h);
    backend_->pollInput(out);
    int reports = 0;
    for (const auto& ev : out) {
      if (const auto* w = std::get_if<engine::WindowSizeInput>(&ev)) {
        ++reports;
        EXPECT_EQ(w->width, s.w);
        EXPECT_EQ(w->height, s.h);
      }
      // The event is only posted here; the new size is checked after mainLoop() has had its turn.
      sm.postInput(ev);
    }
    out.clear();
    const bool changed = last != engine::Size(static_cast<float>(s.w), static_cast<float>(s.h));
    EXPECT_EQ(reports, changed ? 1 : 0) << s.w << "x" << s.h;
    sm.mainLoop(0.0f);
    EXPECT_EQ(sm.getFrameSize(), engine::Size(static_cast<float>(s.w), static_cast<float>(s.h)));
    // The design width of 100 is kept and the height follows the frame's shape: 120x240 gives 200,
    // 300x100 gives about 33.3.
    EXPECT_FLOAT_EQ(sm.getWinSize().height, 100.0f * static_cast<float>(s.h) / static_cast<float>(s.w));
    last = sm.getFrameSize();
  }
  sm.setBackend(nullptr);
  engine::SceneManager::destroyInstance();
}

TEST_F(SdlBackendTest, DroppedFileArrivesAsItsPath) {
  std::vector<engine::InputEvent> out;
  backend_->pollInput(out);
  out.clear();
  // What the window system sends when a file is dropped: SDL's own copy of
  // the path, which the backend frees.
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  const std::string path = "/home/me/Pictures/Beach day.webp";
  // Allocated with SDL's allocator to match the way the backend releases it; the extra byte holds
  // the terminating zero.
  e.drop.file = static_cast<char*>(SDL_malloc(path.size() + 1));
  std::memcpy(e.drop.file, path.c_str(), path.size() + 1);
  e.drop.windowID = SDL_GetWindowID(backend_->getWindow());
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  backend_->pollInput(out);
  std::vector<std::string> dropped;
  for (const auto& ev : out) {
    if (const auto* d = std::get_if<engine::FileDropInput>(&ev)) dropped.push_back(d->path);
  }
  EXPECT_EQ(dropped, std::vector<std::string>{path});
}

// A worker's answer for the main thread wakes a loop asleep until input:
// an event is waiting by the time the task counts as finished, and it
// brings no input of its own.
TEST_F(SdlBackendTest, AnAnswerForTheMainThreadWakesTheWaitingLoop) {
  std::vector<engine::InputEvent> out;
  backend_->pollInput(out);
  // The queue must be empty at this point, or a leftover event would pass for the wake-up checked
  // below.
  ASSERT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
  auto& pool = engine::TaskPool::getInstance();
  bool answered = false;
  pool.enqueue([] {}, [&answered] { answered = true; });
  // Waits for the worker's part only. The answer itself runs later, in runMainThreadCallbacks() on
  // this thread.
  pool.drain();
  EXPECT_TRUE(SDL_HasEvents(SDL_USEREVENT, SDL_LASTEVENT));
  out.clear();
  backend_->pollInput(out);
  // The wake-up event is taken off the queue without turning into engine input.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pool.runMainThreadCallbacks(), 1u);
  EXPECT_TRUE(answered);
  // A task with nothing for the main thread wakes nobody.
  pool.enqueue([] {});
  pool.drain();
  EXPECT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
}

TEST_F(SdlBackendTest, ScreenshotWritesThePngOfTheLastFrame) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("sdl-shot-" + std::to_string(::getpid()) + ".png")).string();
  DrawList list;
  list.clearColor = {0, 0, 0, 255};
  // With y up this covers y from 100 to 200, the upper half of the frame, which becomes rows 0 to
  // 99 of the file.
  list.commands.push_back(quad({0, 100, 100, 100}, {255, 128, 0, 255}));  // top-left
  renderer().render(list, {kSize, kSize});
  backend_->present();
  ASSERT_TRUE(backend_->saveScreenshot(path));
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // Converting to RGBA32 fixes the byte order to red, green, blue, alpha, whatever layout the
  // loader chose, so that pixel() can index the bytes directly.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, kSize);
  EXPECT_EQ(rgba->h, kSize);
  auto pixel = [&](int x, int y) {
    // Rows are pitch bytes apart, which may be more than width * 4.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    return Color4B(p[0], p[1], p[2], p[3]);
  };
  EXPECT_TRUE(sdltest::near(pixel(20, 20), Color4B(255, 128, 0, 255)))
      << sdltest::str(pixel(20, 20));  // file rows top-down
  EXPECT_TRUE(sdltest::near(pixel(150, 150), Color4B(0, 0, 0, 255))) << sdltest::str(pixel(150, 150));
  SDL_FreeSurface(rgba);
  std::filesystem::remove(path);

  EXPECT_FALSE(backend_->saveScreenshot("/nonexistent-dir/shot.png"));
}

TEST_F(SdlBackendTest, IdleFramesPresentNothingNew) {
  DrawList list;
  list.commands.push_back(quad({10, 10, 20, 20}, {255, 255, 255, 255}));
  renderer().render(list, {kSize, kSize});
  EXPECT_TRUE(renderer().hasUnpresentedFrame());
  backend_->present();
  EXPECT_FALSE(renderer().hasUnpresentedFrame());
  for (int i = 0; i < 3; ++i) {
    // The same list at the same size again: the renderer must notice that nothing changed and skip
    // the drawing, so that present() has nothing new to show.
    renderer().render(list, {kSize, kSize});
    EXPECT_FALSE(renderer().getLastStats().redrawn);
    EXPECT_FALSE(renderer().hasUnpresentedFrame());
    backend_->present();
  }
  // An expose asks for the frame again.
  std::vector<engine::InputEvent> out;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  // Handed over directly rather than through SDL's queue. The list stays the same, so the redraw
  // that follows can only come from the expose.
  backend_->handleEvent(e, out);
  renderer().render(list, {kSize, kSize});
  EXPECT_TRUE(renderer().getLastStats().redrawn);
  backend_->present();
}

TEST_F(SdlBackendTest, ExposedWindowIsRedrawnEvenWhenTheSceneDoesNotRender) {
  // The scene manager renders only changed lists, but presents every frame.
  DrawList list;
  list.clearColor = {0, 0, 255, 255};
  renderer().render(list, {kSize, kSize});
  backend_->present();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  std::vector<engine::InputEvent> out;
  backend_->handleEvent(e, out);
  backend_->present();  // no render() call in between
  EXPECT_FALSE(renderer().hasUnpresentedFrame());
  // Returns false when nothing is left to redraw, which is how the test sees that present()
  // already did the work.
  EXPECT_FALSE(renderer().redrawIfInvalidated()) << "present() should have drawn the exposed frame again";
  sdltest::Frame f;
  ASSERT_TRUE(renderer().readPixels(f.width, f.height, f.rgba));
  EXPECT_COLOR(f, Vec2(10, 10), Color4B(0, 0, 255, 255));
}

TEST_F(SdlBackendTest, ClockMovesForward) {
  const double a = backend_->now();
  SDL_Delay(2);
  EXPECT_GT(backend_->now(), a);
}

TEST(SdlBackendLifetimeTest, OneBackendAtATime) {
  engine::SdlBackendConfig config;
  config.offscreen = true;
  config.audio = false;
  auto first = engine::SdlBackend::create(config);
  ASSERT_NE(first, nullptr);
  // The first backend is still alive, so this must fail without disturbing it.
  EXPECT_EQ(engine::SdlBackend::create(config), nullptr);
  first.reset();
  auto again = engine::SdlBackend::create(config);
  EXPECT_NE(again, nullptr) << "a backend can be made again once the first is gone";
  // The minimum size keeps the table usable.
  SDL_SetWindowSize(again->getWindow(), 100, 100);
  int w = 0, h = 0;
  SDL_GetWindowSize(again->getWindow(), &w, &h);
  EXPECT_GE(w, config.minWidth);
  EXPECT_GE(h, config.minHeight);
}

// The software renderer's threads: the backend's choice unless the player
// (or whoever started the program) made one.
TEST(SdlBackendLifetimeTest, SoftwareRasterThreadsAreCappedUnlessAlreadyChosen) {
  const char* before = std::getenv("LP_NUM_THREADS");
  // Copied at once, because later setenv calls may invalidate the pointer that getenv returned.
  // After this, before serves only to tell whether the variable was set.
  const std::string saved = before != nullptr ? before : "";
  engine::SdlBackendConfig config;
  config.offscreen = true;
  config.audio = false;
  struct Case {
    const char* set;  // null: unset
    int threads;
    const char* expected;  // null: still unset
  } cases[] = {{nullptr, 2, "2"}, {nullptr, 0, "0"}, {"7", 0, "7"}, {nullptr, -1, nullptr}};
  // A value already in the environment wins, so 7 stays even though the config says 0. When the
  // variable is unset, 0 and above are written as given, and -1 leaves it unset.
  for (const Case& c : cases) {
    // The variable is put into a known state each time, since creating the previous backend may
    // have set it.
    if (c.set != nullptr) {
      setenv("LP_NUM_THREADS", c.set, 1);
    } else {
      unsetenv("LP_NUM_THREADS");
    }
    config.softwareRasterThreads = c.threads;
    // Destroyed at the end of each pass, which is what allows the next pass to create another.
    auto backend = engine::SdlBackend::create(config);
    ASSERT_NE(backend, nullptr);
    const char* now = std::getenv("LP_NUM_THREADS");
    if (c.expected == nullptr) {
      EXPECT_EQ(now, nullptr);
    } else {
      ASSERT_NE(now, nullptr);
      EXPECT_STREQ(now, c.expected);
    }
  }
  // Puts the variable back as it was found, including not being set, so that later tests in this
  // process see the original environment.
  if (before != nullptr) {
    setenv("LP_NUM_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("LP_NUM_THREADS");
  }
}

}  // namespace
