#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A group of settings changes that SettingsStore::commit applies as one
// transaction: all of them land, or none does. Operations apply in the order
// they were added, so a later change of the same key wins.
class SettingsBatch {
 public:
  enum class Kind { SetBool, SetInteger, SetFloat, SetString, Remove };

  struct Operation {
    Kind kind;
    std::string key;
    int64_t integer = 0;  // SetBool (0/1), SetInteger
    double real = 0.0;    // SetFloat
    std::string text;     // SetString
  };

  SettingsBatch& setBoolForKey(const std::string& key, bool value);
  SettingsBatch& setIntegerForKey(const std::string& key, int value);
  SettingsBatch& setFloatForKey(const std::string& key, float value);
  SettingsBatch& setStringForKey(const std::string& key, const std::string& value);
  SettingsBatch& removeKey(const std::string& key);

  const std::vector<Operation>& operations() const { return operations_; }
  size_t size() const { return operations_.size(); }
  bool empty() const { return operations_.empty(); }
  void clear() { operations_.clear(); }

 private:
  std::vector<Operation> operations_;
};

}  // namespace engine
