#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/resources/SpriteFrame.h"

namespace engine {

// Owns the sprite frames of the loaded sheets, by frame name. A later sheet's
// frame replaces an earlier one of the same name. Main thread only.
class SpriteFrameCache {
 public:
  static SpriteFrameCache& getInstance();
  static void destroyInstance();

  // Loads a sheet (see assets/FORMATS.md). The texture is the sheet's
  // metadata textureFileName beside the plist (falling back to the plist's
  // name with ".png"), loaded through the TextureCache. False plus one log
  // line for a missing or malformed sheet or texture; then no frame of the
  // sheet is added.
  bool addSpriteFramesWithFile(const std::string& plist);
  // Same, with the texture named explicitly (an asset name, not relative to
  // the plist).
  bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
  bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Null when absent, without a log: callers decide whether that matters.
  SpriteFrame* getSpriteFrameByName(const std::string& name) const;

  void removeSpriteFrameByName(const std::string& name);
  // Removes the frames a sheet added (those not since replaced by another sheet).
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFrames();
  size_t getSpriteFrameCount() const { return frames_.size(); }

 private:
  SpriteFrameCache() = default;
  bool loadSheet(const std::string& plist, const std::string* textureFile);
  std::string sheetKey(const std::string& plist) const;

  struct Entry {
    RefPtr<SpriteFrame> frame;
    std::string sheet;  // key of the sheet that added it, "" when added by hand
  };
  std::unordered_map<std::string, Entry> frames_;
  std::set<std::string> loadedSheets_;
};

}  // namespace engine
