#pragma once

#include <functional>
#include <thread>

namespace desktop {

// SIGTERM, SIGINT and SIGHUP (the terminal that started the game closing)
// all end the program the way its window's close button does. The handler
// only writes to a pipe, which then stays readable: a loop waits on it beside
// its other input, so a signal can never fall between a check and a wait.
class QuitSignals {
 public:
  // Installs the handlers on the first call, which must come before SDL
  // starts: SDL is told to leave the signals alone. The same object every
  // call.
  static QuitSignals& install();

  // Readable from the first signal on.
  int fd() const { return pipe_[0]; }
  bool raised() const;
  // Forgets the signals that came (a run that handled them and goes on).
  void clear();

  // Runs `onSignal` once, on a thread of its own, when a signal comes (at
  // once when one already came). For a loop that waits elsewhere, such as
  // the window's event queue.
  void forward(std::function<void()> onSignal);
  // Ends the forwarding thread; also done at exit.
  void stopForwarding();

  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  QuitSignals();
  ~QuitSignals();

  int pipe_[2] = {-1, -1};
  int stop_[2] = {-1, -1};
  std::thread forwarder_;
};

}  // namespace desktop
