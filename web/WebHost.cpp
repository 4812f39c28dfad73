/*
 * Connects the game's host bridge to the browser tab. The free functions turn raw browser strings
 * (a language tag, a query string, a configured address) into checked values, falling back to a
 * default or a refusal instead of throwing. The constructor installs the log sink and bridge
 * handlers, which then run whenever the game logs or calls the host. Those handlers read this
 * object's members at call time, so it must outlive their registration. readConfig comes
 * separately, once the asset search path is set, and decides whether the app wall is shown.
 */
#include "web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "game/host/HostBridge.h"

namespace web {
namespace {

// The page's side of each call lives in page.js (Module.freecellPage); a
// page without it (a bare test page) answers nothing and the call is a
// no-op there.
// JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, pageSetOrientation, (int orientation), {
  if (Module.freecellPage) Module.freecellPage.setOrientation(orientation);
});
// The script receives an address in the program's memory; UTF8ToString copies the text out, so the
// pointer need only hold for the call.
EM_JS(void, pageOpenUrl, (const char* url), {
  if (Module.freecellPage) Module.freecellPage.openUrl(UTF8ToString(url));
});
EM_JS(void, pagePickPhoto, (const char* target), {
  if (Module.freecellPage) Module.freecellPage.pickPhoto(UTF8ToString(target));
});
// clang-format on

const char* levelName(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Info:
      return "info";
    case engine::LogLevel::Warning:
      return "warning";
    case engine::LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the three cases above.
  return "?";
}

}  // namespace

std::string languageOf(const std::string& browserLanguage) {
  // With no separator end is npos, and substr then takes the whole string.
  const size_t end = browserLanguage.find_first_of("-_");
  std::string code = browserLanguage.substr(0, end);
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // An empty tag, or one that starts with a separator such as "-TW", leaves no code and gives
  // "en".
  return code.empty() ? "en" : code;
}

std::string countryOf(const std::string& browserLanguage) {
  // "zh-Hant-TW": the region is the last part of two letters (or three
  // digits); a script ("Hant") is not a country.
  std::string country;
  // For "zh-Hant-TW" the first pass sees "Hant" and skips it, the second sees "TW" and keeps it;
  // end is then npos, which stops the loop. A later match replaces an earlier one.
  size_t start = browserLanguage.find_first_of("-_");
  while (start != std::string::npos) {
    const size_t end = browserLanguage.find_first_of("-_", start + 1);
    const std::string part =
        browserLanguage.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (part.size() == 2 && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c); })) {
      country = part;
      std::transform(country.begin(), country.end(), country.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    start = end;
  }
  return country;
}

int dealFromQuery(const std::string& query) {
  size_t at = 0;
  while (at < query.size()) {
    // For the last pair find gives npos; min brings it down to the string's length, so the step
    // past it ends the loop.
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    // The match is at the start of the pair, so "xdeal=5" is passed over. The first "deal="
    // settles the answer even when its value is bad: "deal=x&deal=5" gives 0.
    if (pair.rfind("deal=", 0) == 0) {
      const std::string text = pair.substr(5);
      // Ten digits always fit a long long, so stoll cannot throw. 9999999999 gets through here and
      // is turned down by the range check below.
      const bool digits =
          !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
      const long long n = digits ? std::stoll(text) : 0;
      return n >= 1 && n <= 2147483647LL ? static_cast<int>(n) : 0;
    }
    at = end + 1;
  }
  return 0;
}

bool isWebAddress(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t scheme = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || url.size() == scheme) return false;
  // Taken as unsigned, the bytes of UTF-8 text are above the blank; as signed chars they could be
  // negative and be refused.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

