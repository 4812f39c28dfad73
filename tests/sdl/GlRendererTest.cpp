/*
 * Draws small command lists offscreen and checks the result through colours read back, the
 * renderer's counters, or both. A test fills a DrawList with quads, text and clip markers, hands
 * it to draw(), and samples the returned Frame. The renderer carries state from one draw to the
 * next: it keeps the last frame, skips a list that has not changed, and holds GPU copies of
 * textures. Its statistics describe the latest draw, so they are read before the next one. Design
 * coordinates and Frame::at count y upwards, while picture rows and texture rectangles count
 * downwards.
 */
#include "engine/backend/sdl/GlRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "OffscreenFrame.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/TextureCache.h"

using engine::AffineTransform;
using engine::BlendMode;
using engine::Color4B;
using engine::DrawList;
using engine::Rect;
using engine::ScissorBegin;
using engine::ScissorEnd;
using engine::StencilBegin;
using engine::StencilContent;
using engine::StencilEnd;
using engine::Texture2D;
using engine::Vec2;
using sdltest::Frame;
using sdltest::quad;
using sdltest::transformedQuad;

namespace {

constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kYellow{255, 255, 0, 255};

// Pixels that no command covers keep this clear colour, which is what lets a test tell "clipped or
// missed" from "drawn". It also makes a cheap frame of its own: a list without commands still
// differs from the previous one when its clear colour does.
DrawList listOn(Color4B clear) {
  DrawList l;
  l.clearColor = clear;
  return l;
}

// GoogleTest builds a new fixture object for each TEST_F. The base class supplies draw(),
// renderer(), solidTexture() and keep(); textures go through keep() because draw commands refer to
// them by plain pointer, so something else has to hold them while a list is in use.
class GlRendererTest : public sdltest::OffscreenTest {
 protected:
  // 64 × 64 with one colour per quadrant as the picture shows it: red top
  // left, green top right, blue bottom left, yellow bottom right.
  Texture2D* quadrants() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Color4B c = y < 32 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kYellow);
        // Rows are stored top first with four bytes a pixel, so x = 32, y = 1 starts at byte (64 +
        // 32) * 4 = 384 and is green.
        uint8_t* p = &px[static_cast<size_t>(y * 64 + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
      }
    }
    return keep(Texture2D::create(64, 64, std::move(px)));
  }
};

// The matrix takes content coordinates, with the origin at the bottom left of a 60 × 40 quad, to
// design coordinates. The name goes into SCOPED_TRACE, so a failed colour check says which
// transform it belongs to.
struct TransformCase {
  const char* name;
  AffineTransform m;
};

// Products apply from right to left: the rotated cases first move the content's centre to the
// origin, then scale, turn and move it to (100, 100). Reversing the factors would swing the quad
// about a corner. In the mirrored case x becomes 150 - x and y gains 40, so the red sample (15,
// 30) is looked for at (135, 70).
TEST_F(GlRendererTest, TransformedQuadLandsWhereTheTransformSays) {
  Texture2D* tex = quadrants();
  // Content is 60 × 40; each transform keeps it on the 200 × 200 frame.
  const TransformCase cases[] = {
      {"translated", AffineTransform::translation(30, 50)},
      {"rotated 90 and stretched", AffineTransform::translation(100, 100) * AffineTransform::rotation(90) *
                                       AffineTransform::scaling(2, 1) * AffineTransform::translation(-30, -20)},
      {"rotated 30 and scaled", AffineTransform::translation(100, 100) * AffineTransform::rotation(30) *
                                    AffineTransform::scaling(1.5f, 1.5f) * AffineTransform::translation(-30, -20)},
      {"rotated -135", AffineTransform::translation(100, 100) * AffineTransform::rotation(-135) *
                           AffineTransform::translation(-30, -20)},
      {"mirrored", AffineTransform::translation(150, 40) * AffineTransform::scaling(-1, 1)},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = listOn(kBlack);
    list.commands.push_back(transformedQuad(c.m, 60, 40, kWhite, tex));
    const Frame f = draw(list);
    // Each quadrant of the picture shows around its own centre, wherever the
    // transform took it (content y is up, picture rows go down).
    EXPECT_COLOR(f, c.m.apply({15, 30}), kRed);
    EXPECT_COLOR(f, c.m.apply({45, 30}), kGreen);
    EXPECT_COLOR(f, c.m.apply({15, 10}), kBlue);
    EXPECT_COLOR(f, c.m.apply({45, 10}), kYellow);
    // Just outside every edge is background.
    for (Vec2 out : {Vec2(-6, 20), Vec2(66, 20), Vec2(30, -6), Vec2(30, 46)}) {
      EXPECT_COLOR(f, c.m.apply(out), kBlack);
    }
  }
}

// The quad spans x 25 to 50 and y 0 to 25 in design units, hence pixels 50 to 100 by 0 to 100. The
// samples sit 5 pixels or more to either side of those edges, so swapped or uniform scale factors
// fail while edge rounding does not matter.
TEST_F(GlRendererTest, DesignAreaStretchesOverTheFrame) {
  // A 100 × 50 design area on the 200 × 200 frame: x doubles, y quadruples.
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({25, 0, 25, 25}, kGreen));
  const Frame f = draw(list, {100, 50});
  EXPECT_COLOR(f, Vec2(60, 5), kGreen);
  EXPECT_COLOR(f, Vec2(95, 95), kGreen);
  EXPECT_COLOR(f, Vec2(45, 50), kBlack);
  EXPECT_COLOR(f, Vec2(105, 50), kBlack);
  EXPECT_COLOR(f, Vec2(60, 105), kBlack);
}

