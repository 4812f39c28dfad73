#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

// The native side's view of the host: static methods looked up by class, name
// and signature in a registry the host fills at start-up. A method that is not
// registered is logged and skipped, and its caller gets the type's zero value.
namespace host {

// The host's classes, as the host registers them.
inline constexpr const char* kActivityClass = "org/freecell/app/AppActivity";
inline constexpr const char* kAppWallClass = "org/freecell/app/AppWall";
inline constexpr const char* kAdvertisingClass = "org/freecell/app/Advertising";

using HostValue = std::variant<std::monostate, int, float, std::string>;
using HostMethod = std::function<HostValue(const std::vector<HostValue>& args)>;

class HostBridge {
 public:
  static HostBridge& getInstance();
  static void destroyInstance();

  void registerMethod(const std::string& cls, const std::string& method, const std::string& signature, HostMethod fn);
  void unregisterAll();
  bool hasMethod(const std::string& cls, const std::string& method, const std::string& signature) const;

  // Calls the method; a missing one logs "<class>.<method><signature> not found"
  // and yields monostate. The first argument's type is the caller's promise of
  // the signature; nothing is converted.
  HostValue call(const std::string& cls, const std::string& method, const std::string& signature,
                 const std::vector<HostValue>& args = {});
  int callInt(const std::string& cls, const std::string& method, const std::string& signature,
              const std::vector<HostValue>& args = {});
  std::string callString(const std::string& cls, const std::string& method, const std::string& signature,
                         const std::vector<HostValue>& args = {});

  // The platform's device language (an ISO 639 code such as "zh" or "en").
  void setDeviceLanguage(std::string code) { language_ = std::move(code); }
  const std::string& getDeviceLanguage() const { return language_; }

  // Whether the host has an app wall to open. A host without one hides the
  // menu bar's app-wall button instead of showing a button that does
  // nothing; the button is still built, and its count still kept.
  void setAppWallShown(bool shown) { appWallShown_ = shown; }
  bool isAppWallShown() const { return appWallShown_; }

  // Whether the game can end itself. A host that cannot (a browser tab is
  // closed by its player, not by the page) has the exit dialog say so
  // instead of offering a quit that would leave a dead page.
  void setQuitOffered(bool offered) { quitOffered_ = offered; }
  bool isQuitOffered() const { return quitOffered_; }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, HostMethod> methods_;
  std::string language_ = "en";
  bool appWallShown_ = true;
  bool quitOffered_ = true;
};

// The host's static methods, one wrapper each, with the signatures the host
// registers them under.
void setScreenOrientarion(int orientation);     // "(I)V"
std::string getCurrentCountry();                // "()Ljava/lang/String;"
void cclog(const std::string& text);            // "(Ljava/lang/String;)I"
void showBanner();                              // "_showBanner" "()V"
void getImageByPhote(const std::string& path);  // "(Ljava/lang/String;)V"
// Desktop only, skipped quietly where the host has no such method: the
// window's title, and the numbered deal the command line asked for (0 for
// none; the host answers it once).
void setWindowTitle(const std::string& title);  // "(Ljava/lang/String;)V"
int getStartDeal();                             // "()I"
// Desktop only: the host takes a reported picture through its own checked
// import, off the frame loop, and reports the photo it wrote through
// applyPickedPhoto (NativeEntryPoints.h). False where the host has no such
// method: the reported file is then taken as it is.
bool importPhoto(const std::string& path);  // "(Ljava/lang/String;)I"
int getNum();                               // app wall, "()I"
void IntentActivity();                      // app wall, "()V"

}  // namespace host
