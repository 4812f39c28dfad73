/*
 * Starts the real program in separate processes and checks what a user or script can observe: exit
 * codes, lines on standard error, files left on disk, screenshots and memory use. The fixture
 * gives each test an empty data directory and a separate one for logs, so captured errors never
 * show up in a listing of the data. A test launches a Program, sends a first "advance" and waits
 * for its answer to know that startup is over, and then acts and compares. An exit is read from
 * the raw wait status, so WIFEXITED is checked before the exit code.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fstream>
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"
#include "tests/desktop/ProgramSupport.h"

// The real program started the way a player or a script starts it.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using programtest::Launch;
using programtest::Program;

// The flags shared by the scripted starts. A test that needs more appends to the returned list.
std::vector<std::string> automationArgs(const std::string& dataDir) {
  return {"--automation", "--headless", "--data-dir", dataDir};
}

// Looks for ".corrupt" anywhere in a file name, so a numbered or dated suffix after it is found
// too.
bool anyMovedAside(const harness::TempDir& dir) {
  for (const auto& name : dir.list()) {
    if (name.find(".corrupt") != std::string::npos) return true;
  }
  return false;
}

// A file that cannot be opened reads as an empty string, so comparing before and after also
// notices a file that appears with content.
std::string bytesOf(const std::string& path) { return programtest::readText(path); }

// A Program is a local of the test body, so it is killed and collected before these directories
// are destroyed with the fixture.
class ProgramTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. Without a binary each Program would
  // stay unstarted and fail in a less telling way.
  void SetUp() override { ASSERT_FALSE(programtest::programPath().empty()) << "no freecell beside the tests"; }

  // Each launch truncates its error file, so a name reused in a loop holds the lines of the latest
  // program alone.
  std::string errPath(const std::string& name) const { return logs_ / name; }

  harness::TempDir data_;
  harness::TempDir logs_;
};

// --- one game per data directory ------------------------------------------

TEST_F(ProgramTest, secondProgramOnTheDataDirectoryRefusesAndTouchesNothing) {
  Program first({automationArgs(data_.str()), errPath("first.err"), "", {}});
  // The answer shows that the first program has finished starting, so it holds the directory
  // before the second one is launched.
  ASSERT_EQ(first.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  // The first program gets no command between these snapshots and the comparisons below, so a
  // difference would come from the second.
  const auto listing = data_.list();
  const std::string store = bytesOf(data_ / "settings.sqlite");
  const std::string log = bytesOf(data_ / "freecell.log");

  Program second({automationArgs(data_.str()), errPath("second.err"), "", {}});
  const auto status = second.waitForExit();
  ASSERT_TRUE(status.has_value()) << "the second program kept running";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  const auto err = programtest::linesOf(programtest::readText(errPath("second.err")));
  ASSERT_EQ(err.size(), 1u) << ::testing::PrintToString(err);
  EXPECT_NE(err[0].find("already using the data directory " + data_.str()), std::string::npos) << err[0];
  // The message must name the process that holds the directory, which is the child's number and
  // not that of the test.
  EXPECT_NE(err[0].find("process " + std::to_string(first.pid())), std::string::npos) << err[0];

  EXPECT_EQ(data_.list(), listing);
  EXPECT_EQ(bytesOf(data_ / "settings.sqlite"), store);
  EXPECT_EQ(bytesOf(data_ / "freecell.log"), log) << "the refused program writes nothing there";
  EXPECT_EQ(first.call({{"cmd", "state"}}).value("ok", false), true) << "the first one plays on";
}

// A folder or a link where the lock belongs would switch the guard off:
// every program then stops as a second one does.
TEST_F(ProgramTest, lockFileThatCannotBeLockedStopsTheProgramWithOneLine) {
  // The folder comes first, then the link, each in a directory of its own.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "folder");
    harness::TempDir dir;
    if (link) {
      // The link's target does not exist. A program that followed the link while creating its lock
      // would make "elsewhere", and the listing at the end would show it.
      fs::create_symlink(dir / "elsewhere", dir / "freecell.lock");
    } else {
      fs::create_directory(dir / "freecell.lock");
    }
    Program program({automationArgs(dir.str()), errPath("bad-lock.err"), "", {}});
    const auto status = program.waitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the program ran without its lock";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    const auto err = programtest::linesOf(programtest::readText(errPath("bad-lock.err")));
    ASSERT_EQ(err.size(), 1u) << ::testing::PrintToString(err);
    EXPECT_NE(err[0].find(dir / "freecell.lock"), std::string::npos) << err[0];
    EXPECT_EQ(dir.list(), std::vector<std::string>{"freecell.lock"}) << "nothing else was made";
  }
}

TEST_F(ProgramTest, programsStartedTogetherOnAFreshDirectoryLeaveOneRunningAndNothingMovedAside) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    harness::TempDir fresh;
    // Neither start waits for the other, so both race for the lock. Three rounds give the race
    // several chances to go wrong.
    Program a({automationArgs(fresh.str()), "", "", {}});
    Program b({automationArgs(fresh.str()), "", "", {}});
    // The refused program ends without an answer, so its call() yields an empty object and value()
    // falls back to false.
    const bool aRuns = a.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false);
    const bool bRuns = b.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false);
    // Two booleans differ just when one is true, so this fails both when two programs play and
    // when none does.
    EXPECT_NE(aRuns, bRuns) << "exactly one of the two plays";
    Program& refused = aRuns ? b : a;
    const auto status = refused.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
    Program& running = aRuns ? a : b;
    EXPECT_EQ(running.call({{"cmd", "quit"}}).value("ok", false), true);
    // The directory is listed only after the program has had time to finish what it writes on
    // quitting.
    running.waitForExit();
    EXPECT_FALSE(anyMovedAside(fresh)) << ::testing::PrintToString(fresh.list());
  }
}

// The lock goes with the process, however it ends.
TEST_F(ProgramTest, killedProgramDoesNotKeepTheDirectory) {
  {
    Program first({automationArgs(data_.str()), "", "", {}});
    ASSERT_EQ(first.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  }  // SIGKILL
  // The destructor above returns after waitpid has collected the process, so the lock is already
  // free when this one starts.
  Program next({automationArgs(data_.str()), "", "", {}});
  EXPECT_EQ(next.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
}

// A write cut short by a kill leaves its temporary beside the file; the next
// start removes those, and only those.
TEST_F(ProgramTest, unfinishedWritesLeftByAKillAreRemovedAtStart) {
  // What is removed has a file name, then ".tmp-", a number, a dash and a number at the very end,
  // as in "settings.json.tmp-99999-3".
  const std::vector<std::string> leftovers = {"custom_back_1.jpg.tmp-4242-0", "custom_back_10.jpg.tmp-1-17",
                                              "settings.json.tmp-99999-3"};
  // Each of these misses the pattern in one way: no numbers, a letter as the second part, one
  // number only, nothing before ".tmp-", or more text after the numbers.
  const std::vector<std::string> kept = {"custom_back_2.jpg", "custom_back_3.jpg.tmp-",
                                         "notes.tmp-12-x",    "custom_back_4.jpg.tmp-12",
                                         ".tmp-1-2",          "custom_back_5.jpg.tmp-1-2.old"};
  for (const auto& name : leftovers) std::ofstream(data_ / name) << "half";
  for (const auto& name : kept) std::ofstream(data_ / name) << "mine";
  fs::create_directory(data_ / "album.tmp-3-4");  // a folder is nobody's temporary
  Program program({automationArgs(data_.str()), errPath("leftovers.err"), "", {}});
  // Leftovers are cleared during startup, so the checks must wait for this first answer.
  ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(data_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(data_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(data_ / "album.tmp-3-4"));
}

// --- screenshots ------------------------------------------------------------

struct ShotCase {
  const char* name;
  // A function, because the work and data directories get their names only when the test runs. The
  // table's lambdas capture nothing, so they convert to this plain pointer.
  std::string (*path)(const std::string& work, const std::string& data);
  const char* refusal;  // a part of the error, or null when the picture is written
};

// A relative name counts from the program's current directory, so "settings.sqlite" is an ordinary
// new file there and is written. The same name inside the data directory is refused, directly or
// through a link, and so is a file there that does not exist yet.
const ShotCase kShots[] = {
    {"relativeNameLandsInTheCurrentDirectory",
     [](const std::string&, const std::string&) { return std::string("shot.png"); }, nullptr},
    {"storeNameIsAPlainFileInTheCurrentDirectory",
     [](const std::string&, const std::string&) { return std::string("settings.sqlite"); }, nullptr},
    {"existingRegularFileIsReplaced", [](const std::string& w, const std::string&) { return w + "/old.png"; }, nullptr},
    {"theLiveStore", [](const std::string&, const std::string& d) { return d + "/settings.sqlite"; }, "game's own"},
    {"aNewFileInTheDataDirectory",
     [](const std::string&, const std::string& d) { return d + "/settings.sqlite-journal"; }, "game's own"},
    {"aLinkToTheStore", [](const std::string& w, const std::string&) { return w + "/link.png"; }, "game's own"},
    {"anAsset",
     [](const std::string&, const std::string&) { return std::string(FREECELL_SOURCE_DIR "/assets/csv/language.csv"); },
     "game's own"},
    {"aDevice", [](const std::string&, const std::string&) { return std::string("/dev/null"); }, "a device"},
    {"aPipe", [](const std::string& w, const std::string&) { return w + "/fifo"; }, "a pipe"},
    {"aFolder", [](const std::string& w, const std::string&) { return w; }, "a folder"},
    {"aMissingFolderIsNotCreated", [](const std::string& w, const std::string&) { return w + "/missing/shot.png"; },
     "does not exist"},
};

TEST_F(ProgramTest, screenshotWritesOnlyNewOrPlainFilesOutsideTheGame) {
  harness::TempDir work;
  // Opening a pipe for writing blocks while nobody reads it, so the program has to recognise the
  // pipe before opening it, or no answer would come.
  ASSERT_EQ(mkfifo((work / "fifo").c_str(), 0644), 0);
  programtest::Program program({automationArgs(data_.str()), errPath("shots.err"), work.str(), {}});
  ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  fs::create_symlink(data_ / "settings.sqlite", work / "link.png");
  { std::ofstream(work / "old.png") << "old"; }
  // Taken before the first screenshot and compared after the last, so one damaging write among the
  // cases is enough to fail.
  const std::string store = bytesOf(data_ / "settings.sqlite");
  const std::string asset = bytesOf(FREECELL_SOURCE_DIR "/assets/csv/language.csv");

  for (const ShotCase& c : kShots) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path(work.str(), data_.str());
    const json answer = program.call({{"cmd", "screenshot"}, {"path", path}});
    if (c.refusal == nullptr) {
      EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
      // The test runs in another directory than the program, so a relative name is resolved
      // against the program's work directory.
      const fs::path written = fs::path(path).is_absolute() ? fs::path(path) : work.path() / path;
      // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of 1. The
      // old text "old" would not match, so this also proves the replacement.
      EXPECT_EQ(bytesOf(written.string()).substr(1, 3), "PNG");
      EXPECT_FALSE(fs::exists(data_ / "shot.png"));
    } else {
      // The fallback is true here, so a missing answer does not pass for a refusal.
      EXPECT_EQ(answer.value("ok", true), false) << answer.dump();
      EXPECT_NE(answer.value("error", "").find(c.refusal), std::string::npos) << answer.dump();
    }
  }
  EXPECT_EQ(bytesOf(data_ / "settings.sqlite"), store);
  EXPECT_EQ(bytesOf(FREECELL_SOURCE_DIR "/assets/csv/language.csv"), asset);
  EXPECT_FALSE(fs::exists(work / "missing"));
  EXPECT_FALSE(fs::exists(data_ / "settings.sqlite-journal"));
  // The link must still be a link: neither it nor its target may have been replaced by a picture.
  EXPECT_TRUE(fs::is_symlink(work / "link.png"));
  EXPECT_EQ(fs::status(work / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(program.call({{"cmd", "state"}}).value("ok", false), true) << "and the game goes on";
}

// Below the window's smallest size the frame is held at it; the layout must
// be made for the frame it got, not the one asked for, or the picture is
// stretched (the window reports no change when it was already held there).
TEST_F(ProgramTest, resizeBelowTheSmallestWindowLaysOutTheFrameItGets) {
  Program program({automationArgs(data_.str()), "", "", {}});
  ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  // The requested size, then the size of the frame that results. A side under 360 is held at 360
  // and the other is kept, so 250x1000 becomes 360x1000.
  const struct {
    int w, h, gotW, gotH;
  } sizes[] = {{200, 300, 360, 360},
               {300, 200, 360, 360},
               {300, 1000, 360, 1000},
               {250, 1000, 360, 1000},
               {1000, 100, 1000, 360}};
  // The order matters: the second and fourth requests end in the same frame as the one before
  // them, so the request changes while the frame does not.
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    ASSERT_EQ(program.call({{"cmd", "resize"}, {"width", size.w}, {"height", size.h}}).value("ok", false), true);
    const std::string path = logs_ / "small.png";
    ASSERT_EQ(program.call({{"cmd", "screenshot"}, {"path", path}}).value("ok", false), true);
    const auto bytes = engine::FileUtils::getInstance().getDataFromFile(path);
    ASSERT_TRUE(bytes.has_value());
    const auto picture = engine::Image::decode(*bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, size.gotW);
    EXPECT_EQ(picture->height, size.gotH);
    const json window = program.call({{"cmd", "state"}})["window"];
    ASSERT_EQ(window.size(), 2u);
    // The layout has its own units, so the proportions are compared and not the sizes. For
    // 250x1000 the frame gives 0.36, while a layout made for the request would give 0.25, far
    // outside the tolerance.
    EXPECT_NEAR(window[0].get<double>() / window[1].get<double>(), static_cast<double>(size.gotW) / size.gotH, 1e-3)
        << window.dump();
  }
}

// --- memory ---------------------------------------------------------------

TEST_F(ProgramTest, residentMemoryStaysFlatOverResizeRoundTrips) {
  // The sanitizer's quarantine would hold every freed frame; the program's
  // own memory is what is measured.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The launch replaces the inherited variable as a whole, so the options already set are carried
  // over. "a=1" becomes "ASAN_OPTIONS=a=1:quarantine_size_mb=0".
  const std::string options =
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "quarantine_size_mb=0";
  Program program({automationArgs(data_.str()), "", "", {options}});
  ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  // A picture is taken before the baseline, so the memory this first one needs is not counted as
  // growth.
  ASSERT_EQ(program.call({{"cmd", "screenshot"}, {"path", logs_ / "first.png"}}).value("ok", false), true);
  // Each trip ends at 1280x720, so both measurements are made with a window of the same size.
  auto roundTrips = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(program.call({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}}).value("ok", false), true);
      ASSERT_EQ(program.call({{"cmd", "resize"}, {"width", 1280}, {"height", 720}}).value("ok", false), true);
    }
  };
  roundTrips(10);  // the allocator's working set settles
  const long before = program.residentKiB();
  roundTrips(50);
  const long after = program.residentKiB();
  // residentKiB() returns -1 when it finds no figure, which would make the difference below
  // meaningless.
  ASSERT_GT(before, 0);
  // One 1920 x 1080 frame is 8 MiB; a frame kept per resize would be 400.
  EXPECT_LT(after - before, 8 * 1024) << "resident " << before << " KiB, then " << after << " KiB";
}

// --- standard streams and the asset folder -------------------------------

TEST_F(ProgramTest, closedStandardOutputStopsTheProgramWithoutASignal) {
  Program program({automationArgs(data_.str()), errPath("pipe.err"), "", {}});
  ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 1}}).value("ok", false), true);
  program.closeOutput();
  // send() and not call(), since no answer can be read any more. Its result is ignored because the
  // program may end after the first command, and later writes then fail.
  for (int i = 0; i < 5; ++i) program.send({{"cmd", "state"}});
  const auto status = program.waitForExit();
  ASSERT_TRUE(status.has_value()) << "still running with nobody reading";
  ASSERT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
  // An exit code of its own shows that the program noticed the failed write and stopped in an
  // orderly way.
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_NE(programtest::readText(errPath("pipe.err")).find("cannot write to standard output"), std::string::npos);
}

// A signal ends the program at once, even in the middle of a command: an
// hour of virtual time is not played out first, and no more input is
// waited for.
TEST_F(ProgramTest, quitSignalsEndAScriptedRunEvenMidCommand) {
  for (const int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    harness::TempDir data;
    Program program({automationArgs(data.str()), errPath("signal.err"), "", {}});
    ASSERT_EQ(program.call({{"cmd", "advance"}, {"seconds", 6}}).value("ok", false), true);
    // The signal should meet a game in progress, so the state is confirmed before the long command
    // goes out.
    ASSERT_EQ(program.call({{"cmd", "state"}}).value("gameState", 0), 3);
    // Sent without waiting for its answer, so the signal can arrive while the hour is being
    // played.
    ASSERT_TRUE(program.send({{"cmd", "advance"}, {"seconds", 3600}}));
    ASSERT_EQ(kill(program.pid(), sig), 0);
    const auto status = program.waitForExit(std::chrono::seconds(30));
    // The input pipe is still open here, so the end of the input cannot be what stopped the
    // program.
    ASSERT_TRUE(status.has_value()) << "still running with its input open";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    // A default signal action would show as WIFSIGNALED. Exit code 0 means that the program caught
    // the signal and quit normally.
    EXPECT_EQ(WEXITSTATUS(*status), 0) << programtest::readText(errPath("signal.err"));
  }
}

// Outside --headless the program is for a screen: with none it says so and
// how to play without one, before touching anything.
TEST_F(ProgramTest, noDisplayStopsAWindowedStartWithOneLineAndTouchesNothing) {
  // This path does not exist yet, and its absence afterwards shows that the program stopped before
  // making its data directory.
  const std::string fresh = data_ / "fresh";
  const std::vector<std::vector<std::string>> starts = {{"--data-dir", fresh}, {"--automation", "--data-dir", fresh}};
  for (const auto& args : starts) {
    SCOPED_TRACE(args.size() == 2 ? "a window" : "windowed automation");
    // The empty values replace those of the desktop the tests may run on, so no display is found
    // there either.
    Program program({args, errPath("display.err"), "", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}});
    const auto status = program.waitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "it runs unseen";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    // Code 2 sets a missing display apart from the 3 of a directory that is in use.
    EXPECT_EQ(WEXITSTATUS(*status), 2);
    const auto err = programtest::linesOf(programtest::readText(errPath("display.err")));
    ASSERT_EQ(err.size(), 1u) << ::testing::PrintToString(err);
    EXPECT_NE(err[0].find("no display was found"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("--automation --headless"), std::string::npos) << err[0];
    EXPECT_FALSE(fs::exists(fresh));
  }
}

struct AssetFolder {
  const char* name;
  // True makes the folder but leaves it empty; false leaves the path missing. Both must give the
  // same message.
  bool create;
};

// Takes over the directories and the binary check of ProgramTest and adds the folder case as a
// parameter.
class ProgramAssetTest : public ProgramTest, public ::testing::WithParamInterface<AssetFolder> {};

TEST_P(ProgramAssetTest, unusableAssetFolderIsOneLineNamingWhereItLooked) {
  const std::string folder = logs_ / "assets";
  if (GetParam().create) fs::create_directory(folder);
  std::vector<std::string> args = automationArgs(data_.str());
  args.insert(args.end(), {"--assets", folder});
  Program program({args, errPath("assets.err"), "", {}});
  // With its input closed, a program that got past the asset check has no command to wait for.
  program.closeInput();
  const auto status = program.waitForExit();
  ASSERT_TRUE(status.has_value());
  // Any code but 0 will do here; the message is what identifies the failure.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
  const auto err = programtest::linesOf(programtest::readText(errPath("assets.err")));
  ASSERT_EQ(err.size(), 1u) << ::testing::PrintToString(err);
  EXPECT_NE(err[0].find("asset folder was not found"), std::string::npos) << err[0];
  EXPECT_NE(err[0].find(folder), std::string::npos) << err[0];
}

// The case name becomes part of the test name, where gtest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Folders, ProgramAssetTest,
                         ::testing::Values(AssetFolder{"missing", false}, AssetFolder{"empty", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
