// The real program in a real X window (Xvfb, GL through GLX, frames presented
// by copying rectangles): a window resized twice must show what a window
// resized once to the same size shows. The offscreen tests never reach this
// path; a frame left from before a resize showed only here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProgramSupport.h"
#include "XServer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

namespace {

using programtest::Launch;
using programtest::Program;
using programtest::XServer;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Deal 1 in a window, laid out after each size in turn, then its frame.
Picture frameAfter(const std::string& display, const std::vector<std::pair<int, int>>& sizes,
                   const harness::TempDir& dir, const std::string& name) {
  Launch launch;
  launch.args = {"--automation", "--data-dir", dir / name, "--deal", "1", "--lang", "en"};
  launch.env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"};
  Program program(launch);
  // The splash and the deal, then the solver's mark, which comes in real
  // time (a loaded machine may take longer).
  EXPECT_EQ(program.call({{"cmd", "advance"}, {"seconds", 6.0}})["ok"], true);
  for (int wait = 0; wait < 40 && program.call({{"cmd", "state"}})["solvable"] != true; ++wait) {
    program.call({{"cmd", "advance"}, {"seconds", 0.25}});
  }
  for (const auto& [w, h] : sizes) {
    EXPECT_EQ(program.call({{"cmd", "resize"}, {"width", w}, {"height", h}})["ok"], true);
    program.call({{"cmd", "advance"}, {"seconds", 0.5}});
  }
  program.call({{"cmd", "advance"}, {"seconds", 1.0}});
  const std::string path = dir / (name + ".png");
  EXPECT_EQ(program.call({{"cmd", "screenshot"}, {"path", path}})["ok"], true);
  program.call({{"cmd", "quit"}});
  Picture picture;
  const auto bytes = engine::FileUtils::getInstance().getDataFromFile(path);
  if (!bytes) return picture;
  if (auto image = engine::Image::decode(*bytes)) {
    picture.width = image->width;
    picture.height = image->height;
    picture.rgba = std::move(image->pixels);
  }
  return picture;
}

TEST(WindowResizeTest, AWindowResizedTwiceShowsWhatOneResizedOnceShows) {
  if (programtest::programPath().empty()) GTEST_SKIP() << "no freecell program beside the tests";
  const XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  const harness::TempDir dir;
  const Picture once = frameAfter(server.display(), {{1400, 600}}, dir, "once");
  const Picture twice = frameAfter(server.display(), {{900, 800}, {1400, 600}}, dir, "twice");
  ASSERT_EQ(once.width, 1400);
  ASSERT_EQ(once.height, 600);
  ASSERT_EQ(twice.width, once.width);
  ASSERT_EQ(twice.height, once.height);
  size_t differing = 0;
  for (size_t i = 0; i < once.rgba.size(); i += 4) {
    if (std::equal(once.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   once.rgba.begin() + static_cast<std::ptrdiff_t>(i + 4),
                   twice.rgba.begin() + static_cast<std::ptrdiff_t>(i))) {
      continue;
    }
    ++differing;
  }
  EXPECT_EQ(differing, 0u) << "pixels left from the frame before the last resize";
}

}  // namespace
