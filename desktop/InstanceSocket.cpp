/*
 * Carries a one-line exchange over a Unix socket, for both of its sides. The running game's
 * constructor binds and listens, then starts a thread in which serve() waits on the listening
 * socket and a stop pipe and passes one connection at a time to answer(). A second start calls
 * askToRaise, which connects, sends the request and maps the reply to an Answer. The destructor
 * writes to the pipe and joins the thread before it closes the descriptors that thread uses.
 */
#include "desktop/InstanceSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/base/Log.h"

namespace desktop {
namespace {

// The newline belongs to the message: readLine returns it with the text, so whole strings are
// compared.
constexpr const char kRequest[] = "raise\n";
constexpr const char kRaised[] = "raised\n";
constexpr const char kNoWindow[] = "no window\n";
// A client that says nothing must not hold the door shut for the next one.
constexpr int kRequestWaitMs = 1000;

std::string socketPath(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir + InstanceSocket::kFileName : dir + "/" + InstanceSocket::kFileName;
}

// A socket's address holds at most 107 bytes of path; a longer data
// directory is reached through a descriptor of it, whose /proc name is short.
struct Address {
  sockaddr_un addr{};
  // Must stay open until bind or connect has used the /proc path, so the Address has to outlive
  // that call.
  int dirFd = -1;
  bool ok = false;
  explicit Address(const std::string& dir) {
    addr.sun_family = AF_UNIX;
    std::string path = socketPath(dir);
    // `>=` leaves room for the terminating zero: with 108 bytes in sun_path, a path of 107 fits
    // and one of 108 goes through the descriptor.
    if (path.size() >= sizeof addr.sun_path) {
      dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd < 0) return;
      path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + InstanceSocket::kFileName;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ok = true;
  }
  ~Address() {
    if (dirFd >= 0) ::close(dirFd);
  }
  Address(const Address&) = delete;
  Address& operator=(const Address&) = delete;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};

// Reads one line within `ms`; "" when none came.
std::string readLine(int fd, int ms) {
  std::string line;
  // The deadline is fixed once, so a peer that sends a byte now and then cannot stretch the wait:
  // poll gets just what is left of `ms`. A line that reaches 64 bytes without a newline also gives
  // "".
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (line.size() < 64) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return "";
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return "";
    line += c;
    if (c == '\n') return line;
  }
  return "";
}

bool writeAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    // With MSG_NOSIGNAL a peer that has hung up gives an error here instead of a SIGPIPE, which by
    // default would end the process.
    const ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

InstanceSocket::InstanceSocket(const std::string& dir, std::function<bool()> raise)
    : path_(socketPath(dir)), raise_(std::move(raise)) {
  const Address address(dir);
  if (!address.ok) {
    engine::logWarning("instance: cannot reach %s (%s); a second start will not find this window", dir.c_str(),
                       std::strerror(errno));
    return;
  }
  // Non-blocking, so that accept4 in serve() returns instead of hanging when a client gives up
  // between poll and accept.
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) return;
  // Only a socket can be left here by an earlier game; anything else is not
  // ours to remove, and the bind below then fails.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
  if (::bind(listenFd_, address.get(), sizeof(sockaddr_un)) != 0 || ::listen(listenFd_, 4) != 0 ||
      ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    engine::logWarning("instance: cannot listen on %s (%s); a second start will not find this window", path_.c_str(),
                       std::strerror(errno));
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  thread_ = std::thread([this] { serve(); });
}

InstanceSocket::~InstanceSocket() {
  if (thread_.joinable()) {
    const char stop = 1;
    // Repeated when a signal interrupts it. The byte's value has no meaning; serve() looks at the
    // pipe's readiness alone.
    while (::write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(path_.c_str());
  }
  for (int fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void InstanceSocket::serve() {
  while (true) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the listening socket, so that stopping wins over a client that is waiting.
    if (fds[1].revents != 0) return;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void InstanceSocket::answer(int connection) {
  // Only the same user's programs may call the window up.
  ucred peer{};
  socklen_t size = sizeof peer;
  // A peer that is turned away gets no reply; the connection just closes, which its askToRaise
  // reports as NoAnswer.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) return;
  if (readLine(connection, kRequestWaitMs) != kRequest) return;
  const bool raised = raise_ && raise_();
  if (raised) engine::logInfo("instance: another start on this data directory brings the window to the front");
  writeAll(connection, raised ? kRaised : kNoWindow);
}

InstanceSocket::Answer InstanceSocket::askToRaise(const std::string& dir, int timeoutMs) {
  const Address address(dir);
  if (!address.ok) return Answer::NoAnswer;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Answer::NoAnswer;
  Answer result = Answer::NoAnswer;
  // The socket is non-blocking, so a full queue at the listener fails at once and also ends as
  // NoAnswer.
  if (::connect(fd, address.get(), sizeof(sockaddr_un)) == 0 && writeAll(fd, kRequest)) {
    const std::string reply = readLine(fd, timeoutMs);
    if (reply == kRaised) result = Answer::Raised;
    if (reply == kNoWindow) result = Answer::NoWindow;
  }
  ::close(fd);
  return result;
}

}  // namespace desktop
