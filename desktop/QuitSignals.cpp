/*
 * Turns quit signals into bytes on a pipe, so that ordinary code can poll for them outside the
 * handler. install() builds one static object, raised() and clear() test and drain the pipe, and
 * forward() parks a thread on that pipe and on a second one that stopForwarding() writes to. The
 * thread polls without reading the signal byte, so raised() still reports the signal after the
 * callback, until clear().
 */
#include "desktop/QuitSignals.h"

#include <SDL_hints.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace desktop {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onQuitSignal(int sig) {
  // The handler can run between a failed call and the code that reads its errno, so errno must
  // come out unchanged.
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  // Non-blocking: a full pipe already says all there is to say.
  const ssize_t n = ::write(writeEnd, &byte, 1);
  (void)n;
  errno = saved;
}

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int rc = 0;
  do {
    rc = ::poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  return rc > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace

QuitSignals& QuitSignals::install() {
  static QuitSignals signals;
  return signals;
}

QuitSignals::QuitSignals() {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
  writeEnd = pipe_[1];
  // SDL would otherwise put its own handlers on SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: only the pipe tells of a signal.
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

QuitSignals::~QuitSignals() { stopForwarding(); }

bool QuitSignals::raised() const { return pipe_[0] >= 0 && readable(pipe_[0], 0); }

void QuitSignals::clear() {
  char bytes[64];
  while (pipe_[0] >= 0 && ::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
}

void QuitSignals::forward(std::function<void()> onSignal) {
  stopForwarding();
  if (pipe_[0] < 0) return;
  forwarder_ = std::thread([this, onSignal = std::move(onSignal)] {
    pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {stop_[0], POLLIN, 0}};
    int rc = 0;
    do {
      rc = ::poll(fds, 2, -1);
    } while (rc < 0 && errno == EINTR);
    // A stop seen together with a signal wins, and the callback is not run.
    if (rc > 0 && (fds[0].revents & POLLIN) != 0 && fds[1].revents == 0) onSignal();
  });
}

// Not to be called from onSignal itself, since the join would wait for its own thread.
void QuitSignals::stopForwarding() {
  if (!forwarder_.joinable()) return;
  const char stop = 1;
  while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  forwarder_.join();
  char byte = 0;
  // Takes the stop byte back after the join; left in the pipe, it would end the next forward()
  // before any signal came.
  while (::read(stop_[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace desktop
