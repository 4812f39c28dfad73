/*
 * Keeps the host's functions in a map keyed by class, method name and signature, and runs them for
 * native code. The int and string variants both go through call, which does the lookup and the
 * logging, and then unpack its result. The free functions at the end each fix one key, so their
 * strings must match the registered ones exactly. Registration has to come before the first call
 * that needs it.
 */
#include "game/host/HostBridge.h"

#include "engine/base/Log.h"

namespace host {
namespace {
HostBridge* instance = nullptr;
}

HostBridge& HostBridge::getInstance() {
  if (instance == nullptr) instance = new HostBridge();
  return *instance;
}

void HostBridge::destroyInstance() {
  // The next getInstance builds a fresh bridge: no methods, language "en" and both flags true
  // until they are set again.
  delete instance;
  instance = nullptr;
}

void HostBridge::registerMethod(const std::string& cls, const std::string& method, const std::string& signature,
                                HostMethod fn) {
  // Registering the same three strings again replaces the earlier function.
  methods_[Key(cls, method, signature)] = std::move(fn);
}

void HostBridge::unregisterAll() { methods_.clear(); }

bool HostBridge::hasMethod(const std::string& cls, const std::string& method, const std::string& signature) const {
  return methods_.count(Key(cls, method, signature)) != 0;
}

HostValue HostBridge::call(const std::string& cls, const std::string& method, const std::string& signature,
                           const std::vector<HostValue>& args) {
  auto it = methods_.find(Key(cls, method, signature));
  // An empty std::function under the key is treated as missing too, because invoking it would
  // throw std::bad_function_call.
  if (it == methods_.end() || !it->second) {
    engine::logWarning("host method %s.%s%s not found", cls.c_str(), method.c_str(), signature.c_str());
    return {};
  }
  return it->second(args);
}

int HostBridge::callInt(const std::string& cls, const std::string& method, const std::string& signature,
                        const std::vector<HostValue>& args) {
  const HostValue v = call(cls, method, signature, args);
  // Only an int counts: a method that returns 2.0f, or monostate from a missed lookup, gives 0.
  return std::holds_alternative<int>(v) ? std::get<int>(v) : 0;
}

std::string HostBridge::callString(const std::string& cls, const std::string& method, const std::string& signature,
                                   const std::vector<HostValue>& args) {
  const HostValue v = call(cls, method, signature, args);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
}

void setScreenOrientarion(int orientation) {
  HostBridge::getInstance().call(kActivityClass, "setScreenOrientarion", "(I)V", {orientation});
}

std::string getCurrentCountry() {
  return HostBridge::getInstance().callString(kActivityClass, "getCurrentCountry", "()Ljava/lang/String;");
}

void cclog(const std::string& text) {
  HostBridge::getInstance().call(kActivityClass, "cclog", "(Ljava/lang/String;)I", {text});
}

void setWindowTitle(const std::string& title) {
  HostBridge& bridge = HostBridge::getInstance();
  // Asking first avoids the warning that call would log on a host without this method.
  if (!bridge.hasMethod(kActivityClass, "setWindowTitle", "(Ljava/lang/String;)V")) return;
  bridge.call(kActivityClass, "setWindowTitle", "(Ljava/lang/String;)V", {title});
}

int getStartDeal() {
  HostBridge& bridge = HostBridge::getInstance();
  if (!bridge.hasMethod(kActivityClass, "getStartDeal", "()I")) return 0;
  return bridge.callInt(kActivityClass, "getStartDeal", "()I");
}

bool importPhoto(const std::string& path) {
  HostBridge& bridge = HostBridge::getInstance();
  if (!bridge.hasMethod(kActivityClass, "importPhoto", "(Ljava/lang/String;)I")) return false;
  // Each nonzero answer means true, so -1 does as well; only 0 hands the picture back to the
  // caller.
  return bridge.callInt(kActivityClass, "importPhoto", "(Ljava/lang/String;)I", {path}) != 0;
}

void showBanner() { HostBridge::getInstance().call(kActivityClass, "_showBanner", "()V"); }

void getImageByPhote(const std::string& path) {
  HostBridge::getInstance().call(kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V", {path});
}

int getNum() { return HostBridge::getInstance().callInt(kAppWallClass, "getNum", "()I"); }

void IntentActivity() { HostBridge::getInstance().call(kAppWallClass, "IntentActivity", "()V"); }

}  // namespace host
