/*
 * Reads XML property lists into a tree of PlistValue and parses the "{a,b}" texts such lists use
 * for points, sizes and rectangles. readPropertyListFile() loads the text and hands it to
 * parsePropertyList(), which has tinyxml2 build a document and convert() walk it recursively.
 * Parsing is strict: one bad element fails the whole list with a reason. Reading the finished tree
 * is lenient: the as...() accessors convert between scalar types and fall back to zero, false or
 * empty text when a value does not fit.
 */
#include "engine/resources/PropertyList.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {

PlistDict::PlistDict() = default;
PlistDict::PlistDict(const PlistDict&) = default;
PlistDict::PlistDict(PlistDict&&) noexcept = default;
PlistDict& PlistDict::operator=(const PlistDict&) = default;
PlistDict& PlistDict::operator=(PlistDict&&) noexcept = default;
PlistDict::~PlistDict() = default;

// Scans the entries in order. The pointer refers to the stored value itself, so it should not be
// kept across a later set().
const PlistValue* PlistDict::find(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

// Keys stay unique: setting an existing key replaces its value but keeps its place. Setting a, b
// and then a again leaves the order a, b with the newest a.
void PlistDict::set(std::string key, PlistValue value) {
  for (auto& e : entries_) {
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  entries_.push_back({std::move(key), std::move(value)});
}

size_t PlistDict::size() const { return entries_.size(); }

// The fallback here and in the getters below covers a missing key only. A key that is present with
// an unsuitable value gives the accessor's own default, so getInt() on the text "abc" returns 0,
// whatever the fallback.
std::string PlistDict::getString(std::string_view key, const std::string& fallback) const {
  const PlistValue* v = find(key);
  return v ? v->asString() : fallback;
}
float PlistDict::getFloat(std::string_view key, float fallback) const {
  const PlistValue* v = find(key);
  return v ? v->asFloat() : fallback;
}
int64_t PlistDict::getInt(std::string_view key, int64_t fallback) const {
  const PlistValue* v = find(key);
  return v ? v->asInt() : fallback;
}
bool PlistDict::getBool(std::string_view key, bool fallback) const {
  const PlistValue* v = find(key);
  return v ? v->asBool() : fallback;
}

namespace {

// Returns a view into the caller's characters, valid only as long as they are.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

std::optional<int64_t> parseInt(std::string_view s) {
  s = trim(s);
  // from_chars accepts a minus sign but not a plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be used up, so "12px" and "1.5" are refused, as is a number too large
  // for 64 bits.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> parseReal(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  // strtod needs a terminated string; the texts are short.
  const std::string text(s);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod stops quietly at the first character it cannot use, so the end pointer is checked to
  // refuse "1.5x". The finiteness test drops "nan", "inf" and overflowing texts such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::string PlistValue::asString() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v_)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v_)) {
    char buf[32];
    // 17 significant digits are enough to restore any double, so this text is the answer when no
    // shorter one works. For 0.1 it is 0.10000000000000001, but the loop already succeeds at
    // precision 1 with "0.1".
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    // Prefer the shortest text that reads back the same value.
    for (int precision = 1; precision < 17; ++precision) {
      char shorter[32];
      std::snprintf(shorter, sizeof shorter, "%.*g", precision, *d);
      if (std::strtod(shorter, nullptr) == *d) return shorter;
    }
    return buf;
  }
  if (const auto* b = std::get_if<bool>(&v_)) return *b ? "true" : "false";
  return {};
}

double PlistValue::asDouble() const {
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
  if (const auto* s = std::get_if<std::string>(&v_)) return parseReal(*s).value_or(0.0);
  return 0.0;
}

// Fractions are cut towards zero, so 12.7 gives 12 and -3.9 gives -3.
int64_t PlistValue::asInt() const {
  if (const auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) {
    // Out-of-range reals would be undefined to convert; clamp them.
    if (!(*d > -9.2e18 && *d < 9.2e18)) return 0;
    return static_cast<int64_t>(*d);
  }
  if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  if (const auto* s = std::get_if<std::string>(&v_)) {
    // The integer reading comes first because going through a double would lose digits:
    // 9007199254740993 would become 9007199254740992. Texts such as "12.7" fail it and are read as
    // reals.
    if (auto i = parseInt(*s)) return *i;
    if (auto d = parseReal(*s); d && *d > -9.2e18 && *d < 9.2e18) return static_cast<int64_t>(*d);
  }
  return 0;
}

bool PlistValue::asBool() const {
  if (const auto* b = std::get_if<bool>(&v_)) return *b;
  if (const auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
  if (const auto* d = std::get_if<double>(&v_)) return *d != 0.0;
  if (const auto* s = std::get_if<std::string>(&v_)) {
    const std::string_view t = trim(*s);
    // These spellings are matched exactly, so "True" is false. Any other text counts as true only
    // if it is a nonzero number.
    if (t == "true" || t == "YES" || t == "yes") return true;
    if (auto d = parseReal(t)) return *d != 0.0;
  }
  return false;
}

// A value of another type yields one shared empty dictionary, so callers can look up or iterate
// without checking first. Otherwise the reference points into this value and lives no longer than
// it does.
const PlistDict& PlistValue::dict() const {
  static const PlistDict empty;
  const auto* d = std::get_if<PlistDict>(&v_);
  return d ? *d : empty;
}

const PlistArray& PlistValue::array() const {
  static const PlistArray empty;
  const auto* a = std::get_if<PlistArray>(&v_);
  return a ? *a : empty;
}

// Null means either that this is not a dictionary or that the key is absent.
const PlistValue* PlistValue::find(std::string_view key) const {
  const auto* d = std::get_if<PlistDict>(&v_);
  return d ? d->find(key) : nullptr;
}

namespace {

// Deep enough for any real sheet; stops a hostile file from exhausting the stack.
constexpr int kMaxDepth = 64;

// GetText() returns null for an element such as <string/>. Mapping that to "" makes it an empty
// string value, while an empty <integer/> or <real/> is refused by the number parsers.
const char* textOf(const tinyxml2::XMLElement* e) {
  const char* t = e->GetText();
  return t ? t : "";
}

// Builds the value for one element and recurses for its children. The innermost failure writes the
// error and the outer levels return without touching it, so the message names the element that
// caused it.
std::optional<PlistValue> convert(const tinyxml2::XMLElement* e, int depth, std::string& error) {
  // The root is at depth 0, so a value at depth 64 is still accepted and one at 65 is not.
  if (depth > kMaxDepth) {
    error = "nesting deeper than " + std::to_string(kMaxDepth);
    return std::nullopt;
  }
  const std::string_view name = e->Name();
  const int line = e->GetLineNum();
  auto fail = [&](const std::string& what) -> std::optional<PlistValue> {
    error = what + " at line " + std::to_string(line);
    return std::nullopt;
  };

  if (name == "dict") {
    PlistDict dict;
    for (const auto* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (std::string_view(child->Name()) != "key")
        return fail("<dict> expects <key>, found <" + std::string(child->Name()) + ">");
      const std::string key = textOf(child);
      const auto* valueElement = child->NextSiblingElement();
      if (!valueElement) return fail("key \"" + key + "\" has no value");
      auto value = convert(valueElement, depth + 1, error);
      if (!value) return std::nullopt;
      dict.set(key, std::move(*value));
      // Keys and values are siblings, so a round consumes two elements: this moves to the value
      // and the loop's own step moves on to the next key. Without it the value would be taken for
      // a key.
      child = valueElement;
    }
    return PlistValue(std::move(dict));
  }
  if (name == "array") {
    PlistArray array;
    for (const auto* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
      auto value = convert(child, depth + 1, error);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return PlistValue(std::move(array));
  }
  if (name == "string" || name == "date" || name == "data") {
    // <data> stays base64 text: none of our formats needs the bytes.
    return PlistValue(std::string(textOf(e)));
  }
  if (name == "integer") {
    auto v = parseInt(textOf(e));
    if (!v) return fail("bad <integer> \"" + std::string(textOf(e)) + "\"");
    return PlistValue(*v);
  }
  if (name == "real") {
    auto v = parseReal(textOf(e));
    if (!v) return fail("bad <real> \"" + std::string(textOf(e)) + "\"");
    return PlistValue(*v);
  }
  if (name == "true") return PlistValue(true);
  if (name == "false") return PlistValue(false);
  return fail("unknown element <" + std::string(name) + ">");
}

}  // namespace

std::optional<PlistValue> parsePropertyList(const std::string& xml, std::string* error) {
  std::string reason;
  // The document exists only inside this lambda. That is enough because convert() copies the texts
  // it keeps, and reason is declared outside so that it survives.
  auto result = [&]() -> std::optional<PlistValue> {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
      reason = std::string("XML error: ") + doc.ErrorStr();
      return std::nullopt;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
      reason = "no root element";
      return std::nullopt;
    }
    // The <plist> wrapper is optional; without it the root element is itself the value.
    if (std::string_view(root->Name()) == "plist") {
      root = root->FirstChildElement();
      if (!root) {
        reason = "empty <plist>";
        return std::nullopt;
      }
      if (root->NextSiblingElement()) {
        reason = "<plist> holds more than one value";
        return std::nullopt;
      }
    }
    return convert(root, 0, reason);
  }();
  // The caller's string is written on failure only and keeps its old content on success.
  if (!result && error) *error = reason;
  return result;
}

std::optional<PlistDict> readPropertyListFile(const std::string& file) {
  auto text = FileUtils::getInstance().getStringFromFile(file);
  if (!text) {
    logError("PropertyList: cannot open %s", file.c_str());
    return std::nullopt;
  }
  std::string error;
  auto value = parsePropertyList(*text, &error);
  if (!value) {
    logError("PropertyList: malformed %s: %s", file.c_str(), error.c_str());
    return std::nullopt;
  }
  if (!value->isDict()) {
    logError("PropertyList: malformed %s: the root is not a <dict>", file.c_str());
    return std::nullopt;
  }
  // Copies the dictionary out, since value is destroyed on return.
  return value->dict();
}

namespace {

// A cursor over "{a,b}" style text.
struct Scanner {
  std::string_view s;
  void skipSpace() {
    while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  }
  // On a mismatch nothing but leading space is consumed, so the character remains for the caller
  // to test.
  bool eat(char c) {
    skipSpace();
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
  }
  // Takes the longest run of characters that can occur in a number and leaves the verdict to
  // parseReal(), so "1-2" is refused as a whole instead of being read as 1. An empty run fails
  // too.
  std::optional<float> number() {
    skipSpace();
    size_t n = 0;
    while (n < s.size() && std::strchr("+-.0123456789eE", s[n])) ++n;
    auto v = parseReal(s.substr(0, n));
    if (!v) return std::nullopt;
    s.remove_prefix(n);
    return static_cast<float>(*v);
  }
  // A failure can leave the cursor partway through the text; the callers give up at that point and
  // do not try again.
  std::optional<std::pair<float, float>> pair() {
    if (!eat('{')) return std::nullopt;
    auto a = number();
    if (!a || !eat(',')) return std::nullopt;
    auto b = number();
    if (!b || !eat('}')) return std::nullopt;
    return std::pair{*a, *b};
  }
  bool atEnd() {
    skipSpace();
    return s.empty();
  }
};

}  // namespace

std::optional<Vec2> parsePlistPoint(std::string_view text) {
  Scanner sc{text};
  auto p = sc.pair();
  // Requiring the end of the text refuses trailing characters, as in "{1,2}x".
  if (!p || !sc.atEnd()) return std::nullopt;
  return Vec2(p->first, p->second);
}

// Sizes share the point syntax, with width first: "{30,40}" is 30 wide and 40 high.
std::optional<Size> parsePlistSize(std::string_view text) {
  auto p = parsePlistPoint(text);
  if (!p) return std::nullopt;
  return Size(p->x, p->y);
}

// Two pairs inside an outer pair of braces, origin first: "{{1,2},{30,40}}" becomes Rect(1, 2, 30,
// 40). Space is allowed between the parts.
std::optional<Rect> parsePlistRect(std::string_view text) {
  Scanner sc{text};
  if (!sc.eat('{')) return std::nullopt;
  auto origin = sc.pair();
  if (!origin || !sc.eat(',')) return std::nullopt;
  auto size = sc.pair();
  if (!size || !sc.eat('}') || !sc.atEnd()) return std::nullopt;
  return Rect(origin->first, origin->second, size->first, size->second);
}

}  // namespace engine
