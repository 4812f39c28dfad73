/*
 * Turns one line of JSON into one command for the game and answers with one line of JSON.
 * handleLine parses the text and passes it to handle, which picks the branch by "cmd", checks the
 * arguments with the helpers below and then calls the driver. A helper that finds a bad argument
 * throws BadCommand, which handleLine turns into an answer with "ok" false; as checks come before
 * driver calls, a refused command leaves the game untouched. Failures met by the driver itself
 * come back as an error text. Commands that act as input also run a frame before they answer.
 */
#include "desktop/Automation.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace desktop {
namespace {

// Thrown for a command that is well-formed JSON but wrong for the protocol;
// the session turns it into an error answer.
struct BadCommand : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A required number. Strings and booleans are refused rather than converted, and the message names
// the key so that the sender can find it.
double number(const nlohmann::json& cmd, const char* key) {
  auto it = cmd.find(key);
  if (it == cmd.end() || !it->is_number()) throw BadCommand(std::string("\"") + key + "\" must be a number");
  const double v = it->get<double>();
  if (!std::isfinite(v)) throw BadCommand(std::string("\"") + key + "\" must be finite");
  return v;
}

// A point coordinate: converting a double beyond the float range to float
// is undefined, so such a value is refused rather than cast.
float coordinate(double v, const std::string& what) {
  // The finite test is needed here too, because point passes array elements that have not gone
  // through number. A NaN would pass the range test, as comparing it with anything is false.
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    throw BadCommand(what + " is beyond the range of a coordinate");
  }
  return static_cast<float>(v);
}

// The form for a single key, such as "x"; a missing or wrong value is reported by number before
// the range is checked.
float coordinate(const nlohmann::json& cmd, const char* key) {
  return coordinate(number(cmd, key), std::string("\"") + key + "\"");
}

// A required pair of coordinates. The order of the tests matters: the elements are looked at only
// once the value is known to be an array of two.
engine::Vec2 point(const nlohmann::json& cmd, const char* key) {
  auto it = cmd.find(key);
  if (it == cmd.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    throw BadCommand(std::string("\"") + key + "\" must be [x, y]");
  }
  const std::string what = std::string("\"") + key + "\"";
  return {coordinate((*it)[0].get<double>(), what), coordinate((*it)[1].get<double>(), what)};
}

// The phase names are matched exactly, in lower case.
engine::TouchPhase phase(const nlohmann::json& cmd) {
  auto it = cmd.find("phase");
  if (it == cmd.end() || !it->is_string()) throw BadCommand("\"phase\" must be a string");
  const std::string p = it->get<std::string>();
  if (p == "began") return engine::TouchPhase::Began;
  if (p == "moved") return engine::TouchPhase::Moved;
  if (p == "ended") return engine::TouchPhase::Ended;
  if (p == "cancelled") return engine::TouchPhase::Cancelled;
  throw BadCommand("unknown phase \"" + p + "\"");
}

// The native entry points the host calls, with their arguments: 'i' an
// int, 'f' a float, 's' a string.
struct HostEntry {
  const char* name;
  // One letter for each argument, in order. Its length is the number of arguments the entry takes,
  // so "" means none.
  const char* args;
  // Put after "takes" in error messages.
  const char* usage;
};
// An entry added here is accepted by the "host" command at once, but the list of names in that
// command's error message is written out by hand and must be extended as well.
constexpr HostEntry kHostEntries[] = {
    {"Gameexit", "i", "[orientation]"},
    {"ImageByPhoteComplete", "s", "[\"path\"]"},
    {"BannerShow", "f", "[banner height in pixels]"},
    {"BannerHide", "", "[]"},
    {"FullAdvFun", "i", "[1 new deal, 2 replay]"},
    {"GameShow", "", "[]"},
};

// Checks one argument against its letter and converts it; the type returned decides which
// alternative the HostArg holds.
AutomationDriver::HostArg hostArg(const HostEntry& entry, char kind, const nlohmann::json& value) {
  const std::string wrong = std::string(entry.name) + " takes " + entry.usage;
  switch (kind) {
    case 'i': {
      if (!value.is_number()) throw BadCommand(wrong);
      const double v = value.get<double>();
      // Tested on the double, since casting one outside int's range is undefined. 3.0 passes as a
      // whole number, 2.5 does not.
      if (!std::isfinite(v) || v != std::floor(v) || v < std::numeric_limits<int32_t>::min() ||
          v > std::numeric_limits<int32_t>::max()) {
        throw BadCommand(wrong + ": a whole number");
      }
      return static_cast<int>(v);
    }
    case 'f': {
      if (!value.is_number()) throw BadCommand(wrong);
      const double v = value.get<double>();
      if (!std::isfinite(v) || v < 0 || v > static_cast<double>(std::numeric_limits<float>::max())) {
        throw BadCommand(wrong + ": a finite number, 0 or more");
      }
      return static_cast<float>(v);
    }
    // Covers 's', and would treat any new letter as a string until it gets a case of its own.
    default:
      if (!value.is_string()) throw BadCommand(wrong);
      return value.get<std::string>();
  }
}

