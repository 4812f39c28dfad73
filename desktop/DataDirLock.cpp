#include "desktop/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desktop {

DataDirLock::DataDirLock(const std::string& dir) {
  path_ = dir.empty() || dir.back() == '/' ? dir + kFileName : dir + "/" + kFileName;
  const std::string folder = dir.empty() ? "." : dir;
  // O_NONBLOCK: a pipe put in the lock's place must not hang the open.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  const int createError = errno;
  // flock needs no write access: an existing lock file in a directory we
  // may only read still locks.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(path_.c_str(), O_RDONLY | kFlags);
  if (fd_ < 0) {
    if (errno == ENOENT && (createError == EACCES || createError == EROFS)) {
      // A directory nobody may write to: no lock file exists or can be made.
      detail_ = std::strerror(createError);
      return;
    }
    if (errno == ELOOP) {
      refuse(folder, path_ + " is a symbolic link");
    } else if (errno == EISDIR) {
      refuse(folder, path_ + " is a folder");
    } else {
      // "No such file" from the second try would hide why it could not be made.
      refuse(folder, std::strerror(errno == ENOENT ? createError : errno));
    }
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    refuse(folder, path_ + " is not a plain file");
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
  const int lockError = errno;
  if (lockError == EWOULDBLOCK) {
    state_ = State::HeldElsewhere;
    char text[32] = {};
    const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
    const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid > 0) detail_ = "process " + std::to_string(pid);
  }
  ::close(fd_);
  fd_ = -1;
  if (lockError != EWOULDBLOCK) refuse(folder, std::strerror(lockError));
}

void DataDirLock::refuse(const std::string& dir, const std::string& why) {
  detail_ = why;
  // Only where nothing can be written is it safe to say no lock can exist:
  // a second program there cannot write the store either.
  state_ = ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? State::Unusable : State::NotLockable;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace desktop
