/*
 * Answers buffered command lines one by one, and takes a live turn and sleeps in poll only when no
 * line is left. Bytes read join the buffer, which the next pass splits. Stop conditions are
 * checked before each command, so lines still buffered at a quit go unanswered.
 */
#include "desktop/AutomationLoop.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "engine/base/Log.h"

namespace desktop {
namespace {

bool readable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace

std::optional<std::string> LineReader::next() {
  const size_t newline = buffer_.find('\n');
  if (newline != std::string::npos) {
    std::string line = buffer_.substr(0, newline);
    buffer_.erase(0, newline + 1);
    return line;
  }
  // The swap empties the buffer, so an unterminated tail is handed out once.
  if (end_ && !buffer_.empty()) {
    std::string line;
    line.swap(buffer_);
    return line;
  }
  return std::nullopt;
}

bool LineReader::fill() {
  if (end_) return false;
  char chunk[65536];
  ssize_t n = 0;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  // A non-blocking descriptor with nothing to read yet is not at its end.
  if (n < 0 && errno == EAGAIN) return true;
  if (n <= 0) {
    end_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

int runAutomationLoop(AutomationSession& session, const AutomationLoopIo& io) {
  LineReader reader(io.input);
  auto ended = [&] { return session.quitRequested() || (io.ended && io.ended()) || readable(io.quitFd); };
  while (!ended()) {
    if (std::optional<std::string> line = reader.next()) {
      if (line->empty()) continue;
      if (!io.write(session.handleLine(*line))) {
        // Nobody reads the answers any more: stop rather than play on blind.
        engine::logError("automation: cannot write to standard output; stopping");
        return 1;
      }
      continue;
    }
    if (reader.atEnd()) break;
    const double wait = io.live ? io.live() : -1;
    // The live turn may have ended the engine; waiting now could block forever.
    if (io.ended && io.ended()) break;
    pollfd fds[2] = {{io.input, POLLIN, 0}, {io.quitFd, POLLIN, 0}};
    // Rounded up: 1/60 s gives 17 ms, and a tiny wait never becomes a busy spin.
    const int timeout = wait < 0 ? -1 : static_cast<int>(std::ceil(wait * 1000));
    const int rc = ::poll(fds, io.quitFd >= 0 ? 2 : 1, timeout);
    if (rc < 0 && errno != EINTR) {
      engine::logError("automation: cannot wait for standard input; stopping");
      return 1;
    }
    // Any event counts, since a hang-up without data must reach read to mark the end.
    if (rc > 0 && fds[0].revents != 0) reader.fill();
  }
  return 0;
}

}  // namespace desktop
