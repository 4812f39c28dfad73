#include "desktop/DataDirLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "support/TempDir.h"

namespace {

using desktop::DataDirLock;

// flock belongs to the open file, so a second lock in this same process
// meets the first exactly as a second program would.
TEST(DataDirLockTest, secondLockOnADirectoryIsRefusedUntilTheFirstIsGone) {
  harness::TempDir dir;
  auto first = std::make_unique<DataDirLock>(dir.str());
  ASSERT_EQ(first->state(), DataDirLock::State::Held) << first->detail();
  EXPECT_EQ(first->path(), dir / "freecell.lock");

  const DataDirLock second(dir.str() + "/");
  EXPECT_EQ(second.state(), DataDirLock::State::HeldElsewhere);
  EXPECT_EQ(second.detail(), "process " + std::to_string(getpid()));

  first.reset();
  const DataDirLock third(dir.str());
  EXPECT_EQ(third.state(), DataDirLock::State::Held);
}

TEST(DataDirLockTest, directoryThatCannotHoldALockSaysWhy) {
  harness::TempDir dir;
  const DataDirLock lock(dir / "missing");
  EXPECT_EQ(lock.state(), DataDirLock::State::NotLockable);
  EXPECT_EQ(lock.detail(), "No such file or directory");
}

// Something in the lock's place that no lock can be taken on: in a
// directory that can be written, the guard must not just be dropped.
struct BadLockFile {
  const char* name;
  void (*make)(const harness::TempDir& dir);
  const char* why;
};

const BadLockFile kBadLockFiles[] = {
    {"folder", [](const harness::TempDir& d) { std::filesystem::create_directory(d / "freecell.lock"); },
     "is a folder"},
    {"linkToAFile",
     [](const harness::TempDir& d) {
       std::ofstream(d / "elsewhere") << "1\n";
       std::filesystem::create_symlink(d / "elsewhere", d / "freecell.lock");
     },
     "is a symbolic link"},
    {"danglingLink",
     [](const harness::TempDir& d) { std::filesystem::create_symlink(d / "nowhere", d / "freecell.lock"); },
     "is a symbolic link"},
    {"pipe", [](const harness::TempDir& d) { ASSERT_EQ(mkfifo((d / "freecell.lock").c_str(), 0644), 0); },
     "is not a plain file"},
};

class DataDirBadLockTest : public ::testing::TestWithParam<BadLockFile> {};

TEST_P(DataDirBadLockTest, lockFileThatCannotLockInAWritableDirectoryIsUnusable) {
  harness::TempDir dir;
  GetParam().make(dir);
  for (int program = 0; program < 2; ++program) {
    const DataDirLock lock(dir.str());
    EXPECT_EQ(lock.state(), DataDirLock::State::Unusable) << lock.detail();
    EXPECT_EQ(lock.detail(), dir / "freecell.lock" + " " + GetParam().why);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << "a link is never followed";
}

INSTANTIATE_TEST_SUITE_P(LockFiles, DataDirBadLockTest, ::testing::ValuesIn(kBadLockFiles),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
