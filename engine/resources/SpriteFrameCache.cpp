/*
 * Loads sprite sheets into a table of named frames and answers look-ups by name. A load runs in
 * stages: the property list is read, its frames are parsed into a temporary list, the texture is
 * fetched through the TextureCache, and only then are the table and the set of loaded sheets
 * changed, so a failure at an earlier stage leaves both as they were. Each table entry carries the
 * key of the sheet that added it, and removal by file works from that key.
 */
#include "engine/resources/SpriteFrameCache.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/TextureCache.h"

namespace engine {
namespace {

std::unique_ptr<SpriteFrameCache>& instanceSlot() {
  static std::unique_ptr<SpriteFrameCache> instance;
  return instance;
}

// Keeps the trailing slash so a file name can be appended directly: "ui/hero.plist" gives "ui/",
// and a bare "hero.plist" gives an empty string.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string replaceExtension(const std::string& path, const std::string& ext) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "ui.v2/hero" becomes "ui.v2/hero.png"
  // rather than "ui.png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

struct ParsedFrame {
  std::string name;
  Rect rect;
  bool rotated = false;
  Vec2 offset;
  Size sourceSize;
};

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
  auto& slot = instanceSlot();
  if (!slot) slot.reset(new SpriteFrameCache());
  return *slot;
}

void SpriteFrameCache::destroyInstance() { instanceSlot().reset(); }

// Uses the resolved path, so different names that resolve to one file share a key. A name that
// cannot be resolved stands for itself.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
  const std::string resolved = FileUtils::getInstance().fullPathForFilename(plist);
  return resolved.empty() ? plist : resolved;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) { return loadSheet(plist, nullptr); }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
  return loadSheet(plist, &textureFile);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
  return loadedSheets_.count(sheetKey(plist)) != 0;
}

// Does not check whether the sheet is already loaded: a second load parses it again and replaces
// its frames with new objects. A null textureFile means the sheet itself decides the texture.
bool SpriteFrameCache::loadSheet(const std::string& plist, const std::string* textureFile) {
  // readPropertyListFile logs a missing or malformed file itself.
  auto root = readPropertyListFile(plist);
  if (!root) return false;

  const PlistValue* frames = root->find("frames");
  if (!frames || !frames->isDict()) {
    logError("SpriteFrameCache: malformed %s: no \"frames\" dictionary", plist.c_str());
    return false;
  }

  // Parse everything before touching the cache, so a bad sheet adds nothing.
  std::vector<ParsedFrame> parsed;
  for (const auto& entry : frames->dict().entries()) {
    const PlistValue& f = entry.value;
    auto rect = f.isDict() ? parsePlistRect(f.dict().getString("frame")) : std::nullopt;
    // A negative size such as {{0,0},{-4,8}} parses but is refused here; a zero size is accepted.
    if (!rect || rect->size.width < 0 || rect->size.height < 0) {
      logError("SpriteFrameCache: malformed %s: frame \"%s\" has no valid \"frame\" rectangle", plist.c_str(),
               entry.key.c_str());
      return false;
    }
    ParsedFrame p;
    p.name = entry.key;
    p.rect = *rect;
    p.rotated = f.dict().getBool("rotated");
    // offset and sourceSize may be absent and then keep their defaults, but one that is present
    // and malformed fails the whole sheet.
    if (const PlistValue* offset = f.find("offset")) {
      auto o = parsePlistPoint(offset->asString());
      if (!o) {
        logError("SpriteFrameCache: malformed %s: frame \"%s\" has a bad offset", plist.c_str(), entry.key.c_str());
        return false;
      }
      p.offset = *o;
    }
    if (const PlistValue* source = f.find("sourceSize")) {
      auto s = parsePlistSize(source->asString());
      if (!s) {
        logError("SpriteFrameCache: malformed %s: frame \"%s\" has a bad sourceSize", plist.c_str(), entry.key.c_str());
        return false;
      }
      p.sourceSize = *s;
    }
    parsed.push_back(std::move(p));
  }

  std::string texturePath;
  if (textureFile) {
    texturePath = *textureFile;
  } else {
    const PlistValue* metadata = root->find("metadata");
    // dict() is empty for a value of another kind, so odd metadata ends in the ".png" fallback
    // just as missing metadata does.
    const std::string name = metadata ? metadata->dict().getString("textureFileName") : std::string();
    texturePath = name.empty() ? replaceExtension(plist, ".png") : directoryOf(plist) + name;
  }
  std::string error;
  Texture2D* texture = TextureCache::getInstance().addImage(texturePath, &error);
  if (!texture) {
    logError("SpriteFrameCache: sheet %s has no usable texture: %s", plist.c_str(), error.c_str());
    return false;
  }

  const std::string key = sheetKey(plist);
  for (auto& p : parsed) {
    SpriteFrame* frame = SpriteFrame::create(texture, p.rect, p.rotated, p.offset, p.sourceSize);
    // Overwriting also moves the name to this sheet, so removing the earlier sheet later leaves
    // this frame alone.
    frames_[p.name] = Entry{frame, key};
  }
  loadedSheets_.insert(key);
  return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame) return;
  frames_[name] = Entry{frame, ""};
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : it->second.frame.get();
}

// Leaves loadedSheets_ alone: the sheet still counts as loaded even when its last frame goes this
// way.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  const std::string key = sheetKey(plist);
  std::erase_if(frames_, [&](const auto& item) { return item.second.sheet == key; });
  loadedSheets_.erase(key);
}

void SpriteFrameCache::removeSpriteFrames() {
  frames_.clear();
  loadedSheets_.clear();
}

}  // namespace engine
