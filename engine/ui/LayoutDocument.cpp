/*
 * Turns layout JSON into a tree of WidgetDesc values, or into nothing plus a message saying where
 * the first fault lies; no widgets are made here. parseLayoutDocument checks the outer object,
 * then Parser::widget reads the common keys, the keys of the widget's type and the children,
 * calling itself for each child. A failed check stores its message through fail and returns false,
 * which ends the parse at every level above. Absent optional keys leave the defaults of WidgetDesc
 * as they are, and unknown keys are ignored.
 */
#include "engine/ui/LayoutDocument.h"

#include <cstdint>

#include <nlohmann/json.hpp>

namespace engine::ui {
namespace {

using nlohmann::json;

// Pairs a JSON type name with its enum value; the one table serves both parsing and
// layoutNodeTypeName.
struct TypeName {
  const char* name;
  LayoutNodeType type;
};
// A new widget type needs an entry here and a case in typeSpecific; with the entry alone, the
// parser accepts the name and then reports an unhandled type.
constexpr TypeName kTypes[] = {
    {"Node", LayoutNodeType::Node},           {"Layout", LayoutNodeType::Layout},
    {"ImageView", LayoutNodeType::ImageView}, {"Button", LayoutNodeType::Button},
    {"Text", LayoutNodeType::Text},           {"TextAtlas", LayoutNodeType::TextAtlas},
    {"ListView", LayoutNodeType::ListView},   {"CheckBox", LayoutNodeType::CheckBox},
    {"Sprite", LayoutNodeType::Sprite},
};

// Layouts are authored by hand and by the asset generator; a nesting this deep
// is a broken file, and refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 64;

// An integer JSON value within [lo, hi]; unsigned values above the signed
// range would wrap if read as int64, so they are checked on their own.
bool integerIn(const json& v, int64_t lo, int64_t hi, int64_t& out) {
  // The library's parser stores non-negative integers as unsigned and negative ones as signed,
  // hence the two branches. hi must not be negative, or the cast below would turn it into a huge
  // limit.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) return false;
    out = static_cast<int64_t>(u);
    return out >= lo;
  }
  // Numbers written with a fraction or exponent are floats to the library, so 3.0 is refused where
  // 3 is accepted.
  if (!v.is_number_integer()) return false;
  out = v.get<int64_t>();
  return out >= lo && out <= hi;
}

// Recursive reader whose only state is the place for the fault message. Its reading methods return
// true for "valid or absent" and false once a fault has been stored, so callers must stop at the
// first false; carrying on could overwrite the message.
class Parser {
 public:
  explicit Parser(std::string* fault) : fault_(fault) {}

