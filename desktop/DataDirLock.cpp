#include "desktop/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desktop {

DataDirLock::DataDirLock(const std::string& dir) {
  path_ = dir.empty() || dir.back() == '/' ? dir + kFileName : dir + "/" + kFileName;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  const int createError = errno;
  // flock needs no write access: an existing lock file in a directory we
  // may only read still locks.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    // "No such file" from the second try would hide why it could not be made.
    detail_ = std::strerror(errno == ENOENT ? createError : errno);
    return;
  }
  int rc = 0;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Held;
    // The holder's id, for the message a second program shows.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id is only a courtesy; the lock is what counts.
    if (::ftruncate(fd_, 0) == 0) {
      const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
      (void)written;
    }
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::HeldElsewhere;
    char text[32] = {};
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid > 0) detail_ = "process " + std::to_string(pid);
  } else {
    detail_ = std::strerror(errno);
  }
  ::close(fd_);
  fd_ = -1;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace desktop
