#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/resources/Font.h"

namespace engine {

// Opens each font file once. The returned reference lives until
// destroyInstance(). An empty name means the engine's default font.
class FontCache {
 public:
  static FontCache& getInstance();
  static void destroyInstance();

  static const char* defaultFontFile() { return FREECELL_DEFAULT_FONT; }

  // Names that are not absolute are resolved through FileUtils first (fonts
  // shipped with the assets), then taken as they are.
  Font& getFont(const std::string& file = "");

 private:
  FontCache() = default;
  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Font>> fonts_;
};

}  // namespace engine
