/*
 * Runs the game as a child process and checks that it ends with status 0 through its exit dialog,
 * and that a restart on the same data directory shows the same cards. Program puts pipes on the
 * child's standard input and output; send() writes one JSON command line and blocks until one
 * answer line comes back. Time is virtual, so the tests send "advance" before they look for the
 * effect of a key or a host request. wait() comes last on a Program, after the tap or command that
 * makes it quit. All of it is compiled only where FREECELL_PROGRAM names the executable.
 */
#ifdef FREECELL_PROGRAM

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

extern char** environ;

namespace {

// The real program in automation mode on a virtual clock, talked to through
// its standard input and output.
class Program {
 public:
  // If a pipe cannot be made, the constructor returns early with pid_ at -1 and both streams null,
  // which running() reports as false.
  explicit Program(const std::string& dataDir) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child drops the parent's ends. If it kept the write end of its own input, it would never
    // see that input end.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {FREECELL_PROGRAM, "--automation", "--headless", "--data-dir",
                                     dataDir,          "--lang",       "en"};
    // argv holds pointers into the strings of args, so args must stay alive and unchanged until
    // posix_spawn has returned. envp leans on env in the same way.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A sanitizer build's program pins the libraries whose blocks live to
    // the end, and the suppressions name them: its exit is leak-checked.
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      // An inherited SDL_AUDIODRIVER is left out, so the dummy driver is the one entry of that
      // name.
      if (entry.rfind("SDL_AUDIODRIVER=", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn reports failure by its return value, and pid_ is then unspecified, hence the
    // reset to -1.
    if (posix_spawn(&pid_, FREECELL_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] still open here, reading from_ would not
    // reach its end when the program exits.
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Program() {
    if (to_ != nullptr) fclose(to_);
    if (from_ != nullptr) fclose(from_);
    // A process already collected by wait() is not signalled, because its number may by then
    // belong to another process.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && to_ != nullptr && from_ != nullptr; }

  nlohmann::json send(const nlohmann::json& command) {
    fprintf(to_, "%s\n", command.dump().c_str());
    // The stream is buffered on a pipe. Without the flush the command could stay here while both
    // sides wait for each other.
    fflush(to_);
    std::string line;
    for (int c = fgetc(from_); c != EOF && c != '\n'; c = fgetc(from_)) line += static_cast<char>(c);
    // Parsing without exceptions turns an empty or broken line into a discarded value, which fails
    // the is_object() test below before value() can throw on it.
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << command.dump() << " -> " << line;
    return answer;
  }
  // Waits for the program to end by itself; its exit status, -1 if it was killed.
  int wait() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  bool exited_ = false;
};

// A box is x, y, width, height: [100, 40, 60, 20] gives the point 130, 50.
nlohmann::json centre(const nlohmann::json& box) {
  return {{"x", box[0].get<double>() + box[2].get<double>() / 2},
          {"y", box[1].get<double>() + box[3].get<double>() / 2}};
}

TEST(ProgramQuitTest, QuitFromTheExitDialogEndsTheProgramAndTheRestartShowsTheSameTable) {
  const std::string dir = harness::makeTempDir("fc-quit");
  nlohmann::json before;
  {
    Program p(dir);
    ASSERT_TRUE(p.running());
    p.send({{"cmd", "advance"}, {"seconds", 6.5}});
    before = p.send({{"cmd", "state"}});
    ASSERT_EQ(before["gameState"], 3);
    EXPECT_EQ(before["dialogs"], nlohmann::json::array());

    p.send({{"cmd", "key"}, {"key", "back"}});
    p.send({{"cmd", "advance"}, {"seconds", 0.5}});
    EXPECT_EQ(p.send({{"cmd", "state"}})["dialogs"], nlohmann::json::array({"ExitDialog"}));
    const nlohmann::json quit = p.send({{"cmd", "find"}, {"name", "btn_cancel"}, {"under", "ExitDialog"}});
    ASSERT_EQ(quit["found"], true);
    EXPECT_EQ(quit["visible"], true);
    // The button named btn_cancel is the one that reads "Quit", so tapping it ends the program.
    EXPECT_EQ(quit["text"], "Quit");
    EXPECT_EQ(p.send({{"cmd", "find"}, {"name", "btn_cancel"}, {"under", "StyleDialog"}})["found"], false);

    nlohmann::json tap = centre(quit["box"]);
    tap["cmd"] = "tap";
    p.send(tap);
    // The first program must be gone before the second one opens the same directory.
    EXPECT_EQ(p.wait(), 0);
  }
  Program again(dir);
  ASSERT_TRUE(again.running());
  again.send({{"cmd", "advance"}, {"seconds", 4.5}});
  const nlohmann::json after = again.send({{"cmd", "state"}});
  EXPECT_EQ(after["gameState"], 3);
  for (const char* part : {"move", "help", "down"}) {
    // Equal sizes are asserted first because the loop indexes both arrays with the same i.
    ASSERT_EQ(after[part].size(), before[part].size()) << part;
    for (size_t i = 0; i < after[part].size(); ++i) {
      // Flattens a cell to text in card order, so a face of 12 and a suit of 3 add "12/3 " and a
      // failure prints both piles.
      auto cards = [](const nlohmann::json& cell) {
        std::string s;
        for (const auto& c : cell["cards"])
          s += std::to_string(c["face"].get<int>()) + "/" + std::to_string(c["suit"].get<int>()) + " ";
        return s;
      };
      EXPECT_EQ(cards(after[part][i]), cards(before[part][i])) << part << " " << i + 1;
    }
  }
  again.send({{"cmd", "quit"}});
  EXPECT_EQ(again.wait(), 0);
  std::error_code ec;
  // With an error code, a failed removal does not throw and the result of the test stands.
  std::filesystem::remove_all(dir, ec);
}

// The host's exit request reaches the program through the automation
// mode; the desktop, with no more-games address configured, shows no app
// wall to tap.
TEST(ProgramQuitTest, HostGameexitAsksToQuitAndTheDesktopShowsNoAppWall) {
  const std::string dir = harness::makeTempDir("fc-host-exit");
  {
    Program p(dir);
    ASSERT_TRUE(p.running());
    p.send({{"cmd", "advance"}, {"seconds", 6.5}});
    const nlohmann::json wall = p.send({{"cmd", "find"}, {"name", "back"}, {"under", "appwall"}});
    // The wall's button is part of the scene even here; what the desktop lacks is its visibility.
    ASSERT_EQ(wall["found"], true);
    EXPECT_EQ(wall["visible"], false);

    p.send({{"cmd", "host"}, {"entry", "Gameexit"}, {"args", {1}}});
    p.send({{"cmd", "advance"}, {"seconds", 0.5}});
    EXPECT_EQ(p.send({{"cmd", "state"}})["dialogs"], nlohmann::json::array({"ExitDialog"}));
    // A second request while the dialog is open closes it again, and the third one below reopens
    // it for the tap.
    p.send({{"cmd", "host"}, {"entry", "Gameexit"}, {"args", {1}}});
    p.send({{"cmd", "advance"}, {"seconds", 0.6}});
    EXPECT_EQ(p.send({{"cmd", "state"}})["dialogs"], nlohmann::json::array());

    p.send({{"cmd", "host"}, {"entry", "Gameexit"}, {"args", {1}}});
    p.send({{"cmd", "advance"}, {"seconds", 0.5}});
    nlohmann::json tap = centre(p.send({{"cmd", "find"}, {"name", "btn_cancel"}, {"under", "ExitDialog"}})["box"]);
    tap["cmd"] = "tap";
    p.send(tap);
    EXPECT_EQ(p.wait(), 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

#endif