// Hours of virtual time in one command would stall a real window for ever.
constexpr double kMaxAdvanceSeconds = 3600;
// Each step runs a frame, so the longest drag takes 1002 frames with its press and release.
constexpr int kMaxDragSteps = 1000;
// The upper limit for the width and the height in "resize".
constexpr int kMaxWindowSide = 16384;

// A JSON integer as an int, or 0 when it lies outside int's range: read as
// an int straight away, a value beyond 32 bits would wrap into range.
int smallInteger(const nlohmann::json& value) {
  // Nonnegative integers are parsed as unsigned and may exceed even 64 signed bits, so they get
  // their own comparison. 4294967297 would wrap to 1, a valid face or suit; here it becomes 0,
  // which the caller's range test refuses.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v) : 0;
  }
  const auto v = value.get<std::int64_t>();
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : 0;
}

// The eight columns of a deal, bottom card first, as the deck order the deal
// takes them from: step k (1..52) puts the deck's entry 52 - k into column
// (k - 1) mod 8 at row (k - 1) / 8, so columns 1-4 hold 7 cards and 5-8 hold 6.
std::vector<std::pair<int, int>> deckFromColumns(const nlohmann::json& cmd) {
  auto it = cmd.find("columns");
  if (it == cmd.end() || !it->is_array() || it->size() != 8) throw BadCommand("\"columns\" must be 8 arrays of cards");
  std::vector<std::vector<std::pair<int, int>>> columns;
  // Indexed by face and suit as they are numbered, from 1, so row 0 and column 0 stay unused.
  bool seen[14][5] = {};
  for (size_t c = 0; c < 8; ++c) {
    const nlohmann::json& column = (*it)[c];
    // 4 * 7 + 4 * 6 = 52 cards. With none repeated and all in range, they must be the full deck,
    // so no test for missing cards is needed.
    const size_t length = c < 4 ? 7 : 6;
    if (!column.is_array() || column.size() != length) {
      throw BadCommand("column " + std::to_string(c + 1) + " must hold " + std::to_string(length) + " cards");
    }
    columns.emplace_back();
    for (const auto& card : column) {
      if (!card.is_array() || card.size() != 2 || !card[0].is_number_integer() || !card[1].is_number_integer()) {
        throw BadCommand("a card is [face, suit]");
      }
      const int face = smallInteger(card[0]);
      const int suit = smallInteger(card[1]);
      // Must come before the lookup in seen, which these values index.
      if (face < 1 || face > 13 || suit < 1 || suit > 4) throw BadCommand("a card is a face 1..13 and a suit 1..4");
      if (seen[face][suit]) throw BadCommand("a card appears twice");
      seen[face][suit] = true;
      columns.back().emplace_back(face, suit);
    }
  }
  std::vector<std::pair<int, int>> deck(52);
  for (int k = 1; k <= 52; ++k) {
    // Step 1 puts column 1's bottom card at deck[51], step 9 puts the card above it at deck[43],
    // and step 52 puts the top card of column 4 at deck[0], as 51 mod 8 = 3 and 51 / 8 = 6.
    deck[static_cast<size_t>(52 - k)] = columns[static_cast<size_t>((k - 1) % 8)][static_cast<size_t>((k - 1) / 8)];
  }
  return deck;
}

}  // namespace

