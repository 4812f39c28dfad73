/*
 * Checks measuring, line breaking and drawing of text with fonts handed out by the FontCache
 * singleton. Tests reach the default font through the fixture, whose teardown destroys the cache,
 * so a font loaded in one test is loaded afresh in the next. Most expected widths come from other
 * measurements with the same font rather than from fixed pixel counts. Drawn bitmaps are judged by
 * their size and by which columns hold ink.
 */
#include "engine/resources/Font.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ResourceTestSupport.h"
#include "engine/resources/FontCache.h"

using engine::Font;
using engine::FontCache;
using engine::TextHAlign;

namespace {

class FontTest : public ::testing::Test {
 protected:
  // Two tests load the same nonexistent path and one of them expects a log line for it. A cache
  // that outlived a test would have that failure stored already and log nothing.
  void TearDown() override { FontCache::destroyInstance(); }
  // Looks the font up on each call, so no reference is kept past the teardown that destroys the
  // cache.
  Font& font() { return FontCache::getInstance().getFont(); }
};

// Columns holding any ink, for checking where a line was drawn.
std::pair<int, int> inkColumns(const engine::TextBitmap& b, int rowBegin, int rowEnd) {
  // The range starts inverted: with no ink the result is {b.width, -1}. Callers detect a blank
  // area by first > last or by a negative last.
  int first = b.width, last = -1;
  for (int y = rowBegin; y < rowEnd; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Pixels are stored row by row, one coverage byte each. A coverage of 64 or less, such as
      // the faint edge of a smoothed glyph, doesn't count as ink. The index isn't checked, so
      // rowEnd must not exceed b.height.
      if (b.alpha[static_cast<size_t>(y * b.width + x)] > 64) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST_F(FontTest, DefaultFontMeasuresLatinCjkAndSuits) {
  ASSERT_TRUE(font().isValid()) << "the default font " << FontCache::defaultFontFile() << " must be installed";
  const char* texts[] = {"Score 1200", "新游戏", "新遊戲", "0123456789", "\u2660\u2665\u2666\u2663"};
  for (const char* text : texts) {
    const auto m = font().measure(text, 24);
    EXPECT_GT(m.width, 0) << text;
    EXPECT_EQ(m.lineCount, 1) << text;
    EXPECT_FLOAT_EQ(m.height, m.lineHeight) << text;
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    // Ascent and descent are both positive distances here, so their sum is the least a line can
    // take; the small slack absorbs float rounding.
    EXPECT_GE(m.lineHeight, m.ascent + m.descent - 1e-3f);
    // Real glyphs, not the missing-glyph box: each CJK/suit glyph is drawn.
    const auto bitmap = font().rasterize(text, 24);
    EXPECT_GT(inkColumns(bitmap, 0, bitmap.height).second, 0) << text;
  }
  // A CJK character is about one em wide, wider than a Latin "i".
  EXPECT_GT(font().measure("新", 20).width, 15);
  EXPECT_LT(font().measure("i", 20).width, font().measure("新", 20).width);
}

TEST_F(FontTest, MissingGlyphsNamesWhatTheFontCannotDraw) {
  // Every script the game's languages write: none missing.
  EXPECT_EQ(font().missingGlyphs("Größe Ćma żółw İı ğş Ґґ Єє Її Ёё ひらがな カタカナ 한국어 «»—…\u00A0\n"), U"");
  // An emoji and a Thai letter, each named once, in order.
  EXPECT_EQ(font().missingGlyphs("a\U0001F600 \u0E01\U0001F600b"), U"\U0001F600\u0E01");
  restest::LogCapture log;
  // With no font loaded, both letters count as missing. The second "a" isn't repeated and the
  // space isn't reported, so "ab a" gives "ab".
  EXPECT_EQ(FontCache::getInstance().getFont("/nonexistent/font.ttf").missingGlyphs("ab a"), U"ab");
}

TEST_F(FontTest, MeasureIsAdditiveAndScalesLinearly) {
  const auto ab = font().measure("ab", 30).width;
  // Holds only if no spacing adjustment is applied between this pair of letters.
  EXPECT_NEAR(ab, font().measure("a", 30).width + font().measure("b", 30).width, 1e-3);
  for (const char* text : {"Hello, world", "时间 12:34"}) {
    const auto at10 = font().measure(text, 10);
    const auto at25 = font().measure(text, 25);
    // 25 / 10 is 2.5. Widths rounded to whole pixels would fail here: 10.4 rounded to 10 scales to
    // 25, while the true width is 26.
    EXPECT_NEAR(at25.width, at10.width * 2.5f, 1e-3) << text;
    EXPECT_NEAR(at25.height, at10.height * 2.5f, 1e-3) << text;
  }
  EXPECT_EQ(font().measure("same", 18).width, font().measure("same", 18).width);
}

TEST_F(FontTest, NewlinesMakeLines) {
  struct Case {
    const char* text;
    int lines;
  };
  // The count is the number of newlines plus one, so a trailing newline opens an empty last line:
  // "a\n" has 2 and "\n\n" has 3. Empty text is the exception with 0, and "\r\n" is one break.
  const Case cases[] = {{"", 0}, {"a", 1}, {"a\nb", 2}, {"a\n", 2}, {"\n\n", 3}, {"a\r\nb", 2}};
  for (const auto& c : cases) {
    const auto m = font().measure(c.text, 20);
    EXPECT_EQ(m.lineCount, c.lines) << c.text;
    // Empty lines are as tall as filled ones, so "\n\n" is three line heights high and "" has no
    // height.
    EXPECT_NEAR(m.height, m.lineHeight * static_cast<float>(c.lines), 1e-3);
  }
  const auto m = font().measure("wide line\nw", 20);
  ASSERT_EQ(m.lineWidths.size(), 2u);
  EXPECT_FLOAT_EQ(m.width, m.lineWidths[0]);
  EXPECT_LT(m.lineWidths[1], m.lineWidths[0]);
  EXPECT_EQ(font().measure("a\r\nb", 20).lineWidths[0], font().measure("a", 20).width) << "\\r takes no room";
}

TEST_F(FontTest, WrapsLatinAtSpacesAndCjkAnywhere) {
  const float size = 20;
  const std::string latin = "the quick brown fox jumps over the lazy dog";
  const float full = font().measure(latin, size).width;
  // Two lines could hold at most two thirds of the text plus the space dropped between them, so a
  // correct layout needs three or more.
  const float wrap = full / 3;
  const auto lines = font().layoutLines(latin, size, wrap);
  // Takes the same text, size and wrap as the layout call, because lineWidths[i] is matched with
  // lines[i] below.
  const auto m = font().measure(latin, size, wrap);
  EXPECT_GE(m.lineCount, 3);
  EXPECT_EQ(static_cast<size_t>(m.lineCount), lines.size());
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(m.lineWidths[i], static_cast<double>(wrap) + 1e-3) << lines[i];
    EXPECT_FALSE(lines[i].empty());
    EXPECT_NE(lines[i].front(), ' ') << "break spaces are dropped";
    EXPECT_NE(lines[i].back(), ' ');
    // Puts back the single space dropped at each break; a word cut in two would gain a space and
    // no longer match.
    joined += (i ? " " : "") + lines[i];
  }
  EXPECT_EQ(joined, latin) << "words are never split when spaces allow a break";

  // Runs of spaces at a break vanish entirely instead of starting the next line.
  const std::string spaced = "alpha   beta   gamma   delta";
  // "beta" doesn't fit in the width of "alpha   be", so the break falls after three spaces, and
  // the whole run has to go, not just one.
  for (const auto& line : font().layoutLines(spaced, size, font().measure("alpha   be", size).width)) {
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.front(), ' ') << '"' << line << '"';
    EXPECT_NE(line.back(), ' ') << '"' << line << '"';
  }

  const std::string cjk = "欢迎来到空当接龙游戏祝你好运";
  const float cjkFull = font().measure(cjk, size).width;
  const auto cjkLines = font().layoutLines(cjk, size, cjkFull / 2.5f);
  EXPECT_GE(cjkLines.size(), 3u);
  std::string cjkJoined;
  // Joined without a separator, since a break between CJK characters drops nothing.
  for (const auto& l : cjkLines) cjkJoined += l;
  EXPECT_EQ(cjkJoined, cjk);

  // Korean breaks between its words, as Latin does, not inside them.
  const std::string korean = "모든 통계를 초기화할까요? 열린 스타일은 그대로 남습니다.";
  const auto koreanLines = font().layoutLines(korean, size, font().measure(korean, size).width / 2.5f);
  EXPECT_GE(koreanLines.size(), 3u);
  std::string koreanJoined;
  for (const auto& l : koreanLines) koreanJoined += (koreanJoined.empty() ? "" : " ") + l;
  EXPECT_EQ(koreanJoined, korean);

  // Mixed text may break where CJK meets Latin, but never before a closing mark.
  const float twoChars = font().measure("新游", size).width;
  // The extra unit keeps float rounding from pushing the second character onto the next line.
  const auto mixed = font().layoutLines("新游Game", size, twoChars + 1);
  ASSERT_GE(mixed.size(), 2u);
  EXPECT_EQ(mixed[0], "新游");
  const auto punct = font().layoutLines("你好。再见", size, twoChars + 1);
  ASSERT_GE(punct.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test. Only two
  // characters fit per line, so breaking by width alone would put the full stop first on the
  // second line.
  EXPECT_NE(punct[1].rfind("。", 0), 0u) << "a line must not start with a full stop: " << punct[1];

  // A single word wider than the line is cut rather than overflowing.
  const auto cut = font().measure("Supercalifragilistic", size, font().measure("Super", size).width);
  EXPECT_GT(cut.lineCount, 1);
  for (float w : cut.lineWidths) EXPECT_LE(w, static_cast<double>(font().measure("Super", size).width) + 1e-3);

  // A wide wrap changes nothing.
  EXPECT_EQ(font().measure(latin, size, full * 2).lineCount, 1);
}

TEST_F(FontTest, RasterSizeAgreesWithMeasure) {
  struct Case {
    const char* text;
    float wrap;
  };
  const Case cases[] = {{"Best: 97", 0}, {"新游戏 New game", 0}, {"two\nlines", 0}, {"wrap this text please", 70}};
  for (const auto& c : cases) {
    const auto m = font().measure(c.text, 22, c.wrap);
    for (float scale : {1.0f, 2.0f, 1.5f}) {
      const auto b = font().rasterize(c.text, 22, scale, c.wrap);
      // The scaled size is rounded up so that a partly covered last column or row still fits.
      // Taking off 1e-3 first stops float noise from adding a pixel: 50.0002 stays 50 instead of
      // becoming 51.
      EXPECT_EQ(b.width, static_cast<int>(std::ceil(m.width * scale - 1e-3f))) << c.text << " @" << scale;
      EXPECT_EQ(b.height, static_cast<int>(std::ceil(m.height * scale - 1e-3f))) << c.text << " @" << scale;
      // Rounding up adds less than one bitmap pixel, which is 1 / scale in measured units.
      EXPECT_NEAR(static_cast<float>(b.width) / scale, m.width, 1.0f / scale);
      ASSERT_EQ(b.alpha.size(), static_cast<size_t>(b.width * b.height));
    }
  }
}

TEST_F(FontTest, AlignsLinesWithinTheBlock) {
  const char* text = "i\nWWWWWWWW";
  const float scale = 2;
  const auto m = font().measure(text, 20);
  // Measured heights are unscaled, so this multiplies by the scale to find the bitmap row where
  // the second line begins.
  const int firstLineEnd = static_cast<int>(m.lineHeight * scale);
  struct Case {
    TextHAlign align;
    float expectedCentre;  // of line 1's ink, as a fraction of the block
  };
  for (const Case c : {Case{TextHAlign::Left, 0.0f}, Case{TextHAlign::Center, 0.5f}, Case{TextHAlign::Right, 1.0f}}) {
    const auto b = font().rasterize(text, 20, scale, 0, c.align);
    const auto [first, last] = inkColumns(b, 0, firstLineEnd);
    // Without ink the range is inverted and the centre computed from it would mean nothing.
    ASSERT_LE(first, last);
    // For left alignment, ink in columns 4 to 7 of a bitmap 300 wide gives 5.5 / 300, about 0.02.
    // The tolerance of 0.08 leaves room for the half width of the "i" and its side gaps.
    const float centre = static_cast<float>(first + last) / 2 / static_cast<float>(b.width);
    EXPECT_NEAR(centre, c.expectedCentre, 0.08f) << static_cast<int>(c.align);
    const auto [first2, last2] = inkColumns(b, firstLineEnd, b.height);
    EXPECT_LT(first2, b.width / 8) << "the widest line fills the block";
    EXPECT_GT(last2, b.width * 7 / 8);
  }
}

TEST_F(FontTest, ToRgbaAppliesColourAndCoverage) {
  engine::TextBitmap b;
  b.width = 3;
  b.height = 1;
  b.alpha = {0, 128, 255};
  // Coverage scales only the colour's own alpha: 128 * 200 / 255 is about 100. Red, green and blue
  // aren't multiplied by it and stay 10, 20, 30 even where coverage is 0.
  const auto rgba = b.toRgba({10, 20, 30, 200});
  const std::vector<uint8_t> expected{10, 20, 30, 0, 10, 20, 30, 100, 10, 20, 30, 200};
  EXPECT_EQ(rgba, expected);
}

TEST_F(FontTest, MalformedUtf8StillMeasures) {
  const std::string bad = std::string("ok") + '\xC3' + '\xFF' + "\xE6\x96";  // bad continuation, cut sequence
  const auto m = font().measure(bad, 20);
  EXPECT_EQ(m.lineCount, 1);
  // The broken bytes must take up room rather than be skipped, so the text is wider than "ok"
  // alone.
  EXPECT_GT(m.width, font().measure("ok", 20).width);
}

TEST_F(FontTest, MissingFontLogsOnceAndMeasuresZero) {
  // Has to exist before the first getFont call, which is where the failure is logged.
  restest::LogCapture log;
  Font& missing = FontCache::getInstance().getFont("/nonexistent/font.ttf");
  Font& again = FontCache::getInstance().getFont("/nonexistent/font.ttf");
  // A failed load is cached like a good one: the second request returns the same object and
  // doesn't try again, which keeps the log count at 1.
  EXPECT_EQ(&missing, &again);
  EXPECT_FALSE(missing.isValid());
  EXPECT_EQ(log.count(), 1u) << log.all();
  EXPECT_TRUE(log.contains("/nonexistent/font.ttf"));
  const auto m = missing.measure("hello", 20, 100);
  EXPECT_EQ(m.width, 0);
  EXPECT_EQ(m.height, 0);
  // A font that failed to load reports no lines even for text that isn't empty.
  EXPECT_EQ(m.lineCount, 0);
  const auto b = missing.rasterize("hello", 20, 2);
  EXPECT_EQ(b.width, 0);
  EXPECT_TRUE(b.alpha.empty());
  EXPECT_TRUE(missing.layoutLines("hello", 20).empty());
}

TEST_F(FontTest, EmptyNameIsTheDefaultFont) {
  // Comparing addresses shows that both names lead to one cached font, not to two equal ones.
  EXPECT_EQ(&FontCache::getInstance().getFont(""), &FontCache::getInstance().getFont(FontCache::defaultFontFile()));
}

}  // namespace
