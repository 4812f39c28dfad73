/*
 * Queues typed changes as records, neither checking nor merging them, until SettingsStore::commit
 * applies them; returning *this lets calls chain.
 */
#include "engine/storage/SettingsBatch.h"

namespace engine {

SettingsBatch& SettingsBatch::setBoolForKey(const std::string& key, bool value) {
  operations_.push_back(Operation{Kind::SetBool, key, value ? 1 : 0, 0.0, {}});
  return *this;
}

SettingsBatch& SettingsBatch::setIntegerForKey(const std::string& key, int value) {
  operations_.push_back(Operation{Kind::SetInteger, key, value, 0.0, {}});
  return *this;
}

SettingsBatch& SettingsBatch::setFloatForKey(const std::string& key, float value) {
  // A finite float widens to double exactly, so the cast back in getFloatForKey restores it.
  operations_.push_back(Operation{Kind::SetFloat, key, 0, static_cast<double>(value), {}});
  return *this;
}

SettingsBatch& SettingsBatch::setStringForKey(const std::string& key, const std::string& value) {
  operations_.push_back(Operation{Kind::SetString, key, 0, 0.0, value});
  return *this;
}

SettingsBatch& SettingsBatch::removeKey(const std::string& key) {
  // An empty key is queued too, but makes commit refuse the whole batch, whereas
  // SettingsStore::removeKey returns true for it.
  operations_.push_back(Operation{Kind::Remove, key, 0, 0.0, {}});
  return *this;
}

}  // namespace engine
