// The damage between two frames is a pure function of their draw lists: set
// against each other here without a GL context, with pictures that are
// plain rectangles. (DamageRenderTest draws the same lists through GL and
// compares the pixels with whole redraws.)
#include "engine/backend/sdl/FrameDamage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Color4B;
using engine::DrawItem;
using engine::DrawList;
using engine::PixelRect;
using engine::Vec2;

// Every picture draws, opaque where its colour is; a label's raster covers
// its area exactly.
class PlainPictures final : public engine::DrawItemSource {
 public:
  // The interior flag is ignored, and every box gets the same texture number. Two boxes can
  // therefore differ only by their own command, such as corners or colour, never by their picture.
  void describeQuad(const engine::QuadCommand& q, bool /*wantInterior*/, DrawItem& item) override {
    item.texture = 1;
    item.opaque = q.color.a == 255;
  }
  bool describeText(const engine::TextCommand& t, DrawItem& item) override {
    // Empty text returns before the item is touched, so no texture or corners are written for it.
    if (t.text.empty()) return false;
    item.texture = 2;
    // Corners go row by row, in the same order box() uses, not round the edge. The clock at (120,
    // 150) sized 60 x 20 gives (120,150), (180,150), (120,170), (180,170).
    item.textCorners[0] = t.transform.apply({0, 0});
    item.textCorners[1] = t.transform.apply({t.area.width, 0});
    item.textCorners[2] = t.transform.apply({0, t.area.height});
    item.textCorners[3] = t.transform.apply({t.area.width, t.area.height});
    return true;
  }
};

// The default colour has alpha 255, so PlainPictures reports such a box as opaque; pass a lower
// alpha for one that isn't.
engine::QuadCommand box(float x, float y, float w, float h, Color4B color = Color4B(200, 0, 0, 255)) {
  engine::QuadCommand q;
  q.corners[0] = {x, y};
  q.corners[1] = {x + w, y};
  q.corners[2] = {x, y + h};
  q.corners[3] = {x + w, y + h};
  q.color = color;
  return q;
}

// No font file is set because PlainPictures takes the label's bounds from its area and transform
// alone. A new text of the same length or any other leaves those bounds unchanged.
engine::TextCommand label(const std::string& text, float x, float y, float w, float h) {
  engine::TextCommand t;
  t.text = text;
  t.fontSize = 14;
  t.area = {w, h};
  t.transform = engine::AffineTransform::translation(x, y);
  return t;
}

// A stencil clip around `content`, its shape a box.
std::vector<engine::DrawCommand> clipped(engine::QuadCommand shape, bool inverted,
                                         std::vector<engine::DrawCommand> content) {
  // The order is fixed: begin, one shape, content marker, content, end. With two content boxes the
  // content sits at indices 3 and 4 and the end at 5, which the clip test below counts on.
  std::vector<engine::DrawCommand> out{engine::StencilBegin{0.5f, inverted}, shape, engine::StencilContent{}};
  out.insert(out.end(), content.begin(), content.end());
  out.push_back(engine::StencilEnd{});
  return out;
}

std::vector<engine::DrawCommand> scissored(engine::Rect rect, std::vector<engine::DrawCommand> content) {
  std::vector<engine::DrawCommand> out{engine::ScissorBegin{rect}};
  out.insert(out.end(), content.begin(), content.end());
  out.push_back(engine::ScissorEnd{});
  return out;
}

// Parts are joined in the order given, and later commands draw on top, so reordering a part's
// entries is how a case expresses lifting a card.
DrawList listOf(std::vector<std::vector<engine::DrawCommand>> parts) {
  DrawList list;
  for (const auto& part : parts) list.commands.insert(list.commands.end(), part.begin(), part.end());
  return list;
}

// One design unit a pixel, on a 200 x 200 frame.
std::vector<PixelRect> damage(const DrawList& before, const DrawList& after) {
  // A scale of 1 on both axes lets the expected rectangles be written in the same numbers as the
  // boxes.
  const engine::DamageFrame frame{1, 1, 200, 200};
  PlainPictures pictures;
  std::vector<DrawItem> beforeItems, afterItems;
  // Both lists must be described with the same frame and pictures, since collectDamage reads each
  // list side by side with its own items.
  engine::describeDrawList(before, frame, pictures, beforeItems);
  engine::describeDrawList(after, frame, pictures, afterItems);
  return engine::collectDamage(before, beforeItems, after, afterItems, frame);
}