// The rectangle counts pixels from the picture's top left, so {0, 32, 32, 32} is the lower left
// quadrant, blue. Reading it from the bottom would return red there.
TEST_F(GlRendererTest, TexRectPicksAFrameOfTheSheet) {
  Texture2D* tex = quadrants();
  struct Case {
    Rect texRect;
    Color4B expected;
  } cases[] = {
      {{0, 0, 32, 32}, kRed}, {{32, 0, 32, 32}, kGreen}, {{0, 32, 32, 32}, kBlue}, {{32, 32, 32, 32}, kYellow}};
  for (const Case& c : cases) {
    DrawList list = listOn(kBlack);
    list.commands.push_back(quad({20, 20, 160, 160}, kWhite, tex, c.texRect));
    const Frame f = draw(list);
    // The quad shows 32 texels over 160 pixels, 5 pixels a texel. The outer samples are 20 pixels,
    // or 4 texels, inside the quad, far enough from the cut that filtering cannot bring in a
    // neighbouring quadrant.
    for (Vec2 p : {Vec2(40, 40), Vec2(100, 100), Vec2(160, 160)}) EXPECT_COLOR(f, p, c.expected);
  }
}

// One quad over a cleared frame. The texel is multiplied by the tint channel by channel, alpha
// included, and the product is then blended over the clear colour. Clear colours are opaque, and
// so are the expected results.
struct BlendCase {
  const char* name;
  Color4B clear;
  Color4B texel;  // straight alpha
  Color4B tint;   // alpha is the node's opacity
  BlendMode blend;
  Color4B expected;
};

// Worked values: texel alpha 128 times opacity 128 gives about 0.25, so white keeps 0.75 of its
// red and green, 191, while blue stays 255. A tint of 128 turns a texel red of 200 into 100.
// Additive leaves the background whole and adds the source weighted by its alpha: 100 * 128 / 255
// = 50 green on top of an untouched 100 red.
TEST_F(GlRendererTest, OpacityTintAndBlendModesMixAsExpected) {
  const BlendCase cases[] = {
      {"opaque tint", kBlack, kWhite, {0, 255, 0, 255}, BlendMode::Normal, kGreen},
      {"half opacity", kBlack, kWhite, {255, 0, 0, 128}, BlendMode::Normal, {128, 0, 0, 255}},
      {"texel alpha times opacity",
       kWhite,
       {0, 0, 255, 128},
       {255, 255, 255, 128},
       BlendMode::Normal,
       {191, 191, 255, 255}},
      {"transparent node", kBlue, kWhite, {255, 0, 0, 0}, BlendMode::Normal, kBlue},
      {"tint multiplies texel",
       kBlack,
       {200, 100, 50, 255},
       {128, 255, 255, 255},
       BlendMode::Normal,
       {100, 100, 50, 255}},
      {"additive", {100, 0, 0, 255}, kWhite, {0, 100, 0, 255}, BlendMode::Additive, {100, 100, 0, 255}},
      {"additive half", {100, 0, 0, 255}, kWhite, {0, 100, 0, 128}, BlendMode::Additive, {100, 50, 0, 255}},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Texture2D* tex = solidTexture(4, 4, c.texel);
    DrawList list = listOn(c.clear);
    engine::QuadCommand q = quad({50, 50, 100, 100}, c.tint, tex);
    q.blend = c.blend;
    list.commands.push_back(q);
    const Frame f = draw(list);
    EXPECT_COLOR(f, Vec2(100, 100), c.expected);
    // Outside the quad the clear colour must survive whatever blend mode the quad used.
    EXPECT_COLOR(f, Vec2(20, 20), c.clear);
  }
}

// List order is the only depth there is. In the overlap, 80 to 120 on both axes, blue at alpha 128
// leaves 127 of the red and adds 128 blue; drawn the other way round, the overlap would be plain
// red.
TEST_F(GlRendererTest, LaterQuadsDrawOverEarlierOnes) {
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({0, 0, 120, 120}, kRed));
  list.commands.push_back(quad({80, 80, 120, 120}, {0, 0, 255, 128}));
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(40, 40), kRed);
  EXPECT_COLOR(f, Vec2(100, 100), Color4B(127, 0, 128, 255));
  EXPECT_COLOR(f, Vec2(160, 160), Color4B(0, 0, 128, 255));
}

