#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace programtest {

// The freecell program built beside the test binary, or "".
inline std::string programPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const auto path = self.parent_path() / "freecell";
  return std::filesystem::exists(path) ? path.string() : "";
}

struct Launch {
  std::vector<std::string> args;  // after the program name
  std::string stderrPath;         // where its standard error goes
  std::string cwd;                // "" keeps ours
  std::vector<std::string> env;   // NAME=value, over ours
};

// The real program on a pipe pair: one JSON line in, one out.
class Program {
 public:
  explicit Program(const Launch& launch) {
    const std::string binary = programPath();
    if (binary.empty()) return;
    std::vector<std::string> args{binary};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<std::string> env = launch.env;
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    auto overridden = [&env](const std::string& entry) {
      for (const auto& mine : env) {
        if (entry.compare(0, entry.find('=') + 1, mine, 0, mine.find('=') + 1) == 0) return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
      if (!overridden(*e)) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // A program that has ended must not take the test down with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec: a program started later must not hold this one's pipes.
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      const int err =
          open(launch.stderrPath.empty() ? "/dev/null" : launch.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
      if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
  }
  ~Program() {
    closeInput();
    closeOutput();
    kill();
  }
  // SIGKILL, and the wait for it to take.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool send(const nlohmann::json& cmd) {
    const std::string line = cmd.dump() + "\n";
    return in_ >= 0 && ::write(in_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // The next answer line, or nothing after 60 s or at the end of the output.
  std::optional<nlohmann::json> answer() {
    while (true) {
      const size_t newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        const std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return nlohmann::json::parse(line, nullptr, false);
      }
      if (out_ < 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return std::nullopt;
      char chunk[65536];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The answer, or an empty object when none came.
  nlohmann::json call(const nlohmann::json& cmd) {
    if (!send(cmd)) return nlohmann::json::object();
    const auto a = answer();
    return a && a->is_object() ? *a : nlohmann::json::object();
  }

  void closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void closeOutput() {
    if (out_ >= 0) close(out_);
    out_ = -1;
  }

  // The wait status once the program ended by itself within `limit`;
  // nothing if it was still running (it is then left running).
  std::optional<int> waitForExit(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return status;
      }
      if (r < 0 || std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // Resident memory in KiB, from /proc.
  long residentKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The non-empty lines of a text.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace programtest
