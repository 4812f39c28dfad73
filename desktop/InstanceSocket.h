#pragma once

#include <functional>
#include <string>
#include <thread>

namespace desktop {

// How a second start on a data directory reaches the game already running
// on it: a Unix socket, "freecell.sock", beside the directory's lock. The
// game listens on its own thread; a start that finds the lock held asks it
// to bring its window to the front and then leaves quietly.
//
// The protocol is one line each way: "raise" in, "raised" or "no window" out.
class InstanceSocket {
 public:
  // Listens in `dir`; the caller holds the directory's lock, so a socket a
  // killed game left there is replaced. `raise` runs on the socket's thread
  // for every request and says whether a window will come to the front.
  // Nothing listens when the socket cannot be made (one log line).
  InstanceSocket(const std::string& dir, std::function<bool()> raise);
  // Stops the thread and removes the socket.
  ~InstanceSocket();
  InstanceSocket(const InstanceSocket&) = delete;
  InstanceSocket& operator=(const InstanceSocket&) = delete;

  bool listening() const { return listenFd_ >= 0; }

  enum class Answer {
    Raised,    // the running game's window is coming to the front
    NoWindow,  // the running game has no window to show
    NoAnswer,  // nobody listens, or no answer came in time
  };
  // The second start's side; never creates or changes a file.
  static Answer askToRaise(const std::string& dir, int timeoutMs = 2000);

  static constexpr const char* kFileName = "freecell.sock";

 private:
  void serve();
  void answer(int connection);

  std::string path_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::function<bool()> raise_;
  std::thread thread_;
};

}  // namespace desktop
