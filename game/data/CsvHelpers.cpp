/*
 * Splits table text and turns the pieces into numbers, lists and points. The number lists and
 * points go through the shared tmpVec, so each of those calls overwrites the pieces of the one
 * before.
 */
#include "game/data/CsvHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int splitPos = 0;
std::vector<std::string> tmpVec;

// Gives at least one piece, and empty ones count: "a,,b" gives "a", "" and "b". The text must not
// be an element of out, which is emptied first.
void SplitString(const std::string& s, char sep, std::vector<std::string>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t pos = s.find(sep, start);
    if (pos == std::string::npos) {
      splitPos = -1;
      out.push_back(s.substr(start));
      return;
    }
    splitPos = static_cast<int>(pos);
    out.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

int StringToInt(const std::string& s) {
  // strtol instead of atoi: atoi's overflow is undefined; clamp like strtol does.
  errno = 0;
  // Text without a leading number gives 0, and "12px" gives 12.
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

float StringToFloat(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

void StringToStringVec(const std::string& s, char sep, std::vector<std::string>& out) { SplitString(s, sep, out); }

void StringToIntVec(const std::string& s, char sep, std::vector<int>* out) {
  if (out != nullptr) StringToIntVec(s, sep, *out);
}

void StringToIntVec(const std::string& s, char sep, std::vector<int>& out) {
  out.clear();
  SplitString(s, sep, tmpVec);
  // A piece that is no number keeps its place as 0: "3,x,5" gives 3, 0, 5.
  for (const std::string& piece : tmpVec) out.push_back(StringToInt(piece));
}

void StringToFloatVec(const std::string& s, char sep, std::vector<float>& out) {
  out.clear();
  SplitString(s, sep, tmpVec);
  for (const std::string& piece : tmpVec) out.push_back(StringToFloat(piece));
}

void StringToPoint(const std::string& s, engine::Vec2& out) {
  if (s.empty()) {
    out = engine::Vec2(0, 0);
    return;
  }
  SplitString(s, '|', tmpVec);
  // The first piece exists even without a separator: "7" gives (7, 0).
  out.x = StringToFloat(tmpVec[0]);
  out.y = tmpVec.size() > 1 ? StringToFloat(tmpVec[1]) : 0.0f;
}
