/*
 * Settles which picture name can be displayed, trying the texture cache before the disk. A request
 * that fails falls back to the desktop table's entry 1, and then to an empty name. The failed name
 * and its answer are stored as a pair, which later calls return until a retry or a different name
 * forces a new check.
 */
#include "game/table/BackgroundChoice.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "game/data/swCsvMgr.h"

namespace {

// Whether the picture file `name` can be shown; `why` says why not. A
// picture in the cache is shown from there, whatever became of its file.
bool backgroundLoads(const std::string& name, std::string& why) {
  if (name.empty()) {
    why = "no picture is named";
    return false;
  }
  engine::TextureCache& cache = engine::TextureCache::getInstance();
  if (cache.getTextureForKey(name) != nullptr) return true;
  if (!engine::FileUtils::getInstance().isFileExist(name)) {
    why = "the file is missing";
    return false;
  }
  return cache.addImage(name, &why) != nullptr;
}

}  // namespace

std::string BackgroundChoice::showable(const std::string& wanted, bool retry) {
  // An empty refused_ means no refusal is held, so an empty request is checked in full rather than
  // matched here.
  if (!retry && !refused_.empty() && wanted == refused_) return standIn_;
  std::string why;
  if (backgroundLoads(wanted, why)) {
    // Once refused_ is empty, the old standIn_ is no longer read.
    if (wanted == refused_) refused_.clear();
    return wanted;
  }
  const std::string first = swCsvMgr::GetInst()->GetCsvDesktop()->getTexById(1);
  std::string firstWhy;
  // If the request was entry 1 itself, it has just failed and is not loaded twice.
  const bool firstLoads = first != wanted && backgroundLoads(first, firstWhy);
  if (firstLoads) {
    engine::logWarning("GameScene: the table background %s cannot be shown (%s); showing %s instead", wanted.c_str(),
                       why.c_str(), first.c_str());
  } else if (first == wanted) {
    engine::logWarning("GameScene: the table background %s cannot be shown (%s); the table has no picture",
                       wanted.c_str(), why.c_str());
  } else {
    engine::logWarning(
        "GameScene: the table background %s cannot be shown (%s), nor can %s (%s); the table has no "
        "picture",
        wanted.c_str(), why.c_str(), first.c_str(), firstWhy.c_str());
  }
  refused_ = wanted;
  standIn_ = firstLoads ? first : "";
  return standIn_;
}
