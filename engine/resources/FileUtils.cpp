/*
 * Resolves asset names to files on disk, reads them whole, and writes or removes files under one
 * writable directory. A read goes from name through the search paths to a full path, then into a
 * buffer. A write goes through the writable directory, created on first demand if none was set,
 * into a temporary that is renamed over the target. One mutex guards the path settings and is not
 * held while file contents are read or written. Both kinds of stored directory end in '/', which
 * the prefix tests rely on.
 */
#include "engine/resources/FileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

std::unique_ptr<FileUtils>& instanceSlot() {
  static std::unique_ptr<FileUtils> instance;
  return instance;
}

std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}

// The slash lets a name be appended directly and keeps prefix tests on whole folder names:
// "/data/" does not match "/database/x". An empty string becomes "/".
std::string withTrailingSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Normalizes by text alone, so "/a/./b/../c" becomes "/a/c/" without touching the disk. Symbolic
// links are not followed, so one folder reached by two links counts as two paths.
std::string absoluteDir(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir.empty() ? "." : dir), ec);
  if (ec) p = fs::path(dir);
  return withTrailingSlash(p.lexically_normal().string());
}

// The error_code overload does not throw: a missing file or an unreadable parent simply gives
// false.
bool isRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

// Reads through POSIX calls so the reason for a failure (errno) can be named.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal can interrupt the call before any byte arrives; that is a retry, not a failure.
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // Grows by what each read returned and stops at end of file, so no size has to be known
    // beforehand.
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

// A single write may accept only part of the data: if 4 of 10 bytes go, the loop continues with
// the remaining 6. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileUtils& FileUtils::getInstance() {
  std::lock_guard lock(instanceMutex());
  auto& slot = instanceSlot();
  // The constructor is private, so std::make_unique could not reach it.
  if (!slot) slot.reset(new FileUtils());
  return *slot;
}

// References handed out earlier dangle after this. The next getInstance builds a new object with
// no search paths.
void FileUtils::destroyInstance() {
  std::lock_guard lock(instanceMutex());
  instanceSlot().reset();
}

FileUtils::~FileUtils() {
  // The fallback directory is ours: drop it if nothing was left in it.
  if (writablePathIsDefault_ && !writablePath_.empty()) {
    // fs::remove refuses a folder that still holds something, so files written there survive; the
    // error is dropped.
    std::error_code ec;
    fs::remove(fs::path(writablePath_), ec);
  }
}

bool FileUtils::isAbsolutePath(const std::string& name) { return !name.empty() && name.front() == '/'; }

void FileUtils::addSearchPath(const std::string& dir, bool front) {
  const std::string path = absoluteDir(dir);
  std::lock_guard lock(mutex_);
  // With [A, B] stored, adding B to the front gives [B, A], while adding A again without `front`
  // changes nothing.
  auto it = std::find(searchPaths_.begin(), searchPaths_.end(), path);
  if (it != searchPaths_.end()) {
    if (!front) return;
    searchPaths_.erase(it);
  }
  if (front) {
    searchPaths_.insert(searchPaths_.begin(), path);
  } else {
    searchPaths_.push_back(path);
  }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& dirs) {
  {
    // The lock ends with this block because addSearchPath takes the same non-recursive mutex;
    // holding it across the loop would deadlock.
    std::lock_guard lock(mutex_);
    searchPaths_.clear();
  }
  for (const auto& d : dirs) addSearchPath(d);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
  std::lock_guard lock(mutex_);
  return searchPaths_;
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty()) return {};
  if (isAbsolutePath(name)) return name;
  // Walks a copy of the list, so the mutex is free while the disk is probed.
  for (const auto& dir : getSearchPaths()) {
    std::string candidate = dir + name;
    if (isRegularFile(candidate)) return candidate;
  }
  return {};
}