// Of a pile of cards (opaque, with soft rounded corners), each is drawn
// only where the cards dealt over it leave it showing; the frame is the one
// drawing every card whole gives (texture coordinates of the cut strips may
// round a last bit differently).
TEST_F(GlRendererTest, WhatLaterOpaquePicturesHideIsLeftOutWithoutChangingTheFrame) {
  constexpr int kW = 40, kH = 56, kRadius = 6;
  // A fixed seed gives the same generator sequence on each run. The standard does not pin down how
  // the distributions turn it into floats, so the exact pile can differ between standard
  // libraries.
  std::mt19937 rng(11);
  std::vector<uint8_t> texels(static_cast<size_t>(kW * kH) * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Distance from the rectangle the corners round off (0 inside it).
      const float cx = static_cast<float>(std::clamp(x, kRadius, kW - 1 - kRadius)) + 0.5f;
      const float cy = static_cast<float>(std::clamp(y, kRadius, kH - 1 - kRadius)) + 0.5f;
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      uint8_t* p = &texels[static_cast<size_t>(y * kW + x) * 4];
      p[0] = static_cast<uint8_t>(rng() & 255);
      p[1] = static_cast<uint8_t>(rng() & 255);
      p[2] = static_cast<uint8_t>(rng() & 255);
      // Opaque up to 5 texels from the inner rectangle, half transparent up to 6, clear beyond.
      // Texel (0, 0) is about 8.5 away and clear, (2, 2) is about 5.7 away and gets 128. The
      // straight sides have a soft rim too: at x = 0 the distance is exactly 6. So a card can hide
      // what lies under its interior, but not what lies under its rim or corners.
      p[3] = d <= kRadius - 1 ? 255 : d <= kRadius ? 128 : 0;
    }
  }
  Texture2D* card = keep(Texture2D::create(kW, kH, std::move(texels)));
  Texture2D* pip = solidTexture(8, 8, {250, 240, 20, 255});
  std::uniform_real_distribution<float> pos(-20, 180), size(0.6f, 1.9f), unit(0, 1);
  DrawList list = listOn({20, 90, 40, 255});
  for (int n = 0; n < 60; ++n) {
    // Cards are 24 to 76 units wide and start between -20 and 180, so some run off the frame and
    // the cutting has to cope with covers that are partly outside it.
    const float s = size(rng), x = pos(rng), y = pos(rng);
    const bool slanted = n % 3 == 0;  // a pile: the next card a hair up and right
    engine::QuadCommand q = quad({x, y, kW * s, kH * s}, kWhite, card);
    if (unit(rng) < 0.25f) {
      // Swapping the corners within both pairs mirrors the card left to right while its texture
      // coordinates stay with their corners. Strips cut from such a card must take their
      // coordinates mirrored as well.
      std::swap(q.corners[0], q.corners[1]);
      std::swap(q.corners[2], q.corners[3]);
    }
    if (unit(rng) < 0.15f) q.color.a = 200;  // see-through: hides nothing
    list.commands.push_back(q);
    list.commands.push_back(quad({x + 4 * s, y + 4 * s, 8 * s, 8 * s}, kWhite, pip));
    if (slanted) list.commands.push_back(quad({x + 0.5f, y + 0.5f, kW * s, kH * s}, kWhite, card));
  }
  renderer().setSkipHidden(false);
  const Frame whole = draw(list);
  renderer().setSkipHidden(true);
  // The list is the same as for the previous draw, and an unchanged list is not redrawn. Without
  // this the second frame could be the kept first one, and the comparison would prove nothing.
  renderer().invalidate();
  const Frame cut = draw(list);
  // Guards against an empty success: if nothing had been cut, the two frames would match
  // trivially.
  EXPECT_GT(renderer().getLastStats().cutQuads, 20);
  ASSERT_EQ(whole.rgba.size(), cut.rgba.size());
  int worst = 0, differing = 0;
  for (size_t i = 0; i < whole.rgba.size(); ++i) {
    const int d = std::abs(whole.rgba[i] - cut.rgba[i]);
    worst = std::max(worst, d);
    if (d != 0) ++differing;
  }
  // Two separate limits: no byte may be off by more than 1, and fewer than one byte in 200 may be
  // off at all. For a 200 × 200 frame that is under 800 of 160000 bytes, which leaves room for
  // rounding along strip edges but not for a misplaced strip.
  EXPECT_LE(worst, 1);
  EXPECT_LT(differing, static_cast<int>(whole.rgba.size() / 200));
}

// One clip setting and which of the shape's three alpha regions should let the content through:
// opaque, alpha 100, and fully transparent.
struct StencilCase {
  const char* name;
  float threshold;
  bool inverted;
  bool leftShown, topRightShown, bottomRightShown;
};

// Alpha 100 is about 0.39, which passes a threshold of 0 and fails one of 0.5. Inversion flips the
// outcome of that test, so with threshold 0.5 the faint quarter counts as outside the shape and
// its content shows.
TEST_F(GlRendererTest, StencilClipShowsContentOnlyInsideTheShape) {
  // The shape is opaque on its left half, alpha 100 on the top-right quarter
  // and transparent on the bottom-right one.
  std::vector<uint8_t> px(200 * 200 * 4, 255);
  for (int y = 0; y < 200; ++y) {
    for (int x = 100; x < 200; ++x) px[static_cast<size_t>(y * 200 + x) * 4 + 3] = y < 100 ? 100 : 0;
  }
  Texture2D* shape = keep(Texture2D::create(200, 200, std::move(px)));
  const StencilCase cases[] = {
      {"threshold 0: any alpha counts", 0.0f, false, true, true, false},
      {"threshold 0.5: faint alpha does not", 0.5f, false, true, false, false},
      {"threshold 1: no alpha test, the whole quad counts", 1.0f, false, true, true, true},
      {"inverted", 0.0f, true, false, false, true},
      {"inverted with threshold", 0.5f, true, false, true, true},
  };
  for (const StencilCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = listOn(kBlack);
    list.commands.push_back(StencilBegin{c.threshold, c.inverted});
    list.commands.push_back(quad({0, 0, 200, 200}, kWhite, shape));
    // The three markers split the list into phases: quads between StencilBegin and StencilContent
    // only shape the clip and must not appear, quads up to StencilEnd are drawn through it. The
    // shape is white, so any of it leaking into the frame would fail both the red and the black
    // checks.
    list.commands.push_back(StencilContent{});
    list.commands.push_back(quad({0, 0, 200, 200}, kRed));
    list.commands.push_back(StencilEnd{});
    const Frame f = draw(list);
    EXPECT_COLOR(f, Vec2(50, 100), c.leftShown ? kRed : kBlack);
    EXPECT_COLOR(f, Vec2(150, 150), c.topRightShown ? kRed : kBlack);  // picture row 50: alpha 100
    EXPECT_COLOR(f, Vec2(150, 50), c.bottomRightShown ? kRed : kBlack);
  }
}

