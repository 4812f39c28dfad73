#pragma once

#include <string>
#include <vector>

#include "engine/base/Vec2.h"

// String helpers shared by the table parsers. They keep their scratch state in
// the two globals below, so none of them is re-entrant (main thread only).

extern int splitPos;                     // position of the last separator found
extern std::vector<std::string> tmpVec;  // scratch of the list converters

void SplitString(const std::string& s, char sep, std::vector<std::string>& out);
int StringToInt(const std::string& s);
float StringToFloat(const std::string& s);
void StringToStringVec(const std::string& s, char sep, std::vector<std::string>& out);
void StringToIntVec(const std::string& s, char sep, std::vector<int>* out);
void StringToIntVec(const std::string& s, char sep, std::vector<int>& out);
void StringToFloatVec(const std::string& s, char sep, std::vector<float>& out);
// "x|y" → (x, y); the empty text and a missing second number give 0.
void StringToPoint(const std::string& s, engine::Vec2& out);
