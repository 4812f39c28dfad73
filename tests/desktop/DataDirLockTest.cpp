#include "desktop/DataDirLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