// Ending the inner clip has to bring back exactly the outer one, both where the inner shape had
// marked the stencil and where it had not. The two green bars test this: (50, 120) lies in both
// shapes, (50, 20) in the outer one alone, and the right half stays black until the outer clip
// ends too.
TEST_F(GlRendererTest, NestedStencilClipsIntersectAndUnwind) {
  DrawList list = listOn(kBlack);
  list.commands.push_back(StencilBegin{});
  list.commands.push_back(quad({0, 0, 100, 200}, kWhite));  // left half
  list.commands.push_back(StencilContent{});
  list.commands.push_back(StencilBegin{});
  list.commands.push_back(quad({0, 100, 200, 100}, kWhite));  // top half
  list.commands.push_back(StencilContent{});
  list.commands.push_back(quad({0, 0, 200, 200}, kRed));  // only the top-left quarter
  list.commands.push_back(StencilEnd{});
  list.commands.push_back(quad({0, 0, 200, 40}, kGreen));    // back to the left half,
  list.commands.push_back(quad({0, 110, 200, 20}, kGreen));  // where the inner clip was too
  list.commands.push_back(StencilEnd{});
  list.commands.push_back(quad({0, 180, 200, 20}, kBlue));  // unclipped again
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(50, 150), kRed);
  EXPECT_COLOR(f, Vec2(150, 150), kBlack);
  EXPECT_COLOR(f, Vec2(50, 60), kBlack);
  EXPECT_COLOR(f, Vec2(50, 20), kGreen);
  EXPECT_COLOR(f, Vec2(50, 120), kGreen);
  EXPECT_COLOR(f, Vec2(150, 20), kBlack);
  EXPECT_COLOR(f, Vec2(150, 120), kBlack);
  EXPECT_COLOR(f, Vec2(150, 190), kBlue);
  EXPECT_COLOR(f, Vec2(50, 190), kBlue);
}

// Both content quads cover the whole frame, so only the shapes keep them apart. Were the first
// shape's marks still valid for the second clip, green would be drawn over the red at (50, 50).
TEST_F(GlRendererTest, SiblingStencilClipsDoNotShareTheirShapes) {
  DrawList list = listOn(kBlack);
  for (float x : {0.0f, 100.0f}) {
    list.commands.push_back(StencilBegin{});
    list.commands.push_back(quad({x, 0, 100, 100}, kWhite));  // bottom-left, then bottom-right
    list.commands.push_back(StencilContent{});
    list.commands.push_back(quad({0, 0, 200, 200}, x == 0 ? kRed : kGreen));
    list.commands.push_back(StencilEnd{});
  }
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(50, 50), kRed);
  EXPECT_COLOR(f, Vec2(150, 50), kGreen);
  EXPECT_COLOR(f, Vec2(50, 150), kBlack);
  EXPECT_COLOR(f, Vec2(150, 150), kBlack);
}

// The inverted clip lets through what lies outside its shape, but still within the enclosing clip.
// The point (150, 50) is outside both shapes: it passes the inner condition and must be stopped by
// the outer one.
TEST_F(GlRendererTest, InvertedClipInsideAClipStaysInsideTheOuterShape) {
  DrawList list = listOn(kBlack);
  list.commands.push_back(StencilBegin{});
  list.commands.push_back(quad({0, 0, 100, 200}, kWhite));  // left half
  list.commands.push_back(StencilContent{});
  list.commands.push_back(StencilBegin{0.0f, true});
  list.commands.push_back(quad({0, 100, 200, 100}, kWhite));  // hole: top half
  list.commands.push_back(StencilContent{});
  list.commands.push_back(quad({0, 0, 200, 200}, kRed));
  list.commands.push_back(StencilEnd{});
  list.commands.push_back(StencilEnd{});
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(50, 50), kRed);
  EXPECT_COLOR(f, Vec2(50, 150), kBlack);
  EXPECT_COLOR(f, Vec2(150, 50), kBlack);
  EXPECT_COLOR(f, Vec2(150, 150), kBlack);
}

TEST_F(GlRendererTest, ListViewScissorClipsItemsAndNestsByIntersection) {
  // A list view at (40, 40) 100 × 100 with items running past its edges,
  // and a nested one overlapping its right side.
  DrawList list = listOn(kBlack);
  list.commands.push_back(ScissorBegin{{40, 40, 100, 100}});
  // Items are 30 high and start every 35 units from y = 10. Item 1 covers 45 to 75 and is sampled
  // inside and left of the view; item 4 covers 150 to 180 and lies wholly above the view's top
  // edge at 140.
  for (int i = 0; i < 6; ++i)
    list.commands.push_back(quad({20, 10.0f + static_cast<float>(i) * 35.0f, 160, 30}, kGreen));
  // Intersected with the outer view this leaves x 120 to 140, y 60 to 80. Had the inner rectangle
  // replaced the outer one, red would reach (150, 70).
  list.commands.push_back(ScissorBegin{{120, 60, 80, 20}});
  list.commands.push_back(quad({0, 0, 200, 200}, kRed));
  list.commands.push_back(ScissorEnd{});
  list.commands.push_back(ScissorEnd{});
  list.commands.push_back(quad({0, 190, 10, 10}, kBlue));
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(60, 60), kGreen);   // item inside the view
  EXPECT_COLOR(f, Vec2(30, 60), kBlack);   // same item, left of the view
  EXPECT_COLOR(f, Vec2(60, 160), kBlack);  // item above the view
  EXPECT_COLOR(f, Vec2(160, 60), kBlack);  // right of the view
  EXPECT_COLOR(f, Vec2(130, 70), kRed);    // inside both
  EXPECT_COLOR(f, Vec2(150, 70), kBlack);  // inside the inner only
  EXPECT_COLOR(f, Vec2(100, 70), kGreen);  // inside the outer only
  EXPECT_COLOR(f, Vec2(5, 195), kBlue);    // after both end
}

