#include "desktop/AutomationLoop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "desktop/Automation.h"
#include "desktop/QuitSignals.h"

namespace {

// Counts the frames commands ask for; nothing else matters to the loop.
class CountingDriver : public desktop::AutomationDriver {
 public:
  void advance(double) override { ++frames; }
  void touch(engine::TouchPhase, engine::Vec2) override {}
  void backKey() override {}
  void key(engine::KeyCode, unsigned) override {}
  void resize(int, int) override {}
  void background() override {}
  void foreground() override {}
  void dropFile(const std::string&) override {}
  bool deal(const std::vector<std::pair<int, int>>&, std::string&) override { return true; }
  nlohmann::json state() override { return nlohmann::json::object(); }
  nlohmann::json find(const std::string&, const std::string&, bool) override { return nlohmann::json::object(); }
  bool screenshot(const std::string&, std::string&) override { return true; }
  void quit() override {}
  void hostEntry(const std::string&, const std::vector<HostArg>&) override {}
  int frames = 0;
};

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeWrite();
    if (read >= 0) close(read);
  }
  void closeWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
  void send(const std::string& text) const {
    ASSERT_EQ(::write(write, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
};

class AutomationLoopTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The test process gets the defaults back, so a later Ctrl+C still stops it.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
  }

  // The loop on a thread of its own over `commands`, as the program runs it.
  struct Run {
    CountingDriver driver;
    desktop::AutomationSession session{driver};
    std::mutex mutex;
    std::vector<std::string> answers;
    std::future<int> done;
    Run(int input, int quitFd) {
      desktop::AutomationLoopIo io;
      io.input = input;
      io.quitFd = quitFd;
      io.write = [this](const std::string& line) {
        std::lock_guard lock(mutex);
        answers.push_back(line);
        return true;
      };
      done = std::async(std::launch::async, [this, io] { return desktop::runAutomationLoop(session, io); });
    }
    size_t answered() {
      std::lock_guard lock(mutex);
      return answers.size();
    }
  };
};

// A signal may come at any moment: while a command runs, between two, or
// while the loop waits for the next line. Each time the loop must end on
// it, never waiting for input that may not come.
TEST_F(AutomationLoopTest, aQuitSignalEndsTheLoopWhereverItFallsWithTheInputStillOpen) {
  desktop::QuitSignals& signals = desktop::QuitSignals::install();
  std::mt19937 random(154);
  const int signalsToTry[] = {SIGTERM, SIGHUP, SIGINT};
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    signals.clear();
    Pipe input;
    Run run(input.read, signals.fd());
    const int before = static_cast<int>(random() % 4);
    for (int i = 0; i < before; ++i)
      input.send(R"({"cmd":"advance","seconds":0.05})"
                 "\n");
    // Sometimes the signal comes with the loop surely waiting for a line.
    if (random() % 2 == 0) {
      while (run.answered() < static_cast<size_t>(before)) std::this_thread::yield();
    }
    ASSERT_EQ(kill(getpid(), signalsToTry[round % 3]), 0);
    if (run.done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      input.closeWrite();
      run.done.wait();
      FAIL() << "the loop waited for input after the signal";
    }
    EXPECT_EQ(run.done.get(), 0);
    EXPECT_LE(run.answered(), static_cast<size_t>(before));
  }
  signals.clear();
}

TEST_F(AutomationLoopTest, linesAreAnsweredInOrderAndTheLastNeedsNoNewline) {
  Pipe input;
  Run run(input.read, -1);
  input.send(R"({"cmd":"advance","seconds":0})"
             "\n\n"
             R"({"cmd":"fly"})"
             "\n"
             R"({"cmd":"state"})");
  input.closeWrite();
  ASSERT_EQ(run.done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(run.done.get(), 0);
  ASSERT_EQ(run.answers.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(run.answers[0])["ok"], true);
  EXPECT_EQ(nlohmann::json::parse(run.answers[1])["ok"], false);
  EXPECT_EQ(nlohmann::json::parse(run.answers[2])["ok"], true);
}

}  // namespace
