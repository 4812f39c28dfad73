/*
 * Decides whether a picture may be written to a path, and gives the reason in `why` when it may
 * not. The path is made absolute and its links are resolved before it is compared, and rootOf()
 * resolves the engine's directories as well, so within() compares like with like. The checks go
 * from the name to the folder, a link, the file type and last the game's own files. Nothing is
 * created or written here.
 */
#include "desktop/ScreenshotTarget.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/resources/FileUtils.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Compares whole path components: with root /data, /data/a.png gives "a.png" and is inside, while
// /database/a.png gives "../database/a.png" and is not.
bool within(const fs::path& file, const fs::path& root) {
  if (root.empty()) return false;
  const fs::path rel = file.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

const char* kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// A directory as a path without the trailing '/', links resolved.
fs::path rootOf(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  return dir.empty() ? fs::path() : fs::weakly_canonical(dir, ec);
}

}  // namespace

std::optional<std::string> screenshotTarget(const std::string& path, std::string& why) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  // Normalising leaves no file name for "shots/" or "shots/..", so both are refused.
  if (ec || !absolute.has_filename()) {
    why = "\"" + path + "\" does not name a file";
    return std::nullopt;
  }
  const fs::path folder = absolute.parent_path();
  if (!fs::is_directory(folder, ec)) {
    why = "the folder " + folder.string() + " does not exist";
    return std::nullopt;
  }
  // Only the folder goes through canonical(), which needs an existing path; the file itself may be
  // new.
  fs::path target = fs::canonical(folder, ec) / absolute.filename();
  if (ec) {
    why = "cannot resolve " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  const fs::file_status link = fs::symlink_status(target, ec);
  if (link.type() == fs::file_type::symlink) {
    // The picture lands where the link points; that is what must be checked.
    target = fs::canonical(target, ec);
    if (ec) {
      why = absolute.string() + " is a link to nothing";
      return std::nullopt;
    }
  }
  const fs::file_status status = fs::status(target, ec);
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
    why = target.string() + " is " + kindOf(status.type()) + ", not a file a picture may replace";
    return std::nullopt;
  }

  auto& files = engine::FileUtils::getInstance();
  std::vector<fs::path> roots{rootOf(files.getWritablePath())};
  for (const auto& dir : files.getSearchPaths()) roots.push_back(rootOf(dir));
  bool own = false;
  for (const auto& root : roots) own = own || within(target, root);
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // equivalent() compares the files and not their names, so another hard link to the running
  // program is refused too.
  own = own || (!ec && fs::equivalent(program, target, ec));
  if (own) {
    why = target.string() + " is one of the game's own files";
    return std::nullopt;
  }
  return target.string();
}

}  // namespace desktop
