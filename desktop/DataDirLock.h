#pragma once

#include <string>

namespace desktop {

// One game per data directory: an exclusive flock on "freecell.lock" in it,
// held for the life of the object. The kernel drops the lock when the
// process ends, however it ends, so a killed game never blocks the next.
class DataDirLock {
 public:
  enum class State {
    Held,           // ours until destruction
    HeldElsewhere,  // another program has the directory
    // The directory could hold a lock but "freecell.lock" cannot be one (a
    // folder, a link, a device, a lock the file system refuses): playing on
    // would let a second program in, so the program stops.
    Unusable,
    NotLockable,  // the directory cannot be written, so no lock can be made
  };

  explicit DataDirLock(const std::string& dir);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  State state() const { return state_; }
  const std::string& path() const { return path_; }
  // Why the lock is not ours: the holder's process id when it is known, or
  // the system's reason.
  const std::string& detail() const { return detail_; }

  static constexpr const char* kFileName = "freecell.lock";

 private:
  // Unusable, unless the directory cannot be written at all.
  void refuse(const std::string& dir, const std::string& why);

  int fd_ = -1;
  State state_ = State::NotLockable;
  std::string path_;
  std::string detail_;
};

}  // namespace desktop