// The scissor is given in design units but has to cut in pixels: 25 to 50 becomes 50 to 100. Left
// unscaled it would end at pixel 50, and both green samples would come out black.
TEST_F(GlRendererTest, ScissorFollowsTheDesignToPixelScale) {
  DrawList list = listOn(kBlack);
  list.commands.push_back(ScissorBegin{{25, 25, 25, 25}});
  list.commands.push_back(quad({0, 0, 100, 100}, kGreen));
  list.commands.push_back(ScissorEnd{});
  const Frame f = draw(list, {100, 100});  // 2 pixels per unit
  EXPECT_COLOR(f, Vec2(52, 52), kGreen);
  EXPECT_COLOR(f, Vec2(97, 97), kGreen);
  EXPECT_COLOR(f, Vec2(47, 75), kBlack);
  EXPECT_COLOR(f, Vec2(103, 75), kBlack);
}

// A run of quads goes out in one draw call until the texture or the blend mode changes; quads
// without a texture form runs of their own. In "runs" the sequence 1 1 | 2 2 2 | 0 0 gives three
// calls. List order has to be kept, so alternating textures cost one call per quad.
TEST_F(GlRendererTest, ConsecutiveQuadsOfOneTextureShareADrawCall) {
  Texture2D* a = solidTexture(2, 2, kRed);
  Texture2D* b = solidTexture(2, 2, kGreen);
  struct Case {
    const char* name;
    std::vector<int> textures;  // 0 solid, 1 a, 2 b
    std::vector<BlendMode> blends;
    int drawCalls;
  } cases[] = {
      {"one texture", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 1},
      {"solid quads", {0, 0, 0, 0}, {}, 1},
      {"alternating textures", {1, 2, 1, 2, 1, 2}, {}, 6},
      {"runs", {1, 1, 2, 2, 2, 0, 0}, {}, 3},
      {"blend change splits",
       {1, 1, 1, 1},
       {BlendMode::Normal, BlendMode::Normal, BlendMode::Additive, BlendMode::Additive},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = listOn(kBlack);
    for (size_t i = 0; i < c.textures.size(); ++i) {
      const Texture2D* t = c.textures[i] == 0 ? nullptr : c.textures[i] == 1 ? a : b;
      engine::QuadCommand q = quad({static_cast<float>(i * 10), 0, 10, 10}, kWhite, t);
      // An empty blends list leaves the quads at their default mode; otherwise it needs one entry
      // per texture.
      if (!c.blends.empty()) q.blend = c.blends[i];
      list.commands.push_back(q);
    }
    renderer().invalidate();  // the whole list, not what changed since the last case
    draw(list);
    EXPECT_EQ(renderer().getLastStats().drawCalls, c.drawCalls);
    EXPECT_EQ(renderer().getLastStats().quads, static_cast<int>(c.textures.size()));
  }
}

// Covers what makes a frame count as changed: a command's contents, an explicit invalidate() and
// the design size. The texture is uploaded on the first draw, and recolouring the quad afterwards
// redraws without sending it again.
TEST_F(GlRendererTest, UnchangedFrameIsNotRedrawn) {
  Texture2D* tex = solidTexture(2, 2, kWhite);
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({10, 10, 50, 50}, kRed, tex));
  draw(list);
  EXPECT_TRUE(renderer().getLastStats().redrawn);
  EXPECT_EQ(renderer().getLastStats().textureUploads, 1);

  const Frame same = draw(list);
  EXPECT_FALSE(renderer().getLastStats().redrawn);
  EXPECT_FALSE(renderer().hasUnpresentedFrame());
  EXPECT_COLOR(same, Vec2(30, 30), kRed);  // the kept frame is still there to read

  std::get<engine::QuadCommand>(list.commands[0]).color = kGreen;
  const Frame changed = draw(list);
  EXPECT_TRUE(renderer().getLastStats().redrawn);
  EXPECT_EQ(renderer().getLastStats().textureUploads, 0);
  EXPECT_COLOR(changed, Vec2(30, 30), kGreen);

  renderer().invalidate();  // e.g. the window was exposed
  draw(list);
  EXPECT_TRUE(renderer().getLastStats().redrawn);

  draw(list, {100, 100});  // same list, new design size
  EXPECT_TRUE(renderer().getLastStats().redrawn);
}

TEST_F(GlRendererTest, ReplacedPixelsAreUploadedAgain) {
  Texture2D* tex = solidTexture(2, 2, kRed);
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({0, 0, 200, 200}, kWhite, tex));
  EXPECT_COLOR(draw(list), Vec2(100, 100), kRed);

  std::vector<uint8_t> blue(4 * 4 * 4);
  for (size_t i = 0; i < blue.size(); i += 4) {
    blue[i + 2] = 255;
    blue[i + 3] = 255;
  }
  // Size and pixels both change behind the same pointer, from 2 × 2 to 4 × 4. A GPU copy matched
  // by pointer alone would still show red.
  tex->replacePixels(4, 4, std::move(blue));
  list.commands[0] = quad({0, 0, 200, 200}, kWhite, tex);
  const Frame f = draw(list);
  EXPECT_EQ(renderer().getLastStats().textureUploads, 1);
  EXPECT_COLOR(f, Vec2(100, 100), kBlue);
}