// Gives an answer for bad input too, so one wrong line does not end the session. Other kinds of
// exception, from the driver for instance, pass through to the caller. The answer is a single line
// without a line break at its end.
std::string AutomationSession::handleLine(const std::string& line) {
  nlohmann::json answer;
  try {
    const nlohmann::json cmd = nlohmann::json::parse(line);
    if (!cmd.is_object()) throw BadCommand("a command is a JSON object");
    answer = handle(cmd);
  } catch (const nlohmann::json::exception& e) {
    // Also catches JSON errors raised inside handle, not just those from parsing.
    answer = {{"ok", false}, {"error", std::string("malformed JSON: ") + e.what()}};
  } catch (const BadCommand& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  }
  // Replace rather than throw on text that is not UTF-8 (a path, say).
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Runs one command. Each branch returns its answer or throws, so reaching the end means that no
// name matched.
nlohmann::json AutomationSession::handle(const nlohmann::json& cmd) {
  auto it = cmd.find("cmd");
  if (it == cmd.end() || !it->is_string()) throw BadCommand("\"cmd\" must be a string");
  const std::string name = it->get<std::string>();
  const nlohmann::json ok = {{"ok", true}};

  if (name == "advance") {
    const double s = number(cmd, "seconds");
    if (s < 0 || s > kMaxAdvanceSeconds) throw BadCommand("\"seconds\" must be within 0..3600");
    // Runs just the time asked for, with no extra frame; 0 is allowed.
    driver_.advance(s);
    return ok;
  }
  if (name == "touch") {
    const engine::TouchPhase p = phase(cmd);
    // Both coordinates are converted before the driver is called, so a bad "y" does not leave half
    // a touch behind.
    driver_.touch(p, {coordinate(cmd, "x"), coordinate(cmd, "y")});
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "tap") {
    const engine::Vec2 at(coordinate(cmd, "x"), coordinate(cmd, "y"));
    driver_.touch(engine::TouchPhase::Began, at);
    // A frame between press and release, so the two do not fall into the same one.
    driver_.advance(kFrame);
    driver_.touch(engine::TouchPhase::Ended, at);
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "drag") {
    const engine::Vec2 from = point(cmd, "from");
    const engine::Vec2 to = point(cmd, "to");
    int steps = 10;
    if (cmd.contains("steps")) {
      const double s = number(cmd, "steps");
      // Checked as a double, before the cast to int.
      if (s < 1 || s > kMaxDragSteps || s != std::floor(s))
        throw BadCommand("\"steps\" must be a whole number within 1..1000");
      steps = static_cast<int>(s);
    }
    driver_.touch(engine::TouchPhase::Began, from);
    driver_.advance(kFrame);
    for (int i = 1; i <= steps; ++i) {
      // Starts at 1 / steps, as the press already covered the starting point, and ends at exactly
      // 1. From x = 100 to 200 in 4 steps the moves go to 125, 150, 175 and 200, and the release
      // follows at 200 a frame later.
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      driver_.touch(engine::TouchPhase::Moved, from + (to - from) * t);
      driver_.advance(kFrame);
    }
    driver_.touch(engine::TouchPhase::Ended, to);
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "key") {
    static const std::pair<const char*, engine::KeyCode> kKeys[] = {
        {"left", engine::KeyCode::Left}, {"right", engine::KeyCode::Right}, {"up", engine::KeyCode::Up},
        {"down", engine::KeyCode::Down}, {"enter", engine::KeyCode::Enter}, {"space", engine::KeyCode::Space},
        {"tab", engine::KeyCode::Tab},   {"n", engine::KeyCode::N},         {"r", engine::KeyCode::R},
        {"z", engine::KeyCode::Z},       {"y", engine::KeyCode::Y},         {"h", engine::KeyCode::H},
        {"g", engine::KeyCode::G},       {"s", engine::KeyCode::S},
    };
    auto k = cmd.find("key");
    if (k == cmd.end() || !k->is_string()) throw BadCommand("\"key\" must name a key");
    const std::string keyName = k->get<std::string>();
    unsigned mods = engine::KEYMOD_NONE;
    if (auto m = cmd.find("mods"); m != cmd.end()) {
      if (!m->is_array()) throw BadCommand("\"mods\" must be a list of \"shift\", \"ctrl\", \"alt\"");
      for (const auto& mod : *m) {
        // An entry that is not a string becomes empty text and ends in the error below.
        const std::string s = mod.is_string() ? mod.get<std::string>() : "";
        if (s == "shift") {
          mods |= engine::KEYMOD_SHIFT;
        } else if (s == "ctrl") {
          mods |= engine::KEYMOD_CTRL;
        } else if (s == "alt") {
          mods |= engine::KEYMOD_ALT;
        } else {
          throw BadCommand("\"mods\" must be a list of \"shift\", \"ctrl\", \"alt\"");
        }
      }
    }
    // Modifiers are checked for this key as well but not passed on.
    if (keyName == "back") {
      driver_.backKey();
    } else if (keyName.size() == 1 && keyName[0] >= '0' && keyName[0] <= '9') {
      // Digits are handed over as their value, so "7" arrives as 7. Longer text such as "10" goes
      // on to the table and is refused there.
      driver_.digitKey(keyName[0] - '0', mods);
    } else {
      const auto* found =
          std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& entry) { return keyName == entry.first; });
      if (found == std::end(kKeys)) throw BadCommand("unknown key \"" + keyName + "\"");
      driver_.key(found->second, mods);
    }
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "resize") {
    const double w = number(cmd, "width");
    const double h = number(cmd, "height");
    if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) throw BadCommand("window size out of range");
    // Fractions are cut off, so 1280.7 becomes 1280; the lower limit of 1 was checked before, so a
    // side cannot become 0.
    driver_.resize(static_cast<int>(w), static_cast<int>(h));
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "drop") {
    auto p = cmd.find("path");
    if (p == cmd.end() || !p->is_string() || p->get<std::string>().empty()) {
      throw BadCommand("\"path\" must be a file name");
    }
    driver_.dropFile(p->get<std::string>());
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "background") {
    // No frame is run here or for "foreground"; time moves on with the next command that advances
    // it.
    driver_.background();
    return ok;
  }
  if (name == "foreground") {
    driver_.foreground();
    return ok;
  }
  // "deal" has two forms. Without "number" the cards come from "columns"; with it the command
  // falls through to the second "deal" branch further down, even if "columns" is present.
  if (name == "deal" && !cmd.contains("number")) {
    const auto deck = deckFromColumns(cmd);
    std::string error;
    // A deal the driver refuses is reported with its own text, and no frame is run.
    if (!driver_.deal(deck, error)) return {{"ok", false}, {"error", error}};
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "state") {
    nlohmann::json s = driver_.state();
    // Added to the driver's own object, so a field named "ok" there would be overwritten.
    s["ok"] = true;
    return s;
  }
  if (name == "find") {
    auto n = cmd.find("name");
    if (n == cmd.end() || !n->is_string() || n->get<std::string>().empty())
      throw BadCommand("\"name\" must be a node name");
    // Stays empty when the command names no parent.
    std::string under;
    if (auto u = cmd.find("under"); u != cmd.end()) {
      if (!u->is_string()) throw BadCommand("\"under\" must be a node name");
      under = u->get<std::string>();
    }
    bool shownOnly = false;
    if (auto sh = cmd.find("shown"); sh != cmd.end()) {
      if (!sh->is_boolean()) throw BadCommand("\"shown\" must be true or false");
      shownOnly = sh->get<bool>();
    }
    nlohmann::json f = driver_.find(n->get<std::string>(), under, shownOnly);
    f["ok"] = true;
    return f;
  }
  if (name == "screenshot") {
    auto p = cmd.find("path");
    if (p == cmd.end() || !p->is_string() || p->get<std::string>().empty())
      throw BadCommand("\"path\" must be a file name");
    std::string error;
    if (!driver_.screenshot(p->get<std::string>(), error)) return {{"ok", false}, {"error", error}};
    return ok;
  }
  if (name == "host") {
    auto e = cmd.find("entry");
    if (e == cmd.end() || !e->is_string()) throw BadCommand("\"entry\" must name a native entry point");
    const std::string entryName = e->get<std::string>();
    const HostEntry* entry = nullptr;
    for (const HostEntry& candidate : kHostEntries) {
      if (entryName == candidate.name) entry = &candidate;
    }
    if (entry == nullptr) {
      throw BadCommand("unknown entry point \"" + entryName +
                       "\" (Gameexit, ImageByPhoteComplete, BannerShow, BannerHide, FullAdvFun, GameShow)");
    }
    const nlohmann::json none = nlohmann::json::array();
    auto a = cmd.find("args");
    // A reference to either the command's list or the empty one, which must therefore be a named
    // object that lives as long. Leaving out "args" is the same as sending [], which suits
    // BannerHide and GameShow.
    const nlohmann::json& given = a != cmd.end() ? *a : none;
    const size_t wanted = std::strlen(entry->args);
    if (!given.is_array() || given.size() != wanted) {
      throw BadCommand(std::string(entry->name) + " takes " + entry->usage);
    }
    std::vector<AutomationDriver::HostArg> args;
    // All arguments are converted before the entry is called, so a wrong last one stops the whole
    // call.
    for (size_t i = 0; i < wanted; ++i) args.push_back(hostArg(*entry, entry->args[i], given[i]));
    driver_.hostEntry(entry->name, args);
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "deal") {
    const double n = number(cmd, "number");
    // The upper limit is the largest 32-bit int, so the cast below cannot overflow.
    if (n < 1 || n > 2147483647.0 || n != std::floor(n)) {
      throw BadCommand("\"number\" must be a whole deal number within 1..2147483647");
    }
    std::string error;
    if (!driver_.dealNumber(static_cast<int>(n), error)) return {{"ok", false}, {"error", error}};
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "solve") {
    std::string error;
    if (!driver_.solve(error)) return {{"ok", false}, {"error", error}};
    driver_.advance(kFrame);
    return ok;
  }
  if (name == "quit") {
    // The command still returns its answer, so the sender learns that it was accepted.
    quit_ = true;
    driver_.quit();
    return ok;
  }
  throw BadCommand("unknown command \"" + name + "\"");
}

}  // namespace desktop