bool FileUtils::isFileExist(const std::string& name) const {
  if (name.empty()) return false;
  // Needs its own check, since fullPathForFilename returns absolute names without looking at the
  // disk.
  if (isAbsolutePath(name)) return isRegularFile(name);
  return !fullPathForFilename(name).empty();
}

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(const std::string& name) const {
  const std::string path = fullPathForFilename(name);
  // Sorts out misses and directories before opening, so that only a file that is there but fails
  // to read reaches the log.
  if (path.empty() || !isRegularFile(path)) return std::nullopt;
  std::vector<uint8_t> data;
  std::string error;
  if (!readWholeFile(path, data, error)) {
    logError("FileUtils: cannot read %s: %s", path.c_str(), error.c_str());
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& name) const {
  auto data = getDataFromFile(name);
  if (!data) return std::nullopt;
  return std::string(data->begin(), data->end());
}

// For a relative path this may create the fallback directory, through getWritablePath.
std::string FileUtils::writablePathFor(const std::string& path) const {
  if (isAbsolutePath(path)) return path;
  return getWritablePath() + path;
}

bool FileUtils::isInWritablePath(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // Every string starts with an empty prefix, so an unset directory must be ruled out first.
  return !writablePath_.empty() && path.starts_with(writablePath_);
}

// The first match in search order wins, not the longest: with "/a/" ahead of "/a/b/", "/a/b/x"
// gives "/a/".
std::string FileUtils::searchPathContaining(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto& dir : searchPaths_) {
    if (path.starts_with(dir)) return dir;
  }
  return {};
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const {
  if (path.empty()) {
    logError("FileUtils: cannot write a file without a name");
    return false;
  }
  const fs::path target(writablePathFor(path));
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    logError("FileUtils: cannot create the folder of %s: %s", target.c_str(), ec.message().c_str());
    return false;
  }

  // The temporary name is unique per process and call, so two writers of the
  // same file (main thread and I/O worker) never share a temporary.
  static std::atomic<unsigned> counter{0};
  // Sits in the target's own folder, as rename cannot cross filesystems. "save.dat" becomes, say,
  // "save.dat.tmp-4211-0"; isUnfinishedWriteName recognizes this shape, so the two must change
  // together.
  const std::string temp = target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    logError("FileUtils: cannot write %s: %s", target.c_str(), std::strerror(errno));
    return false;
  }
  // The data is flushed to disk before the rename, so the target's name is not moved to contents
  // that are still only in memory.
  const bool written = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  // Saved now because close may overwrite errno.
  const int writeErrno = errno;
  // close comes first in the condition so the descriptor is released even when writing failed. A
  // failing close counts as a failed write too.
  if (::close(fd) != 0 || !written) {
    logError("FileUtils: cannot write %s: %s", target.c_str(), std::strerror(written ? errno : writeErrno));
    ::unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    logError("FileUtils: cannot replace %s: %s", target.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool FileUtils::isUnfinishedWriteName(const std::string& name) {
  // The shape writeDataToFile gives them: a name, ".tmp-", then two numbers.
  const size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos || mark == 0) return false;
  // Skips the five characters of ".tmp-". "save.dat.tmp-4211-0" leaves "4211-0", split at the
  // first dash into two digit runs; "1-2-3" fails because "2-3" is not all digits.
  const std::string tail = name.substr(mark + 5);
  const size_t dash = tail.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == tail.size()) return false;
  auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
  return digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

// Looks at `dir` itself, not its subfolders. A folder that cannot be opened gives 0.
int FileUtils::removeUnfinishedWrites(const std::string& dir) const {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Each entry has its own error codes, so trouble with one file does not end the loop, which
    // `ec` controls.
    std::error_code kind;
    if (!it->is_regular_file(kind) || !isUnfinishedWriteName(it->path().filename().string())) continue;
    std::error_code gone;
    // False without an error means the file was already gone: neither counted nor logged.
    if (fs::remove(it->path(), gone)) {
      ++removed;
      logInfo("FileUtils: removed %s, left by a write that never finished", it->path().c_str());
    } else if (gone) {
      logWarning("FileUtils: cannot remove %s: %s", it->path().c_str(), gone.message().c_str());
    }
  }
  return removed;
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
  return writeDataToFile(std::vector<uint8_t>(text.begin(), text.end()), path);
}

bool FileUtils::removeFile(const std::string& path) const {
  if (path.empty()) {
    logWarning("FileUtils: cannot remove a file without a name");
    return false;
  }
  const std::string target = writablePathFor(path);
  if (::unlink(target.c_str()) != 0) {
    logWarning("FileUtils: cannot remove %s: %s", target.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void FileUtils::setWritablePath(const std::string& dir) {
  const std::string path = absoluteDir(dir);
  std::error_code ec;
  fs::create_directories(fs::path(path), ec);
  // The path is adopted even when creating it failed; writeDataToFile tries again to create the
  // parents of each target.
  if (ec) logError("FileUtils: cannot create the writable folder %s: %s", path.c_str(), ec.message().c_str());
  std::lock_guard lock(mutex_);
  // Drops the earlier fallback folder if it is empty, unless the host chose that very folder.
  if (writablePathIsDefault_ && writablePath_ != path) {
    std::error_code ignored;
    fs::remove(fs::path(writablePath_), ignored);
  }
  writablePath_ = path;
  writablePathIsDefault_ = false;
}

// Chooses the fallback at most once while no path is set, under the lock so two threads cannot
// both pick one. The mutable members let this const getter store it.
std::string FileUtils::getWritablePath() const {
  std::lock_guard lock(mutex_);
  if (writablePath_.empty()) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    const fs::path dir =
        base / ("freecell-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(dir, ec);
    writablePath_ = withTrailingSlash(dir.string());
    writablePathIsDefault_ = true;
    logInfo("FileUtils: no writable folder set, using %s", writablePath_.c_str());
  }
  return writablePath_;
}

}  // namespace engine