TEST_F(GlRendererTest, TexturesThatKeepTheirPixelsAreEvictedWhenUnused) {
  // Keeping the pixels in memory is what makes eviction possible here, since the copy can be made
  // again from them. It is set before the first draw, because that is when the upload happens.
  renderer().setReleasePixelsAfterUpload(false);
  renderer().setEvictionAge(30);
  Texture2D* tex = solidTexture(2, 2, kRed);
  DrawList with = listOn(kBlack);
  with.commands.push_back(quad({0, 0, 10, 10}, kWhite, tex));
  draw(with);
  EXPECT_EQ(renderer().getTextureCount(), 1u);
  // The texture is gone from the scene (and may be freed); frames go on.
  for (int i = 0; i < 120; ++i) {
    // The clear colour alternates between red 0 and 1 so that no list equals the one before it and
    // the frames are not skipped as unchanged. 120 of them go well past the eviction age of 30.
    DrawList without = listOn(Color4B(static_cast<uint8_t>(i % 2), 0, 0, 255));
    renderer().render(without, {200, 200});
  }
  EXPECT_EQ(renderer().getTextureCount(), 0u);
  // The fixture still holds the texture, so it can be drawn again, at the cost of one new upload.
  draw(with);
  EXPECT_EQ(renderer().getLastStats().textureUploads, 1);
}

TEST_F(GlRendererTest, UploadedPixelsAreReleasedAndTheCopyGoesWithTheTexture) {
  renderer().setEvictionAge(30);
  // The order matters: this reference is taken before the fixture's list is cleared and the
  // autorelease pool drained. The other way round, the texture could be freed before the test uses
  // it. With a single owner left, tex.reset() below really destroys it.
  engine::RefPtr<Texture2D> tex(solidTexture(2, 2, kRed));
  textures_.clear();
  engine::AutoreleasePool::instance().drain();  // only `tex` holds it now
  DrawList with = listOn(kBlack);
  with.commands.push_back(quad({0, 0, 10, 10}, kWhite, tex.get()));
  EXPECT_COLOR(draw(with), Vec2(5, 5), kRed);
  EXPECT_FALSE(tex->hasPixels()) << "the GPU copy stands for the picture once uploaded";
  EXPECT_EQ(tex->getPixelsWide(), 2);

  // Unused for longer than the eviction age, yet still alive: kept, since
  // nothing could upload it again.
  for (int i = 0; i < 120; ++i) {
    DrawList without = listOn(Color4B(static_cast<uint8_t>(i % 2), 0, 0, 255));
    renderer().render(without, {200, 200});
  }
  EXPECT_EQ(renderer().getTextureCount(), 1u);
  EXPECT_COLOR(draw(with), Vec2(5, 5), kRed);
  EXPECT_EQ(renderer().getLastStats().textureUploads, 0);

  tex.reset();  // freed: the next frame deletes the copy
  renderer().render(listOn(kGreen), {200, 200});
  EXPECT_EQ(renderer().getTextureCount(), 0u);
}

// A picture held at half its size is drawn by the same rectangles, counted
// in the whole picture's pixels.
TEST_F(GlRendererTest, ReducedPictureTakesRectanglesInTheWholePicturesPixels) {
  // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
  std::vector<uint8_t> px;
  const Color4B quadrant[4] = {kRed, kGreen, kBlue, kWhite};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Integer division groups the 4 × 4 texels into 2 × 2 blocks: x = 0, y = 3 gives index 1 * 2
      // + 0 = 2, blue.
      const Color4B c = quadrant[(y / 2) * 2 + x / 2];
      px.insert(px.end(), {c.r, c.g, c.b, c.a});
    }
  }
  // The picture reports 64 × 64 but holds 4 × 4 texels, 16 picture pixels to a texel on each axis.
  // The rectangle {32, 0, 32, 32} therefore means texel columns 2 and 3 of rows 0 and 1. Taken as
  // held texels it would lie far outside the stored data.
  Texture2D* half = keep(Texture2D::createReduced(64, 64, 4, 4, std::move(px)));
  ASSERT_NE(half, nullptr);
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({0, 0, 100, 100}, kWhite, half, Rect(32, 0, 32, 32)));  // top-right
  list.commands.push_back(quad({100, 100, 100, 100}, kWhite, half));                   // the whole
  const Frame f = draw(list);
  EXPECT_COLOR(f, Vec2(50, 50), kGreen);
  EXPECT_COLOR(f, Vec2(120, 180), kRed);
  EXPECT_COLOR(f, Vec2(180, 120), kWhite);
}

