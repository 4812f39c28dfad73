/*
 * Measures, wraps and rasterizes UTF-8 text with one FreeType face. Text is decoded to code
 * points, and layout breaks it into lines using unscaled advances in font units; measuring, line
 * listing and drawing share that step, so they agree on the breaks. Drawing then sets a pixel
 * size, fetches glyph coverage through a cache and merges it into one alpha bitmap. The mutex is
 * taken by the public text methods before they touch the face or the caches, since loading a glyph
 * overwrites the face's single glyph slot. A font that failed to open has no face and yields empty
 * results.
 */
#include "engine/resources/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace engine {

// The sum stays an integer in font units, so long lines gather no rounding error before they are
// scaled.
struct Font::Line {
  std::u32string text;
  int64_t widthUnits = 0;  // font units, trailing spaces excluded
};

namespace {

FT_Face faceOf(void* p) { return static_cast<FT_Face>(p); }

// Decodes UTF-8; malformed sequences become U+FFFD so a bad string still
// measures and draws something visible.
std::u32string decodeUtf8(std::string_view s) {
  // A bad byte costs one U+FFFD and decoding resumes at the very next byte. A text cut off after
  // E2 82 therefore gives two marks, one for the lead byte and one for the stray continuation
  // byte.
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      c = b & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The sequence must fit in what is left, or the loop below would read past the end.
    if (i + static_cast<size_t>(extra) >= s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: E3 80 81 starts with 3, becomes 0xC0, then 0x3001.
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The reverse of decodeUtf8, for turning laid out lines back into strings: U+3001 becomes E3 80
// 81.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Places where a line may break and whose width is dropped at its end. The no-break space U+00A0
// is left out on purpose of wrapping, so words joined by it stay together.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Scripts written without spaces: a line may break before or after any of
// their characters. Korean is not among them: it puts spaces between its
// words and breaks there, so Hangul wraps like Latin.
bool isCjk(char32_t c) {
  const bool hangulJamo = c >= 0x3130 && c <= 0x318F;
  return ((c >= 0x2E80 && c <= 0x9FFF) && !hangulJamo) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Marks that must not begin a line, so a break before them is not taken.
bool isClosingPunctuation(char32_t c) {
  switch (c) {
    case U'\u3001':
    case U'\u3002':
    case U'\uFF0C':
    case U'\uFF0E':
    case U'\uFF01':
    case U'\uFF1F':
    case U'\uFF1A':
    case U'\uFF1B':
    case U'\uFF09':
    case U'\u300D':
    case U'\u300F':
    case U'\u3011':
    case U'\u300B':
    case U'\u3009':
    case U'\u2026':
    case U'\u00B7':
    case U',':
    case U'.':
    case U'!':
    case U'?':
    case U':':
    case U';':
    case U')':
      return true;
    default:
      return false;
  }
}

// Whole pixels that cover `v`; the tolerance keeps 12.0000001 from becoming 13.
int coverPixels(float v) { return std::max(0, static_cast<int>(std::ceil(v - 1e-3f))); }

}  // namespace

std::vector<uint8_t> TextBitmap::toRgba(Color4B color) const {
  std::vector<uint8_t> out(alpha.size() * 4);
  for (size_t i = 0; i < alpha.size(); ++i) {
    out[4 * i] = color.r;
    out[4 * i + 1] = color.g;
    out[4 * i + 2] = color.b;
    // Adding 127 rounds to nearest instead of down: coverage 128 with color alpha 128 is 16384,
    // and 16511 / 255 gives 64. The color channels are not multiplied by alpha.
    out[4 * i + 3] = static_cast<uint8_t>((alpha[i] * color.a + 127) / 255);
  }
  return out;
}

// The face goes first: FT_Done_FreeType also destroys the faces of its library, so the other order
// would release the face twice.
Font::~Font() {
  if (face_) FT_Done_Face(faceOf(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Does not return null. On failure the font comes back without a face, which the measuring and
// drawing methods test for before dividing by the em size.
std::unique_ptr<Font> Font::open(const std::string& file) {
  std::unique_ptr<Font> font(new Font());
  font->file_ = file;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    logError("Font: cannot start FreeType for %s", file.c_str());
    return font;
  }
  font->library_ = library;
  FT_Face face = nullptr;
  if (const FT_Error err = FT_New_Face(library, file.c_str(), 0, &face); err != 0) {
    logError("Font: cannot open %s (FreeType error %d); text will measure zero", file.c_str(), err);
    return font;
  }
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    logError("Font: %s is not a scalable font; text will measure zero", file.c_str());
    // face_ is not set yet, so the destructor would not release this face.
    FT_Done_Face(face);
    return font;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  font->face_ = face;
  font->unitsPerEm_ = static_cast<float>(face->units_per_EM);
  font->ascenderUnits_ = static_cast<float>(face->ascender);
  // FreeType gives the descender as negative below the baseline; it is stored as a positive depth.
  font->descenderUnits_ = static_cast<float>(-face->descender);
  // What the line height has beyond ascent and descent: height 1200 with 800 and 200 leaves 200.
  // Fonts whose height is smaller than the two together get no gap.
  font->lineGapUnits_ = std::max(0.0f, static_cast<float>(face->height) - font->ascenderUnits_ - font->descenderUnits_);
  return font;
}

// Advances are unscaled, so one cached value per character serves every size. The cache is written
// from a const method, so the caller must hold the mutex. A character the font lacks gets the
// advance of glyph 0, and a failed lookup counts as zero.
int32_t Font::advanceUnits(char32_t c) const {
  if (auto it = advances_.find(c); it != advances_.end()) return it->second;
  FT_Face face = faceOf(face_);
  const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
  const auto units = static_cast<int32_t>(advance);
  advances_.emplace(c, units);
  return units;
}

// Expects the mutex to be held, because it fills the advance cache. Empty text gives no lines, but
// each '\n' starts a new one, so "a\n" gives two, the second empty. A wrap width of 100 at size 20
// with 1000 units per em is 5000 units.
std::vector<Font::Line> Font::layout(const std::u32string& text, float size, float wrapWidth) const {
  std::vector<Line> lines;
  if (text.empty() || !face_ || size <= 0) return lines;
  // Wrapping compares in font units, where the layout is exact.
  const double wrapUnits =
      wrapWidth > 0 ? static_cast<double>(wrapWidth) * static_cast<double>(unitsPerEm_) / static_cast<double>(size)
                    : 0.0;

  // Trailing spaces go before the width is summed, so centered and right-aligned lines are placed
  // by their visible text.
  auto finishLine = [&](const char32_t* begin, const char32_t* end) {
    while (end > begin && isSpace(end[-1])) --end;
    Line line;
    line.text.assign(begin, end);
    for (const char32_t* p = begin; p < end; ++p) line.widthUnits += advanceUnits(*p);
    lines.push_back(std::move(line));
  };

  size_t paragraphStart = 0;
  for (;;) {
    size_t paragraphEnd = text.find(U'\n', paragraphStart);
    if (paragraphEnd == std::u32string::npos) paragraphEnd = text.size();
    std::u32string paragraph = text.substr(paragraphStart, paragraphEnd - paragraphStart);
    // Drops the carriage returns of "\r\n" line ends, which would otherwise be measured and drawn
    // as characters.
    std::erase(paragraph, U'\r');
    const char32_t* c = paragraph.data();
    const size_t n = paragraph.size();

    if (wrapUnits <= 0) {
      finishLine(c, c + n);
    } else {
      size_t pos = 0;
      bool first = true;
      // `first` lets an empty paragraph through once, so a blank line still takes up a line.
      while (first || pos < n) {
        first = false;
        double width = 0;
        size_t breakAt = pos;  // a break there would leave an empty line: none yet
        size_t resumeAt = pos;
        size_t end = n;
        size_t resume = n;
        // Remembers the latest allowed break and uses it when a character overflows. With 500
        // units per character and room for 2000, "ab cd" reaches exactly 2000 at 'c', which fits;
        // 'd' would make 2500, so the line ends at 2 and the next starts at 3, past the space.
        for (size_t j = pos; j < n; ++j) {
          const double advance = advanceUnits(c[j]);
          if (isSpace(c[j])) {
            // Spaces may hang past the edge; the line can end here.
            breakAt = j;
            resumeAt = j + 1;
            width += advance;
            continue;
          }
          // Without a break before closing punctuation, a mark that overflows takes the character
          // before it along to the next line, if an earlier break exists.
          if (j > pos && (isCjk(c[j]) || isCjk(c[j - 1])) && !isClosingPunctuation(c[j])) {
            breakAt = j;
            resumeAt = j;
          }
          // The first character is placed even when it is wider than the line. Otherwise `pos`
          // would not advance and the loop would not end.
          if (j > pos && width + advance > wrapUnits) {
            if (breakAt > pos) {
              end = breakAt;
              resume = resumeAt;
            } else {
              end = j;  // one word wider than the line: cut it
              resume = j;
            }
            break;
          }
          width += advance;
        }
        finishLine(c + pos, c + end);
        pos = resume;
      }
    }
    if (paragraphEnd == text.size()) break;
    paragraphStart = paragraphEnd + 1;
  }
  return lines;
}

// Results are in design units: at size 20 with 1000 units per em, one font unit is 0.02. Empty
// text still gets its line height, ascent and descent, with a line count and height of 0.
TextMetrics Font::measure(std::string_view utf8, float size, float wrapWidth) const {
  TextMetrics m;
  if (!face_ || size <= 0) return m;
  std::lock_guard lock(mutex_);
  const float toDesign = size / unitsPerEm_;
  const auto lines = layout(decodeUtf8(utf8), size, wrapWidth);
  m.lineHeight = (ascenderUnits_ + descenderUnits_ + lineGapUnits_) * toDesign;
  m.ascent = ascenderUnits_ * toDesign;
  m.descent = descenderUnits_ * toDesign;
  m.lineCount = static_cast<int>(lines.size());
  m.height = m.lineHeight * static_cast<float>(m.lineCount);
  for (const auto& line : lines) {
    const float w = static_cast<float>(line.widthUnits) * toDesign;
    m.lineWidths.push_back(w);
    m.width = std::max(m.width, w);
  }
  return m;
}

// Lists each undrawable character once, in order of appearance. Blanks and line ends are skipped
// as they have nothing to draw. Without a face, every other character counts as missing.
std::u32string Font::missingGlyphs(std::string_view utf8) const {
  std::u32string missing;
  const std::u32string text = decodeUtf8(utf8);
  std::lock_guard lock(mutex_);
  for (char32_t c : text) {
    if (isSpace(c) || c == U'\u00A0' || c == U'\n' || c == U'\r' || missing.find(c) != std::u32string::npos) {
      continue;
    }
    // A mapped glyph with no outline would draw nothing where a mark belongs.
    const FT_UInt glyph = face_ ? FT_Get_Char_Index(faceOf(face_), static_cast<FT_ULong>(c)) : 0;
    // Loading unscaled needs no pixel size to be set first. It does replace the face's glyph slot,
    // hence the lock.
    const bool drawn = glyph != 0 && FT_Load_Glyph(faceOf(face_), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
                       faceOf(face_)->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
                       faceOf(face_)->glyph->outline.n_points > 0;
    if (!drawn) missing.push_back(c);
  }
  return missing;
}

std::vector<std::string> Font::layoutLines(std::string_view utf8, float size, float wrapWidth) const {
  std::vector<std::string> out;
  if (!face_) return out;
  std::lock_guard lock(mutex_);
  for (const auto& line : layout(decodeUtf8(utf8), size, wrapWidth)) {
    std::string s;
    for (char32_t c : line.text) appendUtf8(s, c);
    out.push_back(std::move(s));
  }
  return out;
}

// The caller must hold the mutex and have set this pixel size on the face, as the size here only
// forms the cache key. The pointer is good until the next call, which may empty the cache. Null
// means the glyph failed to load; failures are not cached.
const Font::RenderedGlyph* Font::renderedGlyph(uint32_t glyph, long pixelSize26_6) const {
  // A bound on what hours of labels in every size could gather.
  constexpr size_t kMostGlyphs = 4096;
  // Size in the upper 32 bits, glyph index in the lower, so the same glyph at two sizes has two
  // entries.
  const uint64_t key = (static_cast<uint64_t>(pixelSize26_6) << 32) | glyph;
  if (auto it = rendered_.find(key); it != rendered_.end()) return &it->second;
  FT_Face face = faceOf(face_);
  // Light hinting keeps stems crisp vertically without moving glyphs
  // sideways, so they stay where the linear layout put them.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& src = slot->bitmap;
  RenderedGlyph g;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(src.width);
  g.rows = static_cast<int>(src.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
  for (unsigned row = 0; row < src.rows; ++row) {
    // Rows are stepped by pitch, not width, because FreeType may pad them; the copy is packed
    // tightly.
    const unsigned char* srcRow = src.buffer + static_cast<ptrdiff_t>(row) * src.pitch;
    for (unsigned col = 0; col < src.width; ++col) {
      uint8_t v = 0;
      if (src.pixel_mode == FT_PIXEL_MODE_MONO) {
        // One bit per pixel, highest bit first: column 10 is byte 1, mask 0x20.
        v = (srcRow[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      } else {
        v = srcRow[col];
      }
      g.coverage[static_cast<size_t>(row) * src.width + col] = v;
    }
  }
  // Empties the cache before inserting, so the entry returned below survives.
  if (rendered_.size() >= kMostGlyphs) rendered_.clear();
  return &rendered_.emplace(key, std::move(g)).first->second;
}

// `size` is in design units and `scale` is pixels per design unit. Wrapping uses `size` alone, so
// the breaks stay the same at every scale.
TextBitmap Font::rasterize(std::string_view utf8, float size, float scale, float wrapWidth, TextHAlign align) const {
  TextBitmap bitmap;
  if (!face_ || size <= 0 || scale <= 0) return bitmap;
  std::lock_guard lock(mutex_);
  const auto lines = layout(decodeUtf8(utf8), size, wrapWidth);
  if (lines.empty()) return bitmap;

  const float toDesign = size / unitsPerEm_;
  const float lineHeight = (ascenderUnits_ + descenderUnits_ + lineGapUnits_) * toDesign;
  // Half the line gap sits above the ascent, which centers the text in its line.
  const float baselineInLine = (lineGapUnits_ / 2 + ascenderUnits_) * toDesign;
  float blockWidth = 0;
  for (const auto& line : lines) blockWidth = std::max(blockWidth, static_cast<float>(line.widthUnits) * toDesign);

  bitmap.width = coverPixels(blockWidth * scale);
  bitmap.height = coverPixels(lineHeight * static_cast<float>(lines.size()) * scale);
  if (bitmap.width == 0 || bitmap.height == 0) return bitmap;
  bitmap.alpha.assign(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height), 0);

  FT_Face face = faceOf(face_);
  // FreeType counts in 64ths of a point, and at 72 dpi a point is a pixel: size 20 at scale 2 is
  // 2560.
  const auto pixelSize26_6 = static_cast<FT_F26Dot6>(std::lround(size * scale * 64.0f));
  // If the size is refused, the bitmap keeps its dimensions and stays fully transparent.
  if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(pixelSize26_6, 1), 72, 72) != 0) return bitmap;

  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    const float lineWidth = static_cast<float>(line.widthUnits) * toDesign;
    float x0 = 0;
    if (align == TextHAlign::Center) x0 = (blockWidth - lineWidth) / 2;
    if (align == TextHAlign::Right) x0 = blockWidth - lineWidth;
    const long baseline = std::lround((static_cast<float>(li) * lineHeight + baselineInLine) * scale);
    int64_t pen = 0;
    for (char32_t c : line.text) {
      // The pen adds up in font units and only the final position is rounded, so rounding does not
      // build up along the line.
      const float originX = (x0 + static_cast<float>(pen) * toDesign) * scale;
      pen += advanceUnits(c);
      // The pen has already moved past the space; there is just nothing to draw.
      if (isSpace(c)) continue;
      const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
      const RenderedGlyph* g = renderedGlyph(glyph, pixelSize26_6);
      if (g == nullptr) continue;
      const long left = std::lround(originX) + g->left;
      // g->top counts upwards from the baseline while bitmap rows count down, hence the
      // subtraction.
      const long top = baseline - g->top;
      for (int row = 0; row < g->rows; ++row) {
        const long y = top + row;
        // Glyphs may reach outside their advance or line box; what falls beyond the bitmap is cut
        // off.
        if (y < 0 || y >= bitmap.height) continue;
        const uint8_t* srcRow = g->coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g->width);
        for (int col = 0; col < g->width; ++col) {
          const long x = left + col;
          if (x < 0 || x >= bitmap.width) continue;
          uint8_t& dst =
              bitmap.alpha[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)];
          // Where neighboring glyphs overlap, the stronger coverage stays, so one glyph's faint
          // edge cannot erase another and sums cannot overflow.
          dst = std::max(dst, srcRow[col]);
        }
      }
    }
  }
  return bitmap;
}

}  // namespace engine