  // The root has depth 0, so a widget at depth 64 is still read and one at 65 is refused. On
  // failure out may be partly filled and must be discarded.
  bool widget(const json& j, const std::string& path, int depth, WidgetDesc& out) {
    if (depth > kMaxDepth) return fail(path, "widgets nested deeper than 64 levels");
    if (!j.is_object()) return fail(path, "a widget must be an object");
    const json* type = find(j, "type");
    if (!type) return fail(path, "missing 'type'");
    if (!type->is_string()) return fail(path, "'type' must be a string");
    const std::string typeName = type->get<std::string>();
    bool known = false;
    // Names match exactly, including case. out.type has to be set here because typeSpecific
    // switches on it.
    for (const TypeName& t : kTypes) {
      if (typeName == t.name) {
        out.type = t.type;
        known = true;
      }
    }
    if (!known) return fail(path, "unknown widget type '" + typeName + "'");

    if (!optString(j, "name", path, out.name)) return false;
    if (!optInt(j, "tag", path, out.tag)) return false;
    if (!optVec2(j, "position", path, out.position)) return false;
    if (const json* a = find(j, "anchor")) {
      // Read into a local first, so out.anchor is assigned only from a complete, valid pair.
      Vec2 v;
      if (!vec2(*a, "anchor", path, v)) return false;
      out.anchor = v;
    }
    if (!optSize(j, "size", path, out.size)) return false;
    if (const json* s = find(j, "scale")) {
      // A single number scales both axes: 1.5 means the same as [1.5, 1.5].
      if (s->is_number()) {
        const float f = s->get<float>();
        out.scale = {f, f};
      } else if (!vec2(*s, "scale", path, out.scale)) {
        return false;
      }
    }
    if (!optFloat(j, "rotation", path, out.rotation)) return false;
    if (!optBool(j, "visible", path, out.visible)) return false;
    if (!optByte(j, "opacity", path, out.opacity)) return false;
    if (!optBool(j, "cascadeOpacity", path, out.cascadeOpacity)) return false;
    if (const json* c = find(j, "color")) {
      if (!color(*c, "color", path, out.color)) return false;
    }
    if (!optInt(j, "zOrder", path, out.zOrder)) return false;
    if (const json* t = find(j, "touchEnabled")) {
      if (!t->is_boolean()) return fail(path, "'touchEnabled' must be true or false");
      out.touchEnabled = t->get<bool>();
    }
    if (!optBool(j, "flipX", path, out.flipX)) return false;
    if (!optBool(j, "flipY", path, out.flipY)) return false;

    // Done before the children, so a fault in the widget's own keys is reported ahead of any in
    // its subtree.
    if (!typeSpecific(j, path, out)) return false;

    if (const json* kids = find(j, "children")) {
      if (!kids->is_array()) return fail(path, "'children' must be an array");
      out.children.reserve(kids->size());
      for (size_t i = 0; i < kids->size(); ++i) {
        const json& kid = (*kids)[i];
        std::string kidPath = path + "/";
        // The child has not been validated yet, so its name is read cautiously, just to label
        // messages. A malformed child falls back to its index, and widget() then refuses it.
        const json* kidName = kid.is_object() ? find(kid, "name") : nullptr;
        if (kidName && kidName->is_string() && !kidName->get<std::string>().empty()) {
          kidPath += kidName->get<std::string>();
        } else {
          // An unnamed second child of the root is reported as "root/[1]", a named one as "root/"
          // and its name.
          kidPath += "[" + std::to_string(i) + "]";
        }
        WidgetDesc child;
        if (!widget(kid, kidPath, depth + 1, child)) return false;
        out.children.push_back(std::move(child));
      }
    }
    return true;
  }

  bool fail(const std::string& path, const std::string& what) {
    // The fault pointer may be null when the caller wants no message. An empty path, used for
    // faults of the document as a whole, leaves out the prefix.
    if (fault_) *fault_ = path.empty() ? what : path + ": " + what;
    // The constant false lets a check report and leave in one statement, "return fail(...)".
    return false;
  }