// Where texels lie one to a pixel, centre on centre, the picture is drawn
// texel for texel (the renderer then samples the nearest texel, which is
// cheaper); anywhere else it is filtered as before.
TEST_F(GlRendererTest, APictureLaidTexelForPixelShowsEachTexelAndOnlyThere) {
  constexpr int kSide = 48;
  std::vector<uint8_t> texels(static_cast<size_t>(kSide * kSide) * 4);
  std::mt19937 rng(7);
  // Noise makes neighbouring texels differ, so a filtered pixel rarely equals one of them by
  // accident. Alpha is forced to 255 so that blending leaves the texel's colour untouched.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(rng() & 255);
  // A copy is handed over, because texel() below still compares against the original bytes.
  Texture2D* noise = keep(Texture2D::create(kSide, kSide, std::vector<uint8_t>(texels)));
  auto texel = [&](int x, int row) {
    const uint8_t* p = &texels[static_cast<size_t>(row * kSide + x) * 4];
    return Color4B{p[0], p[1], p[2], p[3]};
  };
  struct Case {
    const char* name;
    Rect where;    // design units = pixels here
    Rect texRect;  // empty: the whole picture
    bool mirrored;
    bool exact;  // every pixel its own texel
  } cases[] = {
      {"whole picture", {30, 50, kSide, kSide}, {}, false, true},
      {"frame of a sheet", {101, 7, 20, 30}, {11, 5, 20, 30}, false, true},
      {"mirrored", {100, 100, kSide, kSide}, {}, true, true},
      {"half a pixel to the right", {30.5f, 50, kSide, kSide}, {}, false, false},
      {"half a pixel up", {30, 50.5f, kSide, kSide}, {}, false, false},
      {"stretched by one pixel", {30, 50, kSide + 1, kSide}, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = listOn(kBlack);
    engine::QuadCommand q = quad(c.where, kWhite, noise, c.texRect);
    if (c.mirrored) {
      std::swap(q.corners[0], q.corners[1]);
      std::swap(q.corners[2], q.corners[3]);
    }
    list.commands.push_back(q);
    const Frame f = draw(list);
    const int sx = static_cast<int>(c.texRect.origin.x), sy = static_cast<int>(c.texRect.origin.y);
    // An empty rectangle has zero width and height and stands for the whole picture, so the full
    // side length takes its place.
    const int tw = c.texRect.size.width > 0 ? static_cast<int>(c.texRect.size.width) : kSide;
    const int th = c.texRect.size.height > 0 ? static_cast<int>(c.texRect.size.height) : kSide;
    // Pixels well inside the quad: does each show its own texel exactly, or
    // only ever a mix of the four texels around where it samples?
    int own = 0, unmixed = 0, inside = 0;
    for (int py = static_cast<int>(c.where.getMinY()) + 2; py < static_cast<int>(c.where.getMaxY()) - 2; ++py) {
      for (int px = static_cast<int>(c.where.getMinX()) + 2; px < static_cast<int>(c.where.getMaxX()) - 2; ++px) {
        // Maps the pixel's centre to a position in texels. With the quad at x = 30, pixel 32 gives
        // 2.5, the centre of texel 2. With the quad at 30.5 it gives 2.0, the border between
        // texels 1 and 2, where linear filtering mixes them equally.
        float u = (static_cast<float>(px) + 0.5f - c.where.getMinX()) * static_cast<float>(tw) / c.where.size.width;
        if (c.mirrored) u = static_cast<float>(tw) - u;
        const float row =
            (c.where.getMaxY() - static_cast<float>(py) - 0.5f) * static_cast<float>(th) / c.where.size.height;
        const Color4B got = f.at(px, py);
        auto is = [&](int x, int r) {
          // Clamping keeps the lookup within the chosen frame of the sheet, so a neighbour beyond
          // its edge reads as the edge texel.
          const Color4B t = texel(sx + std::clamp(x, 0, tw - 1), sy + std::clamp(r, 0, th - 1));
          return got.r == t.r && got.g == t.g && got.b == t.b;
        };
        // Lower column and row of the four texels whose centres surround the sample. Half is
        // subtracted because texel centres lie at .5: u = 2.0 gives column 1, so columns 1 and 2
        // are the candidates.
        const int cx = static_cast<int>(std::floor(u - 0.5f)), cr = static_cast<int>(std::floor(row - 0.5f));
        ++inside;
        if (is(static_cast<int>(u), static_cast<int>(row))) ++own;
        if (is(cx, cr) || is(cx + 1, cr) || is(cx, cr + 1) || is(cx + 1, cr + 1)) ++unmixed;
      }
    }
    ASSERT_GT(inside, 100);
    if (c.exact) {
      EXPECT_EQ(own, inside);
    } else {
      // A share is allowed rather than none. Stretching 48 texels over 49 pixels shifts the sample
      // gradually from nearly 0 to nearly a whole texel, so columns near either side come close to
      // a texel centre and may match one.
      EXPECT_LT(unmixed, inside / 4) << "a picture that must be filtered showed its texels unmixed";
    }
  }
}

// Pictures the cache holds go up a band of rows at a time before any frame
// needs them; a frame that needs one before it is complete finishes it.
TEST_F(GlRendererTest, CachedPicturesAreUploadedAheadInBands) {
  // The cache is a single instance shared by the whole process, so the pictures added here are
  // removed again at the end.
  engine::TextureCache& cache = engine::TextureCache::getInstance();
  engine::Image red{16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
  for (size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i + 1] = red.pixels[i + 2] = 0;
  Texture2D* ahead = cache.addImage(red, "ahead");
  Texture2D* midway = cache.addImage(red, "midway");
  ASSERT_TRUE(ahead && midway);

  const size_t band = 16 * 4 * 4;  // four rows
  int calls = 0;
  // A picture gives up its pixels once its last row is uploaded, which makes hasPixels() the sign
  // of completion. The limit of 10 turns an upload that makes no progress into a failed count
  // instead of an endless loop.
  while (ahead->hasPixels() && midway->hasPixels() && calls < 10) {
    renderer().uploadAhead(band);
    ++calls;
  }
  EXPECT_EQ(calls, 4) << "16 rows, four a call";
  // Which of the two pictures goes first is left open; the test sorts out afterwards which one is
  // complete.
  Texture2D* done = ahead->hasPixels() ? midway : ahead;
  Texture2D* partial = done == ahead ? midway : ahead;
  renderer().uploadAhead(band);  // the other one, a band in
  ASSERT_TRUE(partial->hasPixels());

  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({0, 0, 100, 200}, kWhite, done));
  list.commands.push_back(quad({100, 0, 100, 200}, kWhite, partial));
  const Frame f = draw(list);
  // The finished picture is already on the GPU and adds nothing to the count. The other has four
  // of its 16 rows there, and drawing it sends the rest.
  EXPECT_EQ(renderer().getLastStats().textureUploads, 1) << "only the unfinished one is sent in the frame";
  EXPECT_FALSE(partial->hasPixels());
  EXPECT_COLOR(f, Vec2(50, 100), kRed);
  EXPECT_COLOR(f, Vec2(150, 100), kRed);
  EXPECT_FALSE(renderer().uploadAhead(band)) << "nothing left";
  cache.removeAllTextures();
}

// The raw buffer starts with the top row, unlike Frame::at, which counts y from the bottom. The
// red bar is at the top of the design area, so an unflipped read would leave the first byte 0 and
// make the last pixel red.
TEST_F(GlRendererTest, ReadPixelsRowsRunTopDown) {
  DrawList list = listOn(kBlack);
  list.commands.push_back(quad({0, 150, 200, 50}, kRed));  // top of the design area
  Frame f = draw(list);
  ASSERT_EQ(f.width, kSize);
  ASSERT_EQ(f.height, kSize);
  EXPECT_EQ(f.rgba[0], 255);  // first row, first pixel
  EXPECT_EQ(f.rgba[1], 0);
  const size_t last = f.rgba.size() - 4;
  EXPECT_EQ(f.rgba[last], 0);
}

// Ink bounds of a frame: pixels brighter than the background.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int count = 0;
};
Ink inkOf(const Frame& f, Color4B background) {
  Ink ink;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // The tolerance of 40 drops the faintest antialiased edge pixels, which would otherwise
      // widen the bounds.
      if (sdltest::near(f.at(x, y), background, 40)) continue;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
      ++ink.count;
    }
  }
  return ink;
}

