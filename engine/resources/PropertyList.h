#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace engine {

class PlistValue;
struct PlistEntry;

using PlistArray = std::vector<PlistValue>;

// A property-list dictionary. Keys keep the order of the file (sprite sheets
// are read in that order); setting an existing key replaces its value.
class PlistDict {
 public:
  PlistDict();
  PlistDict(const PlistDict&);
  PlistDict(PlistDict&&) noexcept;
  PlistDict& operator=(const PlistDict&);
  PlistDict& operator=(PlistDict&&) noexcept;
  ~PlistDict();

  const PlistValue* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  void set(std::string key, PlistValue value);
  size_t size() const;
  bool empty() const { return size() == 0; }
  const std::vector<PlistEntry>& entries() const { return entries_; }

  // Typed look-ups with a fallback for a missing key (see PlistValue's as*()).
  std::string getString(std::string_view key, const std::string& fallback = "") const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  int64_t getInt(std::string_view key, int64_t fallback = 0) const;
  bool getBool(std::string_view key, bool fallback = false) const;

 private:
  std::vector<PlistEntry> entries_;
};

// One value of an XML property list.
class PlistValue {
 public:
  using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, PlistArray, PlistDict>;

  PlistValue() = default;
  PlistValue(bool b) : v_(b) {}
  PlistValue(int64_t i) : v_(i) {}
  PlistValue(int i) : v_(static_cast<int64_t>(i)) {}
  PlistValue(double d) : v_(d) {}
  PlistValue(std::string s) : v_(std::move(s)) {}
  PlistValue(const char* s) : v_(std::string(s)) {}
  PlistValue(PlistArray a) : v_(std::move(a)) {}
  PlistValue(PlistDict d) : v_(std::move(d)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isNumber() const { return isInt() || isReal(); }
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  bool isArray() const { return std::holds_alternative<PlistArray>(v_); }
  bool isDict() const { return std::holds_alternative<PlistDict>(v_); }

  // Lenient conversions, because hand-written particle and sheet files mix
  // <string>, <integer> and <real> for the same keys: numbers and bools are
  // printed, numeric strings are parsed; anything else gives 0/false/"".
  std::string asString() const;
  double asDouble() const;
  float asFloat() const { return static_cast<float>(asDouble()); }
  int64_t asInt() const;
  bool asBool() const;

  // Empty containers for values of another kind.
  const PlistDict& dict() const;
  const PlistArray& array() const;
  // dict().find(key); null when this is not a dictionary.
  const PlistValue* find(std::string_view key) const;

  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};

struct PlistEntry {
  std::string key;
  PlistValue value;
};

// Parses an XML property list document; the root value is the one element
// inside <plist> (or the document element itself when there is no <plist>).
// On failure returns nullopt and, when `error` is given, a short reason.
std::optional<PlistValue> parsePropertyList(const std::string& xml, std::string* error = nullptr);

// Reads a property list whose root is a dictionary, through FileUtils. A
// missing or malformed file gives nullopt and one log line naming the file
// and the fault.
std::optional<PlistDict> readPropertyListFile(const std::string& file);

// The geometry strings of sprite sheets: "{x,y}", "{w,h}", "{{x,y},{w,h}}".
// Spaces are allowed anywhere; anything else malformed gives nullopt.
std::optional<Vec2> parsePlistPoint(std::string_view text);
std::optional<Size> parsePlistSize(std::string_view text);
std::optional<Rect> parsePlistRect(std::string_view text);

}  // namespace engine
