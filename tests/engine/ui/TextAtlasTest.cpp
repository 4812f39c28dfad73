/*
 * Draws strings through a character atlas and compares the resulting quads with rectangles worked
 * out by hand. The tests register a solid in-memory texture before creating an atlas on its key,
 * since the cell grid is derived from the texture's size. Texture rectangles count rows from the
 * top, while quad corners are in scene space with y upwards.
 */
#include "engine/ui/TextAtlas.h"

#include <gtest/gtest.h>

#include "engine/ui/UiTestStage.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::TextAtlas;

class TextAtlasTest : public uitest::Stage {};

TEST_F(TextAtlasTest, EachCharacterIsItsCellOfTheStrip) {
  // Digits 0-9 in one row of 12×16 cells.
  makeTexture("digits.png", 120, 16);
  // A cell's index is the character's distance from the start character: '3' is index 3, so x = 3
  // × 12 = 36, and '5' starts at 60.
  TextAtlas* atlas = TextAtlas::create("305", "digits.png", 12, 16, "0");
  atlas->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(atlas);
  EXPECT_EQ(atlas->getContentSize(), Size(36, 16));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(quads[0].texRect, Rect(36, 0, 12, 16));
  EXPECT_EQ(quads[1].texRect, Rect(0, 0, 12, 16));
  EXPECT_EQ(quads[2].texRect, Rect(60, 0, 12, 16));
  EXPECT_EQ(quads[2].corners[0], Vec2(24, 0));
  EXPECT_EQ(quads[2].corners[3], Vec2(36, 16));
}

TEST_F(TextAtlasTest, GridWrapsToRowsAndUnknownCharactersLeaveAGap) {
  // Two rows of five cells: '5' is the first cell of the second row.
  makeTexture("grid.png", 50, 20);
  // '/' comes just before '0', so it has no cell. It still takes one advance, which leaves two
  // quads and puts '1' at x = 20.
  TextAtlas* atlas = TextAtlas::create("5/1", "grid.png", 10, 10, "0");
  atlas->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(atlas);
  EXPECT_EQ(atlas->getContentSize(), Size(30, 10));
  const auto quads = commandsOf<QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].texRect, Rect(0, 10, 10, 10));
  EXPECT_EQ(quads[1].texRect, Rect(10, 0, 10, 10));
  EXPECT_EQ(quads[1].corners[0], Vec2(20, 0));
}

TEST_F(TextAtlasTest, SetStringResizesAndMissingMapLogsOnce) {
  makeTexture("digits.png", 120, 16);
  TextAtlas* atlas = TextAtlas::create("1", "digits.png", 12, 16, "0");
  atlas->setString("1234");
  EXPECT_EQ(atlas->getContentSize(), Size(48, 16));
  EXPECT_EQ(atlas->getString(), "1234");
  // Drops earlier lines so that the count covers only the failed create.
  log().clear();
  TextAtlas* broken = TextAtlas::create("12", "nowhere.png", 12, 16, "0");
  EXPECT_EQ(log().lines().size(), 1u);
  scene()->addChild(broken);
  EXPECT_TRUE(commandsOf<QuadCommand>(drawScene()).empty());
}

}  // namespace