engine::TextCommand label(const std::string& text, float size, engine::Size area, engine::TextHAlign h,
                          engine::TextVAlign v, AffineTransform m = {}) {
  engine::TextCommand t;
  t.text = text;
  t.fontSize = size;
  t.color = kWhite;
  t.transform = m;
  t.area = area;
  t.hAlign = h;
  t.vAlign = v;
  return t;
}

TEST_F(GlRendererTest, TextDrawsWithinItsMeasuredBlockAsAligned) {
  const engine::Font& font = engine::FontCache::getInstance().getFont();
  ASSERT_TRUE(font.isValid());
  struct Case {
    const char* name;
    const char* text;
    engine::TextHAlign h;
    engine::TextVAlign v;
  } cases[] = {
      {"left top", "Hello", engine::TextHAlign::Left, engine::TextVAlign::Top},
      {"centre", "New game", engine::TextHAlign::Center, engine::TextVAlign::Center},
      {"right bottom", "Score 42", engine::TextHAlign::Right, engine::TextVAlign::Bottom},
      {"chinese centre", "新游戏", engine::TextHAlign::Center, engine::TextVAlign::Center},
  };
  const engine::Size area{160, 100};
  const AffineTransform at = AffineTransform::translation(20, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList list = listOn(kBlack);
    list.commands.push_back(label(c.text, 24, area, c.h, c.v, at));
    const Frame f = draw(list);
    const engine::TextMetrics m = font.measure(c.text, 24);
    // x0 is the block's left edge and top its upper edge, measured from the area's bottom left
    // with y up. For a block 90 × 30 aligned right and bottom, x0 = 160 - 90 = 70 and top = 30, so
    // ink may span x 89 to 181 and y 49 to 81 once the area's offset (20, 50) and one pixel of
    // slack are added. Centred vertically, top would be (100 + 30) / 2 = 65.
    float x0 = 0, top = area.height;
    if (c.h == engine::TextHAlign::Center) x0 = (area.width - m.width) / 2;
    if (c.h == engine::TextHAlign::Right) x0 = area.width - m.width;
    if (c.v == engine::TextVAlign::Center) top = (area.height + m.height) / 2;
    if (c.v == engine::TextVAlign::Bottom) top = m.height;
    const Ink ink = inkOf(f, kBlack);
    ASSERT_GT(ink.count, 20) << "no text drawn";
    EXPECT_GE(ink.minX, 20 + x0 - 1);
    EXPECT_LE(ink.maxX, 20 + x0 + m.width + 1);
    EXPECT_GE(ink.minY, 50 + top - m.height - 1);
    EXPECT_LE(ink.maxY, 50 + top + 1);
    // The ink spans most of the measured width, so it is the real string.
    EXPECT_GT(ink.maxX - ink.minX, m.width * 0.7f);
  }
}

// Turned by -90 about (100, 20), the 120 × 40 area covers x 60 to 100 and y 20 to 140, so the ink
// must be more than twice as tall as it is wide.
TEST_F(GlRendererTest, TextTakesTheLabelColourAndFollowsRotation) {
  DrawList list = listOn(kBlack);
  engine::TextCommand t =
      label("IIIIIIII", 30, {120, 40}, engine::TextHAlign::Left, engine::TextVAlign::Center,
            AffineTransform::translation(100, 20) * AffineTransform::rotation(-90));  // reads bottom to top
  t.color = kGreen;
  list.commands.push_back(t);
  const Frame f = draw(list);
  const Ink ink = inkOf(f, kBlack);
  ASSERT_GT(ink.count, 20);
  EXPECT_GT(ink.maxY - ink.minY, 2 * (ink.maxX - ink.minX)) << "rotated text should run vertically";
  int green = 0, other = 0;
  for (int y = ink.minY; y <= ink.maxY; ++y) {
    for (int x = ink.minX; x <= ink.maxX; ++x) {
      const Color4B c = f.at(x, y);
      if (c.g > 200) ++green;
      // Green text on black fades through darker greens at its edges, so any notable red or blue
      // would mean that the label's colour was not applied throughout.
      if (c.r > 40 || c.b > 40) ++other;
    }
  }
  EXPECT_GT(green, 20);
  EXPECT_EQ(other, 0);
  // Recolouring reuses the raster.
  std::get<engine::TextCommand>(list.commands[0]).color = kRed;
  draw(list);
  // The new colour forces a redraw, yet no text is rasterized: the raster has to be independent of
  // the colour, which is applied when drawing.
  EXPECT_EQ(renderer().getLastStats().textRasterized, 0);
}

}  // namespace