 private:
  // Reads the keys that belong to out.type alone; a key meant for another type is ignored, not
  // refused.
  bool typeSpecific(const json& j, const std::string& path, WidgetDesc& out) {
    switch (out.type) {
      case LayoutNodeType::Node:
        return true;
      case LayoutNodeType::Sprite:
        return optPicture(j, "image", path, out.image);
      case LayoutNodeType::ImageView:
        return optPicture(j, "image", path, out.image) && optScale9(j, path, out);
      case LayoutNodeType::Button:
        if (!optPicture(j, "normal", path, out.normal) || !optPicture(j, "pressed", path, out.pressed) ||
            !optPicture(j, "disabled", path, out.disabled) || !optScale9(j, path, out) ||
            !optBool(j, "zoomOnTouch", path, out.zoomOnTouch)) {
          return false;
        }
        if (const json* t = find(j, "title")) {
          if (!t->is_object()) return fail(path, "'title' must be an object");
          TitleDesc title;
          // The extended path tells a fault inside the title from one in the button's own keys, as
          // in "root/ok title: 'text' must be a string".
          if (!optString(*t, "text", path + " title", title.text) ||
              !optFloat(*t, "fontSize", path + " title", title.fontSize)) {
            return false;
          }
          // Zero is allowed here, whereas a Text widget below needs a size above zero.
          if (title.fontSize < 0) return fail(path, "title 'fontSize' must not be negative");
          if (const json* c = find(*t, "color")) {
            Color3B col;
            if (!color(*c, "title color", path, col)) return false;
            title.color = col;
          }
          // Assigned once all its parts are valid; without a 'title' key, out.title is not
          // touched.
          out.title = std::move(title);
        }
        return true;
      case LayoutNodeType::Text:
        if (!optString(j, "text", path, out.text) || !optString(j, "font", path, out.font) ||
            !optFloat(j, "fontSize", path, out.fontSize) || !optString(j, "hAlign", path, out.hAlign) ||
            !optString(j, "vAlign", path, out.vAlign) || !optSize(j, "areaSize", path, out.areaSize)) {
          return false;
        }
        // This check and the two alignment checks run on the final values, so they also cover
        // defaults left by absent keys.
        if (out.fontSize <= 0) return fail(path, "'fontSize' must be positive");
        if (out.hAlign != "left" && out.hAlign != "center" && out.hAlign != "right") {
          return fail(path, "'hAlign' must be left, center or right");
        }
        if (out.vAlign != "top" && out.vAlign != "center" && out.vAlign != "bottom") {
          return fail(path, "'vAlign' must be top, center or bottom");
        }
        return true;
      case LayoutNodeType::TextAtlas: {
        if (!optString(j, "text", path, out.text)) return false;
        const json* map = find(j, "charMap");
        if (!map) return fail(path, "missing 'charMap'");
        // A plain string is shorthand for an image file: "digits.png" gives the same result as
        // {"file": "digits.png"}. A sprite frame needs the object form.
        if (map->is_string()) {
          out.charMap = PictureRef{map->get<std::string>(), false};
        } else if (!optPicture(j, "charMap", path, out.charMap)) {
          return false;
        }
        // These two have no default: leaving either out is a fault, as with 'charMap'.
        if (!requiredInt(j, "itemWidth", path, out.itemWidth) || !requiredInt(j, "itemHeight", path, out.itemHeight)) {
          return false;
        }
        if (out.itemWidth <= 0 || out.itemHeight <= 0) {
          return fail(path, "'itemWidth' and 'itemHeight' must be positive");
        }
        if (const json* s = find(j, "startChar")) {
          // size() counts bytes, so a character that takes several bytes in UTF-8, such as an
          // accented letter, is refused.
          if (!s->is_string() || s->get<std::string>().size() != 1) {
            return fail(path, "'startChar' must be a one-character string");
          }
          out.startChar = s->get<std::string>()[0];
        }
        return true;
      }
      case LayoutNodeType::ListView: {
        // The local default makes an absent 'direction' mean vertical, so out.horizontal is
        // written in either case.
        std::string direction = "vertical";
        if (!optString(j, "direction", path, direction)) return false;
        if (direction != "vertical" && direction != "horizontal") {
          return fail(path, "'direction' must be vertical or horizontal");
        }
        out.horizontal = direction == "horizontal";
        if (!optFloat(j, "itemMargin", path, out.itemMargin) || !optBool(j, "bounce", path, out.bounce) ||
            !optClipping(j, path, out) || !optLayoutBackground(j, path, out)) {
          return false;
        }
        return true;
      }
      case LayoutNodeType::CheckBox:
        // The chain stops at the first false, which keeps that fault's message from being
        // overwritten.
        return optPicture(j, "background", path, out.background) && optPicture(j, "cross", path, out.cross) &&
               optBool(j, "selected", path, out.selected);
      case LayoutNodeType::Layout:
        return optClipping(j, path, out) && optLayoutBackground(j, path, out);
    }
    // Reached only when out.type matches none of the cases above.
    return fail(path, "unhandled widget type");
  }

  bool optClipping(const json& j, const std::string& path, WidgetDesc& out) {
    if (const json* c = find(j, "clipping")) {
      if (!c->is_boolean()) return fail(path, "'clipping' must be true or false");
      out.clipping = c->get<bool>();
    }
    return true;
  }

  bool optLayoutBackground(const json& j, const std::string& path, WidgetDesc& out) {
    if (const json* c = find(j, "backgroundColor")) {
      Color3B col;
      if (!color(*c, "backgroundColor", path, col)) return false;
      out.backgroundColor = col;
    }
    return optByte(j, "backgroundOpacity", path, out.backgroundOpacity) &&
           optPicture(j, "backgroundImage", path, out.backgroundImage);
  }

