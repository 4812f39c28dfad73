// The real program in real X windows (Xvfb, no window manager): what ends a
// window session, what a second start on the same data directory does, and
// a window that a script drives but a person can still use.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSupport.h"
#include "XServer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using programtest::Launch;
using programtest::Program;
using programtest::XServer;

// Whether the file came to hold `text` within a minute (a loaded machine
// starts a window slowly).
bool waitForText(const std::string& path, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (programtest::readText(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An integer the store holds, or -1.
long long storedInt(const std::string& dataDir, const char* key) {
  sqlite3* db = nullptr;
  long long value = -1;
  if (sqlite3_open_v2((dataDir + "/settings.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

class WindowSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programtest::programPath().empty()) GTEST_SKIP() << "no freecell program beside the tests";
    if (server_.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  }

  Launch window(const std::string& dataDir, const std::string& err, std::vector<std::string> extra = {}) const {
    Launch launch;
    launch.args = {"--data-dir", dataDir, "--lang", "en"};
    launch.args.insert(launch.args.end(), extra.begin(), extra.end());
    launch.stderrPath = err;
    launch.env = {"DISPLAY=" + server_.display(), "SDL_VIDEODRIVER=x11"};
    return launch;
  }

  const XServer server_;
  const harness::TempDir dir_;
};

// The terminal that started the game closing sends SIGHUP; a service
// manager sends SIGTERM. Either ends the game as its close button does.
TEST_F(WindowSessionTest, aHangUpOrATerminateSignalKeepsTheWindowsSizeAndPlace) {
  for (const int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string data = dir_ / ("data-" + std::to_string(sig));
    const std::string err = dir_ / ("err-" + std::to_string(sig));
    Program game(window(data, err));
    ASSERT_TRUE(waitForText(err, "LoadingScene init")) << programtest::readText(err);
    ASSERT_EQ(kill(game.pid(), sig), 0);
    const auto status = game.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << programtest::readText(err);
    EXPECT_EQ(storedInt(data, "window_width"), 1280);
    EXPECT_EQ(storedInt(data, "window_height"), 720);
  }
}

TEST_F(WindowSessionTest, aSecondStartBringsTheRunningWindowToTheFrontAndLeavesQuietly) {
  const std::string data = dir_ / "data";
  Program first(window(data, dir_ / "first.err"));
  ASSERT_TRUE(waitForText(dir_ / "first.err", "LoadingScene init"));

  // A message box would hold the second start open until someone clicks it.
  Program second(window(data, dir_ / "second.err"));
  const auto status = second.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the second start did not leave";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  const auto err = programtest::linesOf(programtest::readText(dir_ / "second.err"));
  ASSERT_EQ(err.size(), 1u) << ::testing::PrintToString(err);
  EXPECT_NE(err[0].find("its window is brought to the front"), std::string::npos) << err[0];
  EXPECT_NE(err[0].find("process " + std::to_string(first.pid())), std::string::npos) << err[0];

  EXPECT_TRUE(waitForText(dir_ / "first.err", "SdlBackend: the window is brought to the front"));
  EXPECT_FALSE(first.waitForExit(std::chrono::seconds(0)).has_value()) << "the first game plays on";
}

// Between two commands of a script the window is the player's too: its
// input is taken and what it starts runs to its end, without a command.
TEST_F(WindowSessionTest, windowedAutomationKeepsTheWindowLiveBetweenCommands) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool to press keys with";
  Launch launch = window(dir_ / "data", dir_ / "script.err", {"--automation", "--deal", "1"});
  Program script(launch);
  ASSERT_EQ(script.call({{"cmd", "advance"}, {"seconds", 6.0}})["ok"], true);
  for (int wait = 0; wait < 40 && script.call({{"cmd", "state"}})["solvable"] != true; ++wait) {
    script.call({{"cmd", "advance"}, {"seconds", 0.25}});
  }
  ASSERT_EQ(script.call({{"cmd", "advance"}, {"seconds", 0.5}})["ok"], true);
  ASSERT_EQ(script.call({{"cmd", "screenshot"}, {"path", dir_ / "before.png"}})["ok"], true);

  // "state" and "screenshot" run no frame: whatever changes meanwhile is the
  // window's own loop at work.
  auto dialogsBecome = [&](const json& wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (script.call({{"cmd", "state"}})["dialogs"] == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  const std::string press = "DISPLAY=" + server_.display() +
                            " xdotool search --class org.freecell.FreeCell mousemove --window %1 640 360"
                            " key Escape >/dev/null 2>&1";
  ASSERT_EQ(std::system(press.c_str()), 0);
  ASSERT_TRUE(dialogsBecome(json::array({"ExitDialog"}))) << "the key waited for a command";
  ASSERT_EQ(std::system(press.c_str()), 0);
  ASSERT_TRUE(dialogsBecome(json::array())) << "the dialog stayed open";

  // The closed dialog is gone from the picture too, once its fade has run.
  auto picture = [](const std::string& path) {
    const auto bytes = engine::FileUtils::getInstance().getDataFromFile(path);
    return bytes ? engine::Image::decode(*bytes) : std::nullopt;
  };
  const auto before = picture(dir_ / "before.png");
  ASSERT_TRUE(before.has_value());
  bool same = false;
  for (int look = 0; look < 200 && !same; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(script.call({{"cmd", "screenshot"}, {"path", dir_ / "after.png"}})["ok"], true);
    const auto after = picture(dir_ / "after.png");
    same = after && after->pixels == before->pixels;
  }
  EXPECT_TRUE(same) << "the window still shows the closed dialog";
  EXPECT_EQ(script.call({{"cmd", "quit"}})["ok"], true);
  const auto status = script.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
