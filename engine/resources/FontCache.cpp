#include "engine/resources/FontCache.h"

#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

std::unique_ptr<FontCache>& instanceSlot() {
  static std::unique_ptr<FontCache> instance;
  return instance;
}

}  // namespace

FontCache& FontCache::getInstance() {
  auto& slot = instanceSlot();
  if (!slot) slot.reset(new FontCache());
  return *slot;
}

void FontCache::destroyInstance() { instanceSlot().reset(); }

Font& FontCache::getFont(const std::string& file) {
  std::string path = file.empty() ? std::string(defaultFontFile()) : file;
  if (!FileUtils::isAbsolutePath(path)) {
    const std::string resolved = FileUtils::getInstance().fullPathForFilename(path);
    if (!resolved.empty()) path = resolved;
  }
  std::lock_guard lock(mutex_);
  auto& slot = fonts_[path];
  // An invalid font is kept too, so a missing file is reported only once.
  if (!slot) slot = Font::open(path);
  return *slot;
}

}  // namespace engine
