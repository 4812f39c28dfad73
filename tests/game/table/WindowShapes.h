#pragma once

// The window shapes a desktop can give the program, from a tall strip to a
// wide one, in pixels; the table's tests lay it out at each of them.
namespace windowshapes {

struct Shape {
  const char* name;
  int width, height;  // pixels
};

inline constexpr Shape kShapes[] = {
    {"tall 1:2.4", 500, 1200}, {"phone 9:16", 720, 1280}, {"tablet 3:4", 768, 1024}, {"square", 900, 900},
    {"tablet 4:3", 1024, 768}, {"16:10", 1680, 1050},     {"16:9", 1280, 720},       {"phone 18:9", 1440, 720},
    {"21:9", 2560, 1080},      {"2.4:1", 1920, 800},      {"small 2.4:1", 864, 360}, {"small tall", 360, 864},
};

}  // namespace windowshapes
