#pragma once

#include <optional>
#include <string>

namespace desktop {

// Where an automation screenshot named `path` may be written: relative names
// are relative to the current directory; the target must be a new file in an
// existing folder, or an existing regular file. Nothing in the data
// directory, nothing under the asset folders and not the program itself:
// those are the game's own files, and a picture written over (or beside, as
// a stray journal) the settings store would destroy it. Returns the file to
// write (links resolved), or nothing with `why` set.
std::optional<std::string> screenshotTarget(const std::string& path, std::string& why);

}  // namespace desktop
