// The real program in a real X window (Xvfb, GL through GLX, frames presented
// by copying rectangles): a window resized twice must show what a window
// resized once to the same size shows. The offscreen tests never reach this
// path; a frame left from before a resize showed only here.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramSupport.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using programtest::Launch;
using programtest::Program;

// An X server of our own, on the first free display it finds.
class XServer {
 public:
  XServer() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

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