// Used only in failure messages: one card prints as "(20,20 40x56)", and no damage prints as
// nothing.
std::string str(const std::vector<PixelRect>& rects) {
  std::string s;
  for (const PixelRect& r : rects) {
    s += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) +
         ")";
  }
  return s;
}

TEST(FrameDamageTest, DamageIsTheBoundsOfWhatMovedChangedAppearedOrVanished) {
  const auto card = box(20, 20, 40, 56);
  const auto other = box(100, 20, 40, 56, Color4B(0, 0, 200, 255));
  const auto clock = label("Time 00:01", 120, 150, 60, 20);
  const struct {
    const char* name;
    DrawList before, after;
    std::vector<PixelRect> expected;
  } cases[] = {
      {"nothing changed", listOf({{card, clock}}), listOf({{card, clock}}), {}},
      {"a clock tick repaints its label",
       listOf({{card, clock}}),
       listOf({{card, label("Time 00:02", 120, 150, 60, 20)}}),
       {{120, 150, 60, 20}}},
      {"a card dragged away: its old and its new place",
       listOf({{card, clock}}),
       listOf({{box(120, 60, 40, 56), clock}}),
       {{20, 20, 40, 56}, {120, 60, 40, 56}}},
      {"lifted on top without moving: its own bounds only",
       listOf({{card, other, clock}}),
       listOf({{other, clock, card}}),
       {{20, 20, 40, 56}}},
      {"a card that appears", listOf({{clock}}), listOf({{card, clock}}), {{20, 20, 40, 56}}},
      {"a card that goes", listOf({{card, clock}}), listOf({{clock}}), {{20, 20, 40, 56}}},
      {"recoloured", listOf({{card}}), listOf({{box(20, 20, 40, 56, Color4B(0, 200, 0, 255))}}), {{20, 20, 40, 56}}},
      {"only what lies on the frame",
       listOf({{box(180, 180, 40, 40)}}),
       listOf({{box(181, 180, 40, 40)}}),
       {{180, 180, 20, 20}}},
      {"two neighbours are one rectangle",
       listOf({{box(10, 10, 20, 20), box(31, 10, 20, 20)}}),
       listOf({{box(10, 10, 20, 20, Color4B(1, 2, 3, 255)), box(31, 10, 20, 20, Color4B(1, 2, 3, 255))}}),
       {{10, 10, 41, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vectors are compared element by element, so the order of the expected rectangles counts
    // too. For the two neighbours, x runs from 10 to 31 + 20 = 51, hence one rectangle 41 wide:
    // 820 pixels against 800 for the pair.
    const std::vector<PixelRect> got = damage(c.before, c.after);
    EXPECT_EQ(got, c.expected) << str(got);
  }
}

TEST(FrameDamageTest, ClipsBoundTheDamageOfWhatTheyHold) {
  // The shape spans x 40 to 130 and y 40 to 110, so the boxes at x 170 lie wholly outside it. In
  // the inverted case the old box (170 to 190, 130 to 150) and the new one (175 to 195, 125 to
  // 145) join into 25 x 25 at (170, 125).
  const auto shape = box(40, 40, 90, 70);
  const struct {
    const char* name;
    DrawList before, after;
    std::vector<PixelRect> expected;
  } cases[] = {
      {"content moved inside the shape",
       listOf({clipped(shape, false, {box(50, 50, 30, 30)})}),
       listOf({clipped(shape, false, {box(60, 50, 30, 30)})}),
       {{50, 50, 40, 30}}},
      // What the clip holds shows only where its shape raised the stencil.
      {"content beyond the shape is no damage",
       listOf({clipped(shape, false, {box(170, 130, 20, 20)})}),
       listOf({clipped(shape, false, {box(175, 125, 20, 20)})}),
       {}},
      // An inverted clip shows everywhere but its shape.
      {"beyond an inverted clip's shape it is",
       listOf({clipped(shape, true, {box(170, 130, 20, 20)})}),
       listOf({clipped(shape, true, {box(175, 125, 20, 20)})}),
       {{170, 125, 25, 25}}},
      // A new shape changes where the unchanged content shows.
      {"a moved shape repaints its content",
       listOf({clipped(shape, false, {box(50, 50, 30, 30)})}),
       listOf({clipped(box(41, 40, 90, 70), false, {box(50, 50, 30, 30)})}),
       {{50, 50, 30, 30}}},
      {"a scissor cuts what moves beneath it",
       listOf({scissored({0, 0, 100, 100}, {box(90, 10, 40, 20)})}),
       listOf({scissored({0, 0, 100, 100}, {box(80, 10, 40, 20)})}),
       {{80, 10, 20, 20}}},
      {"a scissor moved repaints what it shows",
       listOf({scissored({0, 0, 100, 100}, {box(50, 10, 40, 20)})}),
       listOf({scissored({0, 0, 110, 100}, {box(50, 10, 40, 20)})}),
       {{50, 10, 40, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A changed clip damages its content even where the visible pixels stay the same: the box at x
    // 50 to 90 fits inside both the 100 and the 110 wide scissor, yet its whole area is expected.
    const std::vector<PixelRect> got = damage(c.before, c.after);
    EXPECT_EQ(got, c.expected) << str(got);
  }
}

TEST(FrameDamageTest, AClipKnowsWhereItsContentDrawsAndWhatItsShapeRaises) {
  const DrawList list = listOf(
      {clipped(box(40, 40, 90, 70), false, {box(50, 50, 30, 30), box(60, 90, 10, 40)}), {box(150, 150, 10, 10)}});
  const engine::DamageFrame frame{1, 1, 200, 200};
  PlainPictures pictures;
  std::vector<DrawItem> items;
  engine::describeDrawList(list, frame, pictures, items);
  // There is one item per command, markers included, so command indices serve as item indices. The
  // assertion stops the test before the fixed indices below could run past the end.
  ASSERT_EQ(items.size(), list.commands.size());
  const DrawItem& begin = items[0];
  // This is the index of the StencilEnd itself, not the one after it.
  EXPECT_EQ(begin.clipEnd, 5u);
  // The content, within the shape (the second box's top is cut at 110).
  EXPECT_EQ((std::vector<float>{begin.cx0, begin.cy0, begin.cx1, begin.cy1}), (std::vector<float>{50, 50, 80, 110}));
  // Bounds are kept as edges rather than sizes: 40 + 90 = 130 and 40 + 70 = 110.
  EXPECT_EQ((std::vector<float>{begin.sx0, begin.sy0, begin.sx1, begin.sy1}), (std::vector<float>{40, 40, 130, 110}));
  EXPECT_EQ(items[1].kind, DrawItem::Shape);
  EXPECT_EQ(items[3].kind, DrawItem::Colour);
  EXPECT_FALSE(items[3].cover) << "nothing inside a clip covers what lies below it";
  // The box after the clip is opaque and outside it, so it counts as a cover although it is only
  // 10 x 10; a cover need not fill the frame.
  EXPECT_TRUE(items[6].cover);
}

TEST(FrameDamageTest, RectanglesMergeWhileTheUnionCostsLittleMore) {
  // Joining these would repaint 160 x 160 = 25600 pixels to save one of two 100 pixel rectangles,
  // so they stay apart.
  std::vector<PixelRect> apart{{0, 0, 10, 10}, {150, 150, 10, 10}};
  engine::mergeRegions(apart);
  EXPECT_EQ(apart.size(), 2u);

  // The gap is two columns, so the union is 220 pixels against 200 apart, cheap enough to join.
  std::vector<PixelRect> near{{0, 0, 10, 10}, {12, 0, 10, 10}};
  engine::mergeRegions(near);
  EXPECT_EQ(near, (std::vector<PixelRect>{{0, 0, 22, 10}}));

  // Past a dozen, one pass over their bounding box is cheaper.
  std::vector<PixelRect> many;
  // The squares lie on a diagonal, 150 apart, so joining even two would cost 152 x 152 pixels for
  // 8. Only their number, 13, can bring them together here. The last one starts at 1800 and ends
  // at 1802, which gives the expected box.
  for (int i = 0; i < 13; ++i) many.push_back({i * 150, i * 150, 2, 2});
  engine::mergeRegions(many);
  EXPECT_EQ(many, (std::vector<PixelRect>{{0, 0, 1802, 1802}}));
}

}  // namespace
