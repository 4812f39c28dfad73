/*
 * Gives the game the host services it expects, on a desktop: arguments, environment variables and
 * config.json become settings, and calls the game makes through the HostBridge are answered. The
 * DesktopHost constructor makes the data directory, opens the log, sets the device language,
 * builds the photo picker and then registers the methods; the destructor takes these down again.
 * readConfig runs later, because config.json is found through the asset search path. A photo
 * request travels from a registered method to the PhotoPicker, whose hooks lead back to the table,
 * the texture cache and the user's data.
 */
#include "desktop/DesktopHost.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "game/data/TextIds.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/StyleDialog.h"
#include "game/host/HostBridge.h"
#include "game/host/NativeEntryPoints.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

// POSIX leaves this declaration to the program. openWithXdgOpen passes it on, so that xdg-open
// sees the same display and session variables as the game.
extern char** environ;

namespace desktop {
namespace {

// A variable set to nothing counts as unset, so an empty LC_ALL falls through to LC_MESSAGES in
// currentLocale.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

const char* levelName(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Info:
      return "info";
    case engine::LogLevel::Warning:
      return "warning";
    case engine::LogLevel::Error:
      return "error";
  }
  // Reached for a level that has no case above. Leaving out a `default` lets the compiler warn
  // when an enumerator is added.
  return "?";
}

// The running scene is looked up at each call, since a photo may finish after the player has left
// the table. With no scene, or none with a GameScene under that name, the message is dropped.
void floatingMessage(int text) {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  auto* table = scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
  if (table != nullptr) table->addTips(kPhotoMessageTime, languageText(text), "");
}

}  // namespace

// The hooks capture nothing from here and reach the game through its singletons, so the returned
// object depends on no DesktopHost.
PhotoPicker::Hooks gamePhotoHooks() {
  PhotoPicker::Hooks hooks;
  hooks.notify = [](PhotoPicker::Message m) {
    switch (m) {
      case PhotoPicker::Message::ChooserOpen:
        floatingMessage(textid::PHOTO_CHOOSER_OPEN);
        break;
      case PhotoPicker::Message::NoChooser:
        floatingMessage(textid::PHOTO_NO_CHOOSER);
        break;
      case PhotoPicker::Message::Refused:
        floatingMessage(textid::PHOTO_REFUSED);
        break;
      case PhotoPicker::Message::Busy:
        floatingMessage(textid::PHOTO_BUSY);
        break;
      case PhotoPicker::Message::Full:
        floatingMessage(textid::PHOTOS_FULL);
        break;
    }
  };
  hooks.complete = [](const std::string& path) {
    // Decoded off the frame loop before the table shows it; a picture an
    // earlier photo of this slot left in the cache is stale.
    engine::TextureCache& cache = engine::TextureCache::getInstance();
    cache.removeTextureForKey(path);
    // The table changes in this callback and not before, so a picture that fails to load is not
    // applied. `path` is captured by value because the hook's own argument is a reference that may
    // be gone by then.
    cache.addImageAsync(path, [path](engine::Texture2D* texture) {
      if (texture == nullptr) {  // the cache has said why
        floatingMessage(textid::PHOTO_REFUSED);
        return;
      }
      host::applyPickedPhoto(path);
      floatingMessage(textid::PHOTO_ADDED);
    });
  };
  hooks.title = [] { return languageText(textid::PHOTO_CHOOSER_TITLE); };
  // A 0 from addCustomBack means that no slot is left and becomes an empty path. isSlot below
  // reads customBackSlotOf the same way, with 0 for a path that is no slot's.
  hooks.freeSlot = [] {
    const int n = UserData::getInstance()->addCustomBack();
    return n != 0 ? StyleDialog::customBackPath(n) : std::string();
  };
  hooks.isSlot = [](const std::string& path) { return UserData::customBackSlotOf(path) != 0; };
  return hooks;
}

// True means that the path was handed to the picker, not that the import succeeded. The error_code
// overload of exists() does not throw for a path that cannot be examined; such a path counts as
// absent.
bool importReportedPicture(PhotoPicker& picker, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  picker.importPicture(path);
  return true;
}