  bool optScale9(const json& j, const std::string& path, WidgetDesc& out) {
    const json* s = find(j, "scale9");
    if (!s) return true;
    if (!s->is_object()) return fail(path, "'scale9' must be an object");
    const json* insets = find(*s, "capInsets");
    // An object without insets is a fault: turning nine-slice on means stating them, though four
    // zeros are accepted.
    if (!insets) return fail(path, "'scale9' needs 'capInsets'");
    // The shape is tested before the reads below, because get<float>() throws on a value that is
    // not a number.
    if (!insets->is_array() || insets->size() != 4 || !allNumbers(*insets)) {
      return fail(path, "'capInsets' must be [x, y, w, h] of numbers");
    }
    const Rect r((*insets)[0].get<float>(), (*insets)[1].get<float>(), (*insets)[2].get<float>(),
                 (*insets)[3].get<float>());
    if (r.origin.x < 0 || r.origin.y < 0 || r.size.width < 0 || r.size.height < 0) {
      return fail(path, "'capInsets' must not be negative");
    }
    out.capInsets = r;
    return true;
  }

  // Reads {"file", "kind"} into out, with 'kind' defaulting to an image file. {"file": "ok.png",
  // "kind": "plist"} selects a sprite frame instead. out changes only after the whole object has
  // passed.
  bool optPicture(const json& j, const char* key, const std::string& path, std::optional<PictureRef>& out) {
    const json* p = find(j, key);
    if (!p) return true;
    if (!p->is_object()) return fail(path, std::string("'") + key + "' must be a picture {\"file\", \"kind\"}");
    const json* file = find(*p, "file");
    if (!file || !file->is_string()) return fail(path, std::string("'") + key + "' needs a string 'file'");
    PictureRef ref{file->get<std::string>(), false};
    if (const json* kind = find(*p, "kind")) {
      if (!kind->is_string()) return fail(path, std::string("'") + key + "' kind must be a string");
      const std::string k = kind->get<std::string>();
      if (k == "plist") {
        ref.plist = true;
      } else if (k != "file") {
        return fail(path, std::string("'") + key + "' kind must be plist or file, not '" + k + "'");
      }
    }
    out = std::move(ref);
    return true;
  }

  static const json* find(const json& j, const char* key) {
    auto it = j.find(key);
    // Null means the key is absent. An explicit JSON null still gives a pointer, so "name": null
    // fails the string check and does not count as absent. The pointer refers into the document
    // and is valid while that lives.
    return it == j.end() ? nullptr : &*it;
  }

  static bool allNumbers(const json& a) {
    for (const json& v : a) {
      if (!v.is_number()) return false;
    }
    return true;
  }

  // Accepts negative numbers, as positions need them; optSize has its own check because sizes must
  // not be negative.
  bool vec2(const json& v, const char* key, const std::string& path, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !allNumbers(v)) {
      return fail(path, std::string("'") + key + "' must be [x, y] of numbers");
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }

  bool optVec2(const json& j, const char* key, const std::string& path, Vec2& out) {
    const json* v = find(j, key);
    return !v || vec2(*v, key, path, out);
  }

  bool optSize(const json& j, const char* key, const std::string& path, std::optional<Size>& out) {
    const json* v = find(j, key);
    if (!v) return true;
    if (!v->is_array() || v->size() != 2 || !allNumbers(*v)) {
      return fail(path, std::string("'") + key + "' must be [w, h] of numbers");
    }
    const Size s((*v)[0].get<float>(), (*v)[1].get<float>());
    if (s.width < 0 || s.height < 0) return fail(path, std::string("'") + key + "' must not be negative");
    // The optional stays unset when the key is absent, which keeps "no size given" apart from [0,
    // 0].
    out = s;
    return true;
  }

  bool color(const json& v, const char* key, const std::string& path, Color3B& out) {
    if (!v.is_array() || v.size() != 3) return fail(path, std::string("'") + key + "' must be [r, g, b]");
    int c[3];
    for (int i = 0; i < 3; ++i) {
      int64_t value = 0;
      // Each component must be a whole number in range; 256, -1 and 1.0 are refused, not clamped
      // or rounded.
      if (!integerIn(v[static_cast<size_t>(i)], 0, 255, value)) {
        return fail(path, std::string("'") + key + "' components must be integers 0-255");
      }
      c[i] = static_cast<int>(value);
    }
    out = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
    return true;
  }

