/*
 * Plays both sides of the socket by which a second start asks a running game to raise its window.
 * An InstanceSocket object stands for the running game and askToRaise for the second start, and
 * the two meet only through the data directory they are both given. The socket file lives as long
 * as the object, so inner blocks end the game at a chosen point.
 */
#include "desktop/InstanceSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/TempDir.h"

namespace {

using desktop::InstanceSocket;
namespace fs = std::filesystem;

TEST(InstanceSocketTest, aSecondStartHearsWhetherTheRunningGameBringsItsWindowUp) {
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "a window" : "no window");
    harness::TempDir dir;
    // The callback has to answer while this thread waits inside askToRaise, so the count is
    // atomic.
    std::atomic<int> asked{0};
    {
      const InstanceSocket door(dir.str(), [&] {
        ++asked;
        return window;
      });
      ASSERT_TRUE(door.listening());
      for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(InstanceSocket::askToRaise(dir.str()),
                  window ? InstanceSocket::Answer::Raised : InstanceSocket::Answer::NoWindow);
      }
      // Three starts in a row show that the door stays open after an answer.
      EXPECT_EQ(asked.load(), 3);
    }
    EXPECT_TRUE(dir.list().empty()) << "the socket goes with the game";
    EXPECT_EQ(InstanceSocket::askToRaise(dir.str()), InstanceSocket::Answer::NoAnswer);
  }
}

// A killed game leaves its socket behind, with nobody listening.
TEST(InstanceSocketTest, aSocketLeftByAKilledGameAnswersNothingAndTheNextGameReplacesIt) {
  harness::TempDir dir;
  const std::string path = dir / InstanceSocket::kFileName;
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // bind creates the file and close does not remove it. Without a listen call, this leaves what a
  // killed process would.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(stale);
  ASSERT_TRUE(fs::exists(path));

  EXPECT_EQ(InstanceSocket::askToRaise(dir.str()), InstanceSocket::Answer::NoAnswer);
  EXPECT_EQ(dir.list(), std::vector<std::string>{InstanceSocket::kFileName}) << "asking changes nothing";
  const InstanceSocket door(dir.str(), [] { return true; });
  EXPECT_TRUE(door.listening());
  EXPECT_EQ(InstanceSocket::askToRaise(dir.str()), InstanceSocket::Answer::Raised);
}

TEST(InstanceSocketTest, aFileThatIsNotASocketIsLeftAlone) {
  harness::TempDir dir;
  std::ofstream(dir / InstanceSocket::kFileName) << "mine";
  {
    const InstanceSocket door(dir.str(), [] { return true; });
    // The check after this block covers the destructor too: a door that never listened must not
    // delete the file either.
    EXPECT_FALSE(door.listening());
  }
  std::ifstream in(dir / InstanceSocket::kFileName);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
  EXPECT_EQ(InstanceSocket::askToRaise(dir.str()), InstanceSocket::Answer::NoAnswer);
}

// A socket's address holds about a hundred bytes; a data directory may be
// much deeper.
TEST(InstanceSocketTest, aDataDirectoryBeyondTheLengthOfASocketAddressStillWorks) {
  harness::TempDir base;
  // On Linux sun_path holds 108 bytes, so this 150-letter name alone is too long for it.
  const std::string deep = base / std::string(150, 'd');
  ASSERT_TRUE(fs::create_directory(deep));
  {
    const InstanceSocket door(deep, [] { return true; });
    ASSERT_TRUE(door.listening());
    EXPECT_TRUE(fs::exists(deep + "/" + InstanceSocket::kFileName));
    EXPECT_EQ(InstanceSocket::askToRaise(deep), InstanceSocket::Answer::Raised);
  }
  EXPECT_FALSE(fs::exists(deep + "/" + InstanceSocket::kFileName));
}

}  // namespace
