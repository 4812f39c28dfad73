/*
 * Gives the resource tests their shared helpers for temporary files, log capture, the autorelease
 * pool and a test picture. Files are handled as raw binary bytes, so nothing is translated on the
 * way to disk and back.
 */
#pragma once

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"

namespace restest {

using TempDir = harness::TempDir;

using LogCapture = harness::LogCapture;

// Tests run no frame loop, so they drain what create() autoreleased.
inline void drainAutoreleasePool() { engine::AutoreleasePool::instance().drain(); }

// Creates the parent folders first, because an ofstream does not make them. An existing file is
// replaced, which tests use to change a picture on disk.
inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture whose every pixel differs from its neighbours, so swapped rows,
// channels or a lost alpha show up.
inline std::vector<uint8_t> patternRgba(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      // The casts wrap at 256, so large pictures repeat values instead of overflowing.
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 13);
      p[2] = static_cast<uint8_t>(255 - x * 3);
      // Alpha is 1 in the top left corner and grows by 11 a column and 5 a row before it wraps.
      p[3] = static_cast<uint8_t>(x * 11 + y * 5 + 1);
    }
  }
  return px;
}

}  // namespace restest
