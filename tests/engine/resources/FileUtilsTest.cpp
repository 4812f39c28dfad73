/*
 * Checks how file names are resolved, read, written and removed, using real files in temporary
 * folders. Relative names are looked up through the search paths for reading, but go to the
 * writable path for writing and removing; absolute paths bypass both. The singleton carries these
 * settings, so it is destroyed before and after each test. Captured log output tells failures that
 * must be reported from misses that must stay silent.
 */
#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ResourceTestSupport.h"

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::destroyInstance();
    // The same name with different content in both folders shows which search path won.
    restest::writeText(first / "shared.txt", "first");
    restest::writeText(second / "shared.txt", "second");
    restest::writeText(second / "only-second.txt", "only");
    restest::writeText(second / "sub/nested.txt", "nested");
    fs::create_directories(first / "a-directory");
  }
  void TearDown() override { FileUtils::destroyInstance(); }

  // Asks for the instance on each call, so no reference is held across destroyInstance().
  FileUtils& files() { return FileUtils::getInstance(); }

  restest::TempDir first;
  restest::TempDir second;
  restest::TempDir writable;
};

TEST_F(FileUtilsTest, ResolvesThroughSearchPathsInOrder) {
  files().setSearchPaths({first.str(), second.str()});
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"shared.txt", first / "shared.txt"},
      {"only-second.txt", second / "only-second.txt"},
      {"sub/nested.txt", second / "sub/nested.txt"},
      {"missing.txt", ""},
      {"a-directory", ""},  // directories are not files
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(files().fullPathForFilename(c.name), c.expected) << c.name;

  // This folder is already second in the list. Adding it at the front moves it, so shared.txt now
  // resolves there and the list still has two entries.
  files().addSearchPath(second.str(), /*front=*/true);
  EXPECT_EQ(files().fullPathForFilename("shared.txt"), second / "shared.txt");
  EXPECT_EQ(files().getSearchPaths().size(), 2u) << "moving a path to the front must not duplicate it";
}

TEST_F(FileUtilsTest, SearchPathsAreAbsoluteWithTrailingSlash) {
  const fs::path oldCwd = fs::current_path();
  // The relative entry is set while first is the current folder, which is then switched back. The
  // result still points into first, so the path was made absolute when it was set. The two
  // spellings of second collapse into one, giving two paths out of three.
  fs::current_path(first.path());
  files().setSearchPaths({"a-directory", second.str() + "/", second.str()});
  fs::current_path(oldCwd);
  const auto paths = files().getSearchPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], (first.path() / "a-directory").string() + "/");
  EXPECT_EQ(paths[1], second.str() + "/");
}

TEST_F(FileUtilsTest, AbsolutePathsPassThrough) {
  files().setSearchPaths({first.str()});
  // An absolute path comes back unchanged even if no file is there, while a missing relative name
  // gives an empty string. Existence has to be asked for separately.
  const std::string missing = second / "nope.txt";
  EXPECT_EQ(files().fullPathForFilename(missing), missing);
  EXPECT_FALSE(files().isFileExist(missing));
  EXPECT_TRUE(files().isFileExist(second / "only-second.txt"));
  EXPECT_TRUE(files().isFileExist("shared.txt"));
  EXPECT_FALSE(files().isFileExist("only-second.txt"));
  EXPECT_FALSE(files().isFileExist(first / "a-directory"));
  EXPECT_FALSE(files().isFileExist(""));
}

TEST_F(FileUtilsTest, ReadsWholeFilesAndMissesSilently) {
  files().setSearchPaths({first.str(), second.str()});
  // The zero bytes at the start and in the middle would cut the data short if it were handled as a
  // C string.
  const std::vector<uint8_t> binary{0, 1, 2, 0xFF, 0, 'x'};
  restest::writeFile(first / "bin.dat", binary);
  restest::LogCapture log;
  EXPECT_EQ(files().getDataFromFile("bin.dat"), binary);
  EXPECT_EQ(files().getStringFromFile("shared.txt"), "first");
  EXPECT_EQ(files().getStringFromFile(second / "only-second.txt"), "only");
  EXPECT_FALSE(files().getDataFromFile("missing.txt").has_value());
  EXPECT_FALSE(files().getStringFromFile(second / "missing.txt").has_value());
  EXPECT_EQ(log.count(), 0u) << log.all();
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithSlash) {
  const std::string dir = writable / "deeper/still";
  files().setWritablePath(dir);
  EXPECT_EQ(files().getWritablePath(), dir + "/");
  EXPECT_TRUE(fs::is_directory(dir));
  // A slash that is already there must not be doubled.
  files().setWritablePath(dir + "/");
  EXPECT_EQ(files().getWritablePath(), dir + "/");
}

