#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Where files come from and where the game may write. Asset names are
// relative and resolved against the search paths in order; absolute paths are
// used as they are. Everything is plain filesystem access (no shell), and the
// object is safe to use from the I/O worker as well as the main thread.
class FileUtils {
 public:
  static FileUtils& getInstance();
  static void destroyInstance();

  // Directories are made absolute and given a trailing '/'. Duplicates are
  // kept out: adding an existing directory moves it (front) or leaves it.
  void addSearchPath(const std::string& dir, bool front = false);
  void setSearchPaths(const std::vector<std::string>& dirs);
  std::vector<std::string> getSearchPaths() const;

  // Absolute names come back unchanged (whether or not they exist); relative
  // names give the first search path holding a regular file of that name, or
  // "" when none does. Silent: callers decide whether a miss is worth a log.
  std::string fullPathForFilename(const std::string& name) const;
  // A regular file under the search paths, or at an absolute path.
  bool isFileExist(const std::string& name) const;
  // True for names beginning with '/'.
  static bool isAbsolutePath(const std::string& name);

  // Whole-file reads through fullPathForFilename. A missing file gives
  // nullopt silently (callers log with their own context); a file that exists
  // but cannot be read gives nullopt and one log line.
  std::optional<std::vector<uint8_t>> getDataFromFile(const std::string& name) const;
  std::optional<std::string> getStringFromFile(const std::string& name) const;

  // `path` is absolute or relative to the writable directory. Writes go to a
  // temporary file beside the target that is renamed over it, so a reader
  // sees the old or the new contents, never half a file. Missing parent
  // directories are created. False plus one log line on failure.
  bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const;
  bool writeStringToFile(const std::string& text, const std::string& path) const;
  // Removes the temporaries writeDataToFile left in `dir` when a process
  // ended in the middle of a write ("<name>.tmp-<pid>-<n>"), and nothing
  // else; one log line for each. Only for a folder no running writer uses
  // (the caller holds it). Returns how many went.
  int removeUnfinishedWrites(const std::string& dir) const;
  static bool isUnfinishedWriteName(const std::string& fileName);
  // False (and one log line) when the file could not be removed or was absent.
  bool removeFile(const std::string& path) const;

  // The host chooses the writable directory; it is created if missing and
  // always ends with '/'. Until one is set, a fresh directory under the
  // system's temporary folder is used, so nothing lands in the working
  // directory by accident.
  void setWritablePath(const std::string& dir);
  std::string getWritablePath() const;
  // Resolves a name the way writeDataToFile and removeFile do.
  std::string writablePathFor(const std::string& path) const;
  // Whether an absolute path lies in the writable directory; false while
  // none is set (and, unlike getWritablePath, creates nothing).
  bool isInWritablePath(const std::string& path) const;
  // The search path an absolute path lies under, or "" when it is under none.
  std::string searchPathContaining(const std::string& path) const;

  ~FileUtils();

 private:
  FileUtils() = default;

  mutable std::mutex mutex_;
  std::vector<std::string> searchPaths_;
  mutable std::string writablePath_;
  mutable bool writablePathIsDefault_ = false;
};

}  // namespace engine
