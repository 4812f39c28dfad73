#pragma once

#include <string>

namespace web {

// What the page's address and the browser say about the player.
struct PageFacts {
  std::string language;  // navigator.language, e.g. "zh-TW"
  int startDeal = 0;     // ?deal=N in the page's address; 0 for none
};

// "zh-TW" → language "zh", country "TW"; "en" → "en", ""; "" → "en", "".
std::string languageOf(const std::string& browserLanguage);
std::string countryOf(const std::string& browserLanguage);
// The ?deal= value of a page's query string ("deal=617&x=1" → 617): digits
// only, 1 to 2147483647, else 0.
int dealFromQuery(const std::string& query);
// An http or https address with no blanks or control characters.
bool isWebAddress(const std::string& url);

// The host's side of the bridge in a browser tab: the log goes to the
// console, the language and country come from the browser, photos from the
// page's file input (or a file dropped onto it), the app wall opens its
// address in a new tab, and the orientation lock is the page's (see
// page.js: the screen is locked where the browser allows it, and the canvas
// takes the chosen shape inside the window otherwise). A tab cannot close
// itself, so the exit dialog says how to leave instead of offering a quit.
class WebHost {
 public:
  explicit WebHost(const PageFacts& facts);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Reads "more_games_url" from config.json on the asset search path.
  void readConfig();
  const std::string& moreGamesUrl() const { return moreGamesUrl_; }

 private:
  void registerMethods();

  PageFacts facts_;
  std::string country_;
  bool startDealTaken_ = false;
  std::string moreGamesUrl_;
};

}  // namespace web