  // The pattern of the opt... readers: absent keeps the value out already had, a wrong type is a
  // fault, and a valid value replaces it.
  bool optString(const json& j, const char* key, const std::string& path, std::string& out) {
    const json* v = find(j, key);
    if (!v) return true;
    if (!v->is_string()) return fail(path, std::string("'") + key + "' must be a string");
    out = v->get<std::string>();
    return true;
  }

  bool optBool(const json& j, const char* key, const std::string& path, bool& out) {
    const json* v = find(j, key);
    if (!v) return true;
    if (!v->is_boolean()) return fail(path, std::string("'") + key + "' must be true or false");
    out = v->get<bool>();
    return true;
  }

  bool optFloat(const json& j, const char* key, const std::string& path, float& out) {
    const json* v = find(j, key);
    if (!v) return true;
    if (!v->is_number()) return fail(path, std::string("'") + key + "' must be a number");
    out = v->get<float>();
    return true;
  }

  bool intValue(const json& v, const char* key, const std::string& path, int& out) {
    int64_t value = 0;
    // The range check makes the narrowing to int below lossless. A value outside it, such as
    // 3000000000, gets the same message as a non-integer.
    if (!integerIn(v, INT32_MIN, INT32_MAX, value)) {
      return fail(path, std::string("'") + key + "' must be an integer");
    }
    out = static_cast<int>(value);
    return true;
  }

  bool optInt(const json& j, const char* key, const std::string& path, int& out) {
    const json* v = find(j, key);
    return !v || intValue(*v, key, path, out);
  }

  bool requiredInt(const json& j, const char* key, const std::string& path, int& out) {
    const json* v = find(j, key);
    if (!v) return fail(path, std::string("missing '") + key + "'");
    return intValue(*v, key, path, out);
  }

  // Although stored as an int, an accepted value lies in 0 to 255, so a later conversion to a byte
  // loses nothing.
  bool optByte(const json& j, const char* key, const std::string& path, int& out) {
    const json* v = find(j, key);
    if (!v) return true;
    int64_t value = 0;
    if (!integerIn(*v, 0, 255, value)) return fail(path, std::string("'") + key + "' must be an integer 0-255");
    out = static_cast<int>(value);
    return true;
  }

  // Not owned; may be null, and must outlive the parser otherwise.
  std::string* fault_;
};

}  // namespace

// The reverse lookup of the parser's table. The result is a string literal, so callers need not
// copy or free it.
const char* layoutNodeTypeName(LayoutNodeType type) {
  for (const TypeName& t : kTypes) {
    if (t.type == type) return t.name;
  }
  return "?";
}

// fault is written only on failure, so after a success it still holds what the caller put there;
// the returned optional is what tells the two apart.
std::optional<WidgetDesc> parseLayoutDocument(const std::string& text, std::string* fault) {
  Parser parser(fault);
  // With exceptions off, bad syntax yields a discarded value, which the next check turns into an
  // ordinary fault message.
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    parser.fail("", "not valid JSON");
    return std::nullopt;
  }
  if (!doc.is_object()) {
    parser.fail("", "the document must be an object with 'version' and 'root'");
    return std::nullopt;
  }
  auto version = doc.find("version");
  int64_t versionNumber = 0;
  // A missing version is accepted as current. If present it must be the integer 1: 2, 1.0 and "1"
  // are all refused.
  if (version != doc.end() && !integerIn(*version, 1, 1, versionNumber)) {
    parser.fail("", "unsupported 'version' (expected 1)");
    return std::nullopt;
  }
  auto root = doc.find("root");
  if (root == doc.end()) {
    parser.fail("", "missing 'root'");
    return std::nullopt;
  }
  WidgetDesc desc;
  // On a fault the partly filled desc is dropped here, so callers get a complete tree or none.
  if (!parser.widget(*root, "root", 0, desc)) return std::nullopt;
  return desc;
}

}  // namespace engine::ui