// Walks the words from index 1, and `value` consumes the following word for options that need one.
// The first bad word ends the parse. --help does not end it, so an unknown option after it still
// fails; an option given twice keeps its last value.
std::optional<DesktopOptions> parseArguments(int argc, const char* const* argv, std::string& error) {
  DesktopOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next word as it stands, even one beginning with dashes. A missing or empty word is
    // an error, so an empty field in DesktopOptions keeps its meaning of "not given".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--automation") {
      o.automation = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (arg == "--assets") {
      if (!value(o.assetDir)) return std::nullopt;
    } else if (arg == "--lang") {
      if (!value(o.language)) return std::nullopt;
    } else if (arg == "--country") {
      if (!value(o.country)) return std::nullopt;
    } else if (arg == "--deal") {
      std::string text;
      if (!value(text)) return std::nullopt;
      // Digits only, within the numbering: a typo must not start some other deal.
      const bool digits =
          !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
      // Ten digits fit in a long long, so stoll cannot throw. The 0 stands for a malformed text
      // and falls into the range error below: "12a" fails the digit test, while "2147483648"
      // passes it and is refused by the upper bound.
      const long long n = digits ? std::stoll(text) : 0;
      if (n < 1 || n > 2147483647LL) {
        error = "--deal needs a deal number from 1 to 2147483647";
        return std::nullopt;
      }
      o.dealNumber = static_cast<int>(n);
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  // Checked after the loop, so that the two options may come in either order.
  if (o.headless && !o.automation) {
    error = "--headless goes with --automation";
    return std::nullopt;
  }
  return o;
}

std::string usage() {
  return "usage: freecell [--data-dir DIR] [--assets DIR] [--lang CODE] [--country CODE] [--deal N]\n"
         "       freecell --automation [--headless] [--data-dir DIR] ...\n"
         "  --automation  read one JSON command a line on standard input (see README)\n"
         "  --headless    with --automation: no window, virtual clock\n"
         "  --lang CODE   device language, e.g. en, zh (default: from the locale)\n"
         "  --country CC  country code, e.g. CN, TW (default: from the locale)\n"
         "  --deal N      start with the classic numbered deal N (1 to 2147483647)\n";
}

// With neither variable set, the data goes below the system's temporary directory, where it may
// not outlast a restart.
std::string defaultDataDir() {
  const std::string xdg = envOr("XDG_DATA_HOME", "");
  if (!xdg.empty()) return xdg + "/freecell";
  const std::string home = envOr("HOME", "");
  if (!home.empty()) return home + "/.local/share/freecell";
  return (std::filesystem::temp_directory_path() / "freecell").string();
}

// For /usr/bin/freecell, `bin` is /usr/bin and the candidate is /usr/share/freecell, taken when
// csv/language.csv is a regular file there. In the other cases `builtIn` is returned unchecked.
std::string findAssetDir(const std::string& program, const std::string& builtIn) {
  std::error_code ec;
  if (!program.empty()) {
    const std::filesystem::path bin = std::filesystem::absolute(program, ec).parent_path();
    const std::filesystem::path installed = bin.parent_path() / kInstalledAssetDir;
    // `ec` still holds the result of absolute() at the first test, so a program path that could
    // not be made absolute is not tried.
    if (!ec && std::filesystem::is_regular_file(installed / "csv/language.csv", ec)) return installed.string();
  }
  return builtIn;
}

// The kernel's link names the real file even when the program was found through PATH, where
// argv[0] can be a bare name with no folder for findAssetDir to start from. A null argv0 gives an
// empty string, which findAssetDir takes as no program.
std::string programPath(const char* argv0) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.string();
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

std::string currentLocale() { return envOr("LC_ALL", envOr("LC_MESSAGES", envOr("LANG", ""))); }

namespace {
bool isCLocale(const std::string& locale) {
  // rfind with position 0 is a prefix test: "C.UTF-8" counts as the C locale too.
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}
}  // namespace

// Cuts at the first of the three separators: "sr@latin" gives "sr". Without one, `end` is npos and
// substr keeps the whole text.
std::string languageFromLocale(const std::string& locale) {
  if (isCLocale(locale)) return "en";
  const size_t end = locale.find_first_of("_.@");
  return locale.substr(0, end);
}

// In "zh_CN.UTF-8" the underscore is at 2 and the dot at 5, so 5 - 2 - 1 = 2 characters are kept,
// "CN". The search for the end starts at the underscore, and a locale without one has no country.
std::string countryFromLocale(const std::string& locale) {
  const size_t underscore = locale.find('_');
  if (underscore == std::string::npos) return "";
  const size_t end = locale.find_first_of(".@", underscore);
  return locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
}

DesktopLanguage desktopLanguage(const std::string& locale, const std::string& languageList) {
  const DesktopLanguage own{languageFromLocale(locale), countryFromLocale(locale)};
  // gettext too reads no list under the C locale.
  if (languageList.empty() || isCLocale(locale)) return own;
  size_t start = 0;
  // `start` may equal the size: a trailing colon gives one last empty entry, which is skipped, and
  // `end + 1` then passes the size and ends the loop.
  while (start <= languageList.size()) {
    size_t end = languageList.find(':', start);
    if (end == std::string::npos) end = languageList.size();
    const std::string entry = languageList.substr(start, end - start);
    // The table is asked about the whole entry, region included, while the language returned is
    // cut from it: "de_AT" is looked up as such and comes back as "de" with country "AT".
    if (!entry.empty() && swCsvLanguage::holdsLanguage(entry)) {
      const std::string country = countryFromLocale(entry);
      return {languageFromLocale(entry), country.empty() ? own.country : country};
    }
    start = end + 1;
  }
  return {"en", own.country};
}

// The steps lean on each other: the directory must exist before the log opens in it, the sink must
// stand before the first warning, and options_.country must be filled before the game asks for it.
// Either callback may be empty.
DesktopHost::DesktopHost(const DesktopOptions& options, std::function<void(int)> windowShape,
                         std::function<void(const std::string&)> windowTitle)
    : options_(options), windowShape_(std::move(windowShape)), windowTitle_(std::move(windowTitle)) {
  dataDir_ = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
  std::error_code ec;
  // A directory that cannot be made does not throw here. The log file then fails to open as well,
  // and the host runs on with standard error alone.
  std::filesystem::create_directories(dataDir_, ec);
  logPath_ = dataDir_ + "/freecell.log";
  logFile_ = std::fopen(logPath_.c_str(), "a");

  // Every engine and game log line goes to standard error and the log file.
  std::FILE* file = logFile_;
  // The sink holds a copy of the FILE pointer, so it has to be removed before the destructor
  // closes that file.
  engine::setLogSink([file](engine::LogLevel level, const std::string& line) {
    std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    if (file != nullptr) {
      const std::time_t now = std::time(nullptr);
      std::tm tm{};
      // localtime_r fills the caller's own tm instead of a shared static one, which matters
      // because other threads, such as InstanceSocket's, log too.
      localtime_r(&now, &tm);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
      std::fprintf(file, "%s [%s] %s\n", stamp, levelName(level), line.c_str());
      // Flushed line by line, so that a crash leaves in the file what was logged before it.
      std::fflush(file);
    }
  });
  if (logFile_ == nullptr) engine::logWarning("cannot open the log file %s", logPath_.c_str());

  const DesktopLanguage desktop = desktopLanguage(currentLocale(), envOr("LANGUAGE", ""));
  // The command line wins over the environment, for language and country separately: with --lang
  // alone, the country still comes from `desktop`.
  host::HostBridge::getInstance().setDeviceLanguage(options_.language.empty() ? desktop.language : options_.language);
  if (options_.country.empty()) options_.country = desktop.country;
  // A program without a window starts no chooser window either.
  photoPicker_ = std::make_unique<PhotoPicker>(gamePhotoHooks(), true, !options_.headless);
  registerMethods();
  // Until an address is configured there is no app wall to open.
  host::HostBridge::getInstance().setAppWallShown(false);
}

// The picker shuts down first, while the log sink and the bridge still stand. unregisterAll drops
// the lambdas that hold `this`, which would otherwise dangle.
DesktopHost::~DesktopHost() {
  photoPicker_->shutdown();
  engine::setLogSink(nullptr);
  host::HostBridge::getInstance().unregisterAll();
  host::HostBridge::getInstance().setAppWallShown(true);
  if (logFile_ != nullptr) std::fclose(logFile_);
}

// Both ways out end in setMoreGamesUrl, so the app wall's state is settled even when the file is
// missing, is not JSON or lacks the key. An explicit null counts as a missing key.
void DesktopHost::readConfig() {
  const auto text = engine::FileUtils::getInstance().getStringFromFile("config.json");
  if (!text) {
    setMoreGamesUrl("");
    return;
  }
  // The last argument turns exceptions off: a damaged text gives a discarded value, for which
  // is_object() is false.
  const nlohmann::json config = nlohmann::json::parse(*text, nullptr, false);
  std::string url;
  if (config.is_object() && config.contains("more_games_url")) {
    const nlohmann::json& value = config["more_games_url"];
    if (value.is_string()) {
      url = value.get<std::string>();
    } else if (!value.is_null()) {
      engine::logWarning("config.json: \"more_games_url\" must be a text; the app wall stays hidden");
    }
  }
  setMoreGamesUrl(url);
}

bool DesktopHost::isWebAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  // One word: no blanks or control characters for the opener to split on.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// Clears first, so a refused address also drops the one set before it. The button's state then
// follows from moreGamesUrl_ alone.
void DesktopHost::setMoreGamesUrl(const std::string& url) {
  moreGamesUrl_.clear();
  if (!url.empty()) {
    if (isWebAddress(url)) {
      moreGamesUrl_ = url;
    } else {
      engine::logWarning("config.json: \"more_games_url\" is not an http or https address; the app wall stays hidden");
    }
  }
  host::HostBridge::getInstance().setAppWallShown(!moreGamesUrl_.empty());
}

bool DesktopHost::openWithXdgOpen(const std::string& url) {
  // Spawned directly, no shell: the address reaches xdg-open as one argument.
  std::string program = "xdg-open";
  // The argument vector wants writable characters, hence the local copies. They need to last just
  // until posix_spawnp returns.
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  // Searches PATH and returns the error number itself instead of setting errno, so `fault` is what
  // strerror gets.
  const int fault = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (fault != 0) {
    engine::logWarning("host: cannot start xdg-open: %s", std::strerror(fault));
    return false;
  }
  // xdg-open hands the address to the browser and ends; reaped off the main thread.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  // True says that the opener started, not that a page opened; its exit status is dropped.
  return true;
}

// A method is registered under its class, name and JNI signature, so the spelling must match what
// the game calls. The value returned has to fit the signature: an int for ")I", a string for
// ")Ljava/lang/String;", an empty HostValue for ")V". Arguments are tested for presence and type
// first, because std::get throws on a mismatch.
void DesktopHost::registerMethods() {
  using host::HostValue;
  using Args = std::vector<HostValue>;
  auto& bridge = host::HostBridge::getInstance();

  bridge.registerMethod(host::kActivityClass, "setScreenOrientarion", "(I)V", [this](const Args& a) -> HostValue {
    // Without an int argument the window is left free (3).
    const int o = !a.empty() && std::holds_alternative<int>(a[0]) ? std::get<int>(a[0]) : 3;
    lastOrientation_ = o;
    if (windowShape_) windowShape_(o);
    return {};
  });
  bridge.registerMethod(host::kActivityClass, "setWindowTitle", "(Ljava/lang/String;)V",
                        [this](const Args& a) -> HostValue {
                          if (!a.empty() && std::holds_alternative<std::string>(a[0])) {
                            // Kept even when there is no callback, so lastTitle() can report it
                            // without a window.
                            lastTitle_ = std::get<std::string>(a[0]);
                            if (windowTitle_) windowTitle_(lastTitle_);
                          }
                          return {};
                        });
  bridge.registerMethod(host::kActivityClass, "getStartDeal", "()I", [this](const Args&) -> HostValue {
    // The deal is handed out once: with --deal 617 the first call returns 617 and later ones 0, so
    // a table set up again does not start that deal again.
    if (startDealTaken_) return 0;
    startDealTaken_ = true;
    return options_.dealNumber;
  });
  bridge.registerMethod(host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
                        [this](const Args&) -> HostValue { return options_.country; });
  bridge.registerMethod(host::kActivityClass, "cclog", "(Ljava/lang/String;)I", [](const Args& a) -> HostValue {
    if (!a.empty() && std::holds_alternative<std::string>(a[0])) {
      // Logged through "%s", because a percent sign in the game's text would otherwise be read as
      // a format.
      engine::logInfo("%s", std::get<std::string>(a[0]).c_str());
    }
    return 0;
  });
  // The desktop shows no advertising: no banner is ever reported, and no
  // full-screen advertisement asks for a new deal.
  bridge.registerMethod(host::kActivityClass, "_showBanner", "()V", [](const Args&) -> HostValue {
    engine::logInfo("host: no banner on the desktop");
    return {};
  });
  // The app wall is a web page of more games, when one is configured; it
  // has no count of its own.
  bridge.registerMethod(host::kAppWallClass, "getNum", "()I", [](const Args&) -> HostValue { return 0; });
  bridge.registerMethod(host::kAppWallClass, "IntentActivity", "()V", [this](const Args&) -> HostValue {
    if (moreGamesUrl_.empty()) {
      engine::logInfo("host: no app wall configured");
    } else if (openUrl_) {
      // The result is not needed here: openWithXdgOpen logs a failed start itself.
      openUrl_(moreGamesUrl_);
    }
    return {};
  });
  bridge.registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                        [this](const Args& a) -> HostValue {
                          if (!a.empty() && std::holds_alternative<std::string>(a[0])) {
                            photoPicker_->request(std::get<std::string>(a[0]));
                          }
                          return {};
                        });
  // A picture the host entry point reports goes through the same checked
  // import as a picked one, off the frame loop.
  bridge.registerMethod(host::kActivityClass, "importPhoto", "(Ljava/lang/String;)I",
                        [this](const Args& a) -> HostValue {
                          if (a.empty() || !std::holds_alternative<std::string>(a[0])) return 0;
                          return importReportedPicture(*photoPicker_, std::get<std::string>(a[0])) ? 1 : 0;
                        });
}

}  // namespace desktop
