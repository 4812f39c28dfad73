#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/PhotoPicker.h"

namespace desktop {

struct DesktopOptions {
  bool automation = false;
  bool headless = false;
  std::string dataDir;   // empty: defaultDataDir()
  std::string assetDir;  // empty: the asset set next to the sources
  std::string language;  // empty: from the locale
  std::string country;   // empty: from the locale
  int dealNumber = 0;    // --deal N: the numbered deal to start with; 0 for none
  bool help = false;
};

// Parses the command line; nullopt with `error` set for a bad one.
std::optional<DesktopOptions> parseArguments(int argc, const char* const* argv, std::string& error);
std::string usage();

// $XDG_DATA_HOME/freecell, else ~/.local/share/freecell.
std::string defaultDataDir();

// The asset set of an installed program lies at <prefix>/share/freecell
// beside <prefix>/bin; a program run from its build tree uses `builtIn`
// (the sources' assets/). An asset set is a folder holding the language
// table.
std::string findAssetDir(const std::string& programPath, const std::string& builtIn);
// The running program's own file (/proc/self/exe), or `argv0` where that
// cannot be read.
std::string programPath(const char* argv0);
// The installed layout's asset folder below a prefix.
inline constexpr const char* kInstalledAssetDir = "share/freecell";

// "zh_CN.UTF-8" → language "zh", country "CN"; "C"/"POSIX"/"" → "en", "".
std::string languageFromLocale(const std::string& locale);
std::string countryFromLocale(const std::string& locale);
// The locale the user runs under (LC_ALL, then LC_MESSAGES, then LANG).
std::string currentLocale();

// The language and country the game speaks, chosen as gettext chooses a
// catalogue: outside the C locale the first entry of `languageList` (the
// LANGUAGE variable, "de_AT:de:en") that the language table holds, with the
// locale's country where the entry names none, and English when it holds
// none of them; without a list, the locale's own. Only the variables are
// read, so a locale that is not installed still chooses.
struct DesktopLanguage {
  std::string language;
  std::string country;
};
DesktopLanguage desktopLanguage(const std::string& locale, const std::string& languageList);

// What the photo picker does in the game: its messages float over the table
// (textid::PHOTO_CHOOSER_OPEN and the other photo texts, and
// textid::PHOTOS_FULL when every slot is taken), a written photo becomes the
// table's (host::applyPickedPhoto) once it has been decoded off the frame
// loop, its chooser is titled textid::PHOTO_CHOOSER_TITLE.
PhotoPicker::Hooks gamePhotoHooks();

// The host's answer to the game's importPhoto (a picture the host entry
// point reports): true when the picker takes it. A path with nothing there
// is left to the game, which changes nothing for it.
bool importReportedPicture(PhotoPicker& picker, const std::string& path);
inline constexpr float kPhotoMessageTime = 2.5f;

// The host's side of the bridge done the desktop way: it registers the
// activity's and the app wall's static methods, keeps the log file and
// picks photos (getImageByPhote) with the desktop's file chooser or a file
// dropped onto the window.
class DesktopHost {
 public:
  // `windowShape(orientation)` turns the window landscape (1), portrait (2)
  // or leaves it free (3); `windowTitle(text)` names the window.
  DesktopHost(const DesktopOptions& options, std::function<void(int)> windowShape,
              std::function<void(const std::string&)> windowTitle = nullptr);
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  const std::string& dataDir() const { return dataDir_; }
  const std::string& logPath() const { return logPath_; }
  int lastOrientation() const { return lastOrientation_; }
  const std::string& lastTitle() const { return lastTitle_; }
  PhotoPicker& photoPicker() { return *photoPicker_; }

  // Reads "more_games_url" from config.json on the asset search path (so it
  // runs once the search path is set). The app wall opens that address; with
  // none it has nothing to show and its button is hidden.
  void readConfig();
  // An http or https address, or empty for none; anything else counts as
  // none, with a log line.
  void setMoreGamesUrl(const std::string& url);
  const std::string& moreGamesUrl() const { return moreGamesUrl_; }
  static bool isWebAddress(const std::string& url);

  // How the app wall's address is opened: xdg-open by default. False when
  // the opener could not be started.
  using UrlOpener = std::function<bool(const std::string& url)>;
  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
  static bool openWithXdgOpen(const std::string& url);

 private:
  void registerMethods();

  DesktopOptions options_;
  std::function<void(int)> windowShape_;
  std::function<void(const std::string&)> windowTitle_;
  std::string lastTitle_;
  // The table asks for the command line's deal once, at its first set-up.
  bool startDealTaken_ = false;
  std::string dataDir_;
  std::string logPath_;
  std::FILE* logFile_ = nullptr;
  int lastOrientation_ = 0;
  std::string moreGamesUrl_;
  UrlOpener openUrl_ = openWithXdgOpen;
  std::unique_ptr<PhotoPicker> photoPicker_;
};

}  // namespace desktop
