/*
 * Compares a label's size and its draw command with what the font itself measures, so no glyph
 * widths are hard-coded. The label and the helper both use the default font, which an empty font
 * name selects. Size follows string and font size until a text area is set; from then on the area
 * decides.
 */
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include "engine/resources/FontCache.h"
#include "engine/ui/UiTestStage.h"

namespace {

using engine::Size;
using engine::TextCommand;
using engine::Vec2;
using engine::ui::Text;

class TextTest : public uitest::Stage {
 protected:
  // Asks the font directly, giving the tests an expected value that does not pass through the
  // label. A wrap of 0 means no wrapping.
  static Size measure(const std::string& s, float size, float wrap = 0) {
    const engine::TextMetrics m = engine::FontCache::getInstance().getFont().measure(s, size, wrap);
    return {m.width, m.height};
  }
};

TEST_F(TextTest, ContentSizeIsTheFontsMeasure) {
  struct Case {
    const char* text;
    float size;
  };
  const Case cases[] = {{"Score 1250", 24}, {"移动步数", 30}, {"two\nlines", 20}, {"", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text* t = Text::create(c.text, "", c.size);
    const Size expected = measure(c.text, c.size);
    EXPECT_EQ(t->getContentSize(), expected);
    // The empty string need only agree with the font's measure; its size is not required to be
    // positive.
    if (*c.text) {
      EXPECT_GT(expected.width, 0);
      EXPECT_GT(expected.height, 0);
    }
  }
}

TEST_F(TextTest, SizeFollowsTheStringAndTheFontSize) {
  Text* t = Text::create("7", "", 20);
  const Size one = t->getContentSize();
  t->setString("777");
  EXPECT_GT(t->getContentSize().width, one.width * 2);
  EXPECT_EQ(t->getContentSize(), measure("777", 20));
  t->setFontSize(40);
  EXPECT_EQ(t->getContentSize(), measure("777", 40));
  EXPECT_EQ(t->getStringLength(), 3u);
  // Length counts characters, not bytes: these two take three bytes each in UTF-8, yet the result
  // is 2, not 6.
  t->setString("红桃");
  EXPECT_EQ(t->getStringLength(), 2u);
}

TEST_F(TextTest, TextAreaFixesTheSizeAndWrapsAtItsWidth) {
  const std::string words = "the quick brown fox jumps over the lazy dog";
  Text* t = Text::create(words, "", 20);
  t->setTextAreaSize(Size(120, 0));
  // Height 0: the wrapped text's height.
  EXPECT_FLOAT_EQ(t->getContentSize().width, 120);
  EXPECT_FLOAT_EQ(t->getContentSize().height, measure(words, 20, 120).height);
  // Wrapping at 120 must really have produced extra lines, or the check above would prove little.
  EXPECT_GT(t->getContentSize().height, measure(words, 20).height);
  t->setTextAreaSize(Size(300, 50));
  EXPECT_EQ(t->getContentSize(), Size(300, 50));
  t->setString("x");  // the area stays
  EXPECT_EQ(t->getContentSize(), Size(300, 50));
  // A zero area switches back to the measured size.
  t->setTextAreaSize(Size(0, 0));
  EXPECT_EQ(t->getContentSize(), measure("x", 20));
}

TEST_F(TextTest, DrawsOneTextCommandWithItsFontColourAndPlace) {
  Text* t = Text::create("Hi", "", 22);
  t->setTextColor(engine::Color4B{255, 0, 0, 128});
  t->setOpacity(128);
  t->setTextHorizontalAlignment(engine::TextHAlign::Right);
  t->setPosition(Vec2(200, 100));
  scene()->addChild(t);
  const auto texts = commandsOf<TextCommand>(drawScene());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Hi");
  EXPECT_EQ(texts[0].fontFile, engine::FontCache::defaultFontFile());
  EXPECT_FLOAT_EQ(texts[0].fontSize, 22);
  // The node's opacity scales the text colour's alpha: 128 × 128 / 255 is about 64.
  EXPECT_EQ(texts[0].color, (engine::Color4B{255, 0, 0, 64}));
  EXPECT_EQ(texts[0].area, t->getContentSize());
  EXPECT_EQ(texts[0].hAlign, engine::TextHAlign::Right);
  EXPECT_FLOAT_EQ(texts[0].wrapWidth, 0);
  // Centre anchor: the label's bottom-left corner sits half its size off.
  const Vec2 corner = texts[0].transform.apply(Vec2(0, 0));
  EXPECT_FLOAT_EQ(corner.x, 200 - t->getContentSize().width / 2);
  EXPECT_FLOAT_EQ(corner.y, 100 - t->getContentSize().height / 2);
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
  Text* t = Text::create("", "", 20);
  scene()->addChild(t);
  EXPECT_TRUE(commandsOf<TextCommand>(drawScene()).empty());
}

}  // namespace
