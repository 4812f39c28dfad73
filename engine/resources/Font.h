#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/TextAlign.h"

namespace engine {

// Size of a block of text in design units (pixels at scale 1).
struct TextMetrics {
  float width = 0;   // widest line
  float height = 0;  // lineCount × lineHeight
  float lineHeight = 0;
  float ascent = 0;   // baseline to the top of a line
  float descent = 0;  // baseline to the bottom of a line (positive)
  int lineCount = 0;
  std::vector<float> lineWidths;
};

// A rasterised block of text: coverage (0–255), rows top to bottom.
struct TextBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
  // Straight RGBA: `color` with alpha scaled by the coverage.
  std::vector<uint8_t> toRgba(Color4B color) const;
};

// One font file (FreeType), measuring and rasterising UTF-8 text at any
// size. Layout uses the font's unhinted design metrics, so it scales
// linearly: the raster at scale s is the scale-1 measure × s (rounded up to
// whole pixels), and the headless measurer and the renderer agree exactly.
// Lines break at '\n'; with a wrap width they also break at spaces (Latin)
// or between CJK characters, and a word longer than the width is cut.
// A font that failed to load measures zero and draws nothing.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens a font file (a path; collections use their first face). Logs once
  // on failure and returns an invalid font rather than null.
  static std::unique_ptr<Font> open(const std::string& file);

  bool isValid() const { return face_ != nullptr; }
  const std::string& getFile() const { return file_; }

  // `size` is the font size in design units; wrapWidth 0 means no wrapping.
  TextMetrics measure(std::string_view utf8, float size, float wrapWidth = 0) const;
  // The lines measure() lays out (wrapping applied, break spaces removed).
  std::vector<std::string> layoutLines(std::string_view utf8, float size, float wrapWidth = 0) const;
  // The characters of the text the font has no glyph for (each once, in
  // order of appearance); spaces and line breaks need none.
  std::u32string missingGlyphs(std::string_view utf8) const;
  // Renders at `scale` pixels per design unit into a bitmap of
  // ceil(measure.width × scale) × ceil(measure.height × scale) pixels, each
  // line aligned within the block's width.
  TextBitmap rasterize(std::string_view utf8, float size, float scale = 1.0f, float wrapWidth = 0,
                       TextHAlign align = TextHAlign::Left) const;

 private:
  Font() = default;
  struct Line;
  std::vector<Line> layout(const std::u32string& text, float size, float wrapWidth) const;
  int32_t advanceUnits(char32_t c) const;  // needs mutex_ held

  std::string file_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  float unitsPerEm_ = 1;
  float ascenderUnits_ = 0;
  float descenderUnits_ = 0;  // positive
  float lineGapUnits_ = 0;
  mutable std::mutex mutex_;
  mutable std::unordered_map<char32_t, int32_t> advances_;
  // A glyph as FreeType renders it at one pixel size (rasters place glyphs
  // at whole pixels, so that is all a raster needs of it): a label drawn
  // again (the clock's, every second) renders no glyph twice.
  struct RenderedGlyph {
    int left = 0, top = 0;
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, 0..255
  };
  const RenderedGlyph* renderedGlyph(uint32_t glyph, long pixelSize26_6) const;  // needs mutex_ held
  mutable std::unordered_map<uint64_t, RenderedGlyph> rendered_;
};

}  // namespace engine