WebHost::WebHost(const PageFacts& facts) : facts_(facts) {
  // Every line reaches the page's console, from whichever thread logged it:
  // the console belongs to the page's thread, so the line is handed there.
  engine::setLogSink([](engine::LogLevel level, const std::string& line) {
    // The macro below waits until the page's thread has run the script, so this local string
    // outlives the pointer passed to it.
    const std::string text = std::string("[") + levelName(level) + "] " + line;
    const int kind = level == engine::LogLevel::Error ? 2 : level == engine::LogLevel::Warning ? 1 : 0;
    // JavaScript, which the C++ formatter would break.
    // clang-format off
    MAIN_THREAD_EM_ASM({
      const text = UTF8ToString($1);
      if ($0 === 2) console.error(text);
      else if ($0 === 1) console.warn(text);
      else console.log(text);
    }, kind, text.c_str());
    // clang-format on
  });
  auto& bridge = host::HostBridge::getInstance();
  bridge.setDeviceLanguage(languageOf(facts_.language));
  country_ = countryOf(facts_.language);
  // A tab is closed by its player; the page cannot close itself.
  bridge.setQuitOffered(false);
  // Until an address is configured there is no app wall to open.
  bridge.setAppWallShown(false);
  registerMethods();
}

WebHost::~WebHost() {
  engine::setLogSink(nullptr);
  auto& bridge = host::HostBridge::getInstance();
  // The handlers hold a pointer to this object, so they must go before its members do.
  bridge.unregisterAll();
  bridge.setAppWallShown(true);
  bridge.setQuitOffered(true);
}

void WebHost::readConfig() {
  const auto text = engine::FileUtils::getInstance().getStringFromFile("config.json");
  std::string url;
  if (text) {
    // With exceptions off, broken JSON gives a discarded value that is not an object, so it ends
    // like a missing file: no address.
    const nlohmann::json config = nlohmann::json::parse(*text, nullptr, false);
    if (config.is_object() && config.contains("more_games_url") && config["more_games_url"].is_string()) {
      url = config["more_games_url"].get<std::string>();
    }
  }
  // Cleared first, so that a repeated read can also withdraw an earlier address.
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

void WebHost::registerMethods() {
  using host::HostValue;
  using Args = std::vector<HostValue>;
  auto& bridge = host::HostBridge::getInstance();
  // The pointer leads into the call's own arguments and is good only during that call; a missing
  // or non-string first argument gives nullptr.
  auto text = [](const Args& a) -> const std::string* {
    return !a.empty() && std::holds_alternative<std::string>(a[0]) ? &std::get<std::string>(a[0]) : nullptr;
  };

  bridge.registerMethod(host::kActivityClass, "setScreenOrientarion", "(I)V", [](const Args& a) -> HostValue {
    pageSetOrientation(!a.empty() && std::holds_alternative<int>(a[0]) ? std::get<int>(a[0]) : 3);
    return {};
  });
  bridge.registerMethod(host::kActivityClass, "setWindowTitle", "(Ljava/lang/String;)V",
                        [text](const Args& a) -> HostValue {
                          if (const std::string* t = text(a)) emscripten_set_window_title(t->c_str());
                          return {};
                        });
  bridge.registerMethod(host::kActivityClass, "getStartDeal", "()I", [this](const Args&) -> HostValue {
    // The deal from the address is handed out once: with ?deal=617 the first call returns 617 and
    // later ones 0.
    if (startDealTaken_) return 0;
    startDealTaken_ = true;
    return facts_.startDeal;
  });
  bridge.registerMethod(host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
                        [this](const Args&) -> HostValue { return country_; });
  bridge.registerMethod(host::kActivityClass, "cclog", "(Ljava/lang/String;)I", [text](const Args& a) -> HostValue {
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    if (const std::string* t = text(a)) engine::logInfo("%s", t->c_str());
    return 0;
  });
  // The page shows no advertising.
  bridge.registerMethod(host::kActivityClass, "_showBanner", "()V", [](const Args&) -> HostValue {
    engine::logInfo("host: no banner on the page");
    return {};
  });
  bridge.registerMethod(host::kAppWallClass, "getNum", "()I", [](const Args&) -> HostValue { return 0; });
  bridge.registerMethod(host::kAppWallClass, "IntentActivity", "()V", [this](const Args&) -> HostValue {
    if (moreGamesUrl_.empty()) {
      engine::logInfo("host: no app wall configured");
    } else {
      pageOpenUrl(moreGamesUrl_.c_str());
    }
    return {};
  });
  bridge.registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                        [text](const Args& a) -> HostValue {
                          // Only asks the page for a photo; the result comes later, through
                          // freecell_web_photo_ready in main.cpp.
                          if (const std::string* t = text(a)) pagePickPhoto(t->c_str());
                          return {};
                        });
}

}  // namespace web