TEST_F(FileUtilsTest, WritesRelativeToWritablePathAndReplacesAtomically) {
  files().setWritablePath(writable.str());
  ASSERT_TRUE(files().writeStringToFile("one", "save/game.txt"));
  ASSERT_TRUE(files().writeStringToFile("two, longer", "save/game.txt"));
  EXPECT_EQ(files().getStringFromFile(writable / "save/game.txt"), "two, longer");
  // Only the target is left: no temporaries beside it.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(writable.path() / "save")) ++entries;
  EXPECT_EQ(entries, 1u);

  const std::string absolute = second / "abs.bin";
  ASSERT_TRUE(files().writeDataToFile({9, 8, 7}, absolute));
  EXPECT_EQ(restest::readFile(absolute), (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(FileUtilsTest, FailedWriteKeepsTargetAndLogsOnce) {
  files().setWritablePath(writable.str());
  // The target name is taken by a folder that is not empty, so a file cannot replace it and the
  // write has to fail.
  fs::create_directories(writable.path() / "occupied" / "child");
  restest::LogCapture log;
  EXPECT_FALSE(files().writeStringToFile("x", "occupied"));
  EXPECT_EQ(log.count(), 1u) << log.all();
  EXPECT_TRUE(log.contains("occupied"));
  EXPECT_TRUE(fs::is_directory(writable.path() / "occupied" / "child"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(writable.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "the temporary file must be cleaned up";
}

TEST_F(FileUtilsTest, RemovesFilesRelativeToWritablePathOrAbsolute) {
  files().setWritablePath(writable.str());
  restest::writeText(writable / "custom_back_1.jpg", "a");
  restest::writeText(second / "elsewhere.txt", "b");
  EXPECT_TRUE(files().removeFile("custom_back_1.jpg"));
  EXPECT_FALSE(fs::exists(writable / "custom_back_1.jpg"));
  EXPECT_TRUE(files().removeFile(second / "elsewhere.txt"));
  EXPECT_FALSE(fs::exists(second / "elsewhere.txt"));

  restest::LogCapture log;
  // The file is already gone. Unlike a read that misses, a failed removal is logged.
  EXPECT_FALSE(files().removeFile("custom_back_1.jpg"));
  EXPECT_EQ(log.count(), 1u);
  EXPECT_TRUE(log.contains("custom_back_1.jpg"));
}

TEST_F(FileUtilsTest, DefaultWritablePathIsPrivateAndCleanedUp) {
  std::string dir;
  {
    restest::LogCapture log;
    dir = files().getWritablePath();
  }
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_NE(dir, fs::current_path().string() + "/");
  EXPECT_EQ(files().getWritablePath(), dir) << "must stay the same within the process";
  // Nothing was written to the folder, so it is still empty and may be removed.
  FileUtils::destroyInstance();
  EXPECT_FALSE(fs::exists(dir)) << "an empty fallback folder is removed with the instance";
}

TEST_F(FileUtilsTest, IsInWritablePathDoesNotCreateTheDefault) {
  // Asked before a writable path is set. Had this call created the fallback, its announcement
  // would have come before the capture below and the check there would fail.
  EXPECT_FALSE(files().isInWritablePath("/tmp/x"));
  {
    // The fallback is announced when it is made; it must not exist yet.
    restest::LogCapture log;
    const std::string fallback = files().getWritablePath();
    EXPECT_TRUE(log.contains(fallback)) << log.all();
  }
  files().setWritablePath(writable.str());
  EXPECT_TRUE(files().isInWritablePath(writable / "custom_back_2.jpg"));
  EXPECT_FALSE(files().isInWritablePath(second / "custom_back_2.jpg"));
}

}  // namespace
