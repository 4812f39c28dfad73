/*
 * Checks the size of a sprite, the quad it draws and what creation returns when a picture is
 * missing. Most tests set up one sprite, draw it alone through the fixture and examine the single
 * quad. Its corners are world positions in the order bottom-left, bottom-right, top-left,
 * top-right, while its texture rectangle stays in texture pixels; the content scale links the two.
 * Frames registered by name go into a shared cache, which the tear-down empties.
 */
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "StageFixture.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::QuadCommand;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Texture2D;
using engine::Vec2;

Texture2D* texture(int w, int h, float contentScale = 1.0f) {
  // Four bytes a pixel, all 255.
  Texture2D* t = Texture2D::create(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
  // Has to be set before a sprite is made from the texture, because the sprite's content size is
  // derived from it.
  t->setContentScale(contentScale);
  return t;
}

class SpriteTest : public stagetest::StageTest {
 protected:
  // Draws the sprite alone at the origin of the scene and returns its quad.
  QuadCommand drawOnly(Sprite* sprite) {
    scene()->addChild(sprite);
    const engine::DrawList list = drawScene();
    // Leaves the scene empty again, so a test can call this in a loop and still find one command
    // each time.
    sprite->removeFromParent();
    EXPECT_EQ(list.commands.size(), 1u);
    // A failed EXPECT does not leave the function, so an empty list is caught here before element
    // 0 is read, and the caller then gets a default quad.
    const auto* q = list.commands.empty() ? nullptr : std::get_if<QuadCommand>(&list.commands[0]);
    EXPECT_NE(q, nullptr);
    return q ? *q : QuadCommand{};
  }
  void TearDown() override {
    engine::SpriteFrameCache::getInstance().removeSpriteFrames();
    StageTest::TearDown();
  }
};

TEST_F(SpriteTest, content_size_is_pixels_over_content_scale_and_quad_covers_it) {
  Sprite* sprite = Sprite::createWithTexture(texture(200, 280, 2.0f));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(100, 140));
  EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
  sprite->setPosition(Vec2(300, 200));
  // Half of 100 x 140 to each side of (300,200) gives x from 250 to 350 and y from 130 to 270.
  const QuadCommand q = drawOnly(sprite);
  EXPECT_VEC_NEAR(q.corners[0], Vec2(250, 130));  // bottom-left
  EXPECT_VEC_NEAR(q.corners[1], Vec2(350, 130));
  EXPECT_VEC_NEAR(q.corners[2], Vec2(250, 270));
  EXPECT_VEC_NEAR(q.corners[3], Vec2(350, 270));
  EXPECT_EQ(q.texRect, Rect(0, 0, 200, 280));
  EXPECT_EQ(q.textureId, sprite->getTexture()->id());
  EXPECT_EQ(q.color, engine::Color4B(255, 255, 255, 255));
  EXPECT_EQ(q.blend, engine::BlendMode::Normal);
}

struct FlipCase {
  const char* name;
  bool flipX, flipY;
  // Which world corner (0 bl, 1 br, 2 tl, 3 tr) each texture corner lands on.
  int landing[4];
};

// Flipping x swaps corners 0 with 1 and 2 with 3; flipping y swaps 0 with 2 and 1 with 3. Both
// together send each corner to the opposite one, 0 to 3 and 1 to 2.
const FlipCase kFlipCases[] = {
    {"none", false, false, {0, 1, 2, 3}},
    {"x", true, false, {1, 0, 3, 2}},
    {"y", false, true, {2, 3, 0, 1}},
    {"both", true, true, {3, 2, 1, 0}},
};

TEST_F(SpriteTest, flips_mirror_the_picture_inside_its_box) {
  const Vec2 box[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 20), Vec2(10, 20)};
  for (const FlipCase& c : kFlipCases) {
    SCOPED_TRACE(c.name);
    Sprite* sprite = Sprite::createWithTexture(texture(10, 20));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setFlippedX(c.flipX);
    sprite->setFlippedY(c.flipY);
    const QuadCommand q = drawOnly(sprite);
    // With x flipped, the texture's bottom-left corner is drawn at box[1], which is (10,0). The
    // box as a whole stays where it was.
    for (int i = 0; i < 4; ++i) EXPECT_VEC_NEAR(q.corners[i], box[c.landing[i]]);
  }
}

TEST_F(SpriteTest, sprite_frame_gives_region_and_rotation) {
  Texture2D* sheet = texture(64, 64);
  // A 10x20 picture stored turned clockwise: it covers 20x10 pixels at (4,8).
  SpriteFrame* frame = SpriteFrame::create(sheet, Rect(4, 8, 10, 20), true);
  engine::SpriteFrameCache::getInstance().addSpriteFrame(frame, "turned.png");
  Sprite* sprite = Sprite::createWithSpriteFrameName("turned.png");
  ASSERT_NE(sprite, nullptr);
  // The frame is created with the upright size, and the sprite keeps that size; only the texture
  // region below has width and height swapped.
  EXPECT_EQ(sprite->getContentSize(), Size(10, 20));
  sprite->setAnchorPoint(Vec2(0, 0));
  const QuadCommand q = drawOnly(sprite);
  EXPECT_EQ(q.texRect, Rect(4, 8, 20, 10));
  // The region's bottom-left holds the picture's bottom-right, and so on round.
  EXPECT_VEC_NEAR(q.corners[0], Vec2(10, 0));
  EXPECT_VEC_NEAR(q.corners[1], Vec2(10, 20));
  EXPECT_VEC_NEAR(q.corners[2], Vec2(0, 0));
  EXPECT_VEC_NEAR(q.corners[3], Vec2(0, 20));
}

TEST_F(SpriteTest, trimmed_frame_keeps_untrimmed_size_and_sits_at_its_offset) {
  // A 4x4 picture trimmed out of a 10x10 original, 2 px right of centre.
  SpriteFrame* frame = SpriteFrame::create(texture(16, 16), Rect(0, 0, 4, 4), false, Vec2(2, 0), Size(10, 10));
  Sprite* sprite = Sprite::createWithSpriteFrame(frame);
  EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
  sprite->setAnchorPoint(Vec2(0, 0));
  const QuadCommand q = drawOnly(sprite);
  // Centred, the 4 px picture would leave (10 - 4) / 2 = 3 on each side. The offset adds 2 in x,
  // so it starts at (5,3) and ends 4 further on, at (9,7).
  EXPECT_VEC_NEAR(q.corners[0], Vec2(5, 3));
  EXPECT_VEC_NEAR(q.corners[3], Vec2(9, 7));
}

TEST_F(SpriteTest, texture_rect_picks_a_region_and_resizes) {
  Sprite* sprite = Sprite::createWithTexture(texture(64, 32, 2.0f));
  sprite->setTextureRect(Rect(8, 4, 16, 8));
  // The rectangle is in pixels: 16 x 8 over a content scale of 2 gives 8 x 4, while the quad keeps
  // the pixel rectangle.
  EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
  const QuadCommand q = drawOnly(sprite);
  EXPECT_EQ(q.texRect, Rect(8, 4, 16, 8));
}

TEST_F(SpriteTest, tint_opacity_and_blend_reach_the_quad) {
  Sprite* sprite = Sprite::createWithTexture(texture(2, 2));
  sprite->setColor(engine::Color3B{10, 20, 30});
  sprite->setOpacity(40);
  sprite->setBlendMode(engine::BlendMode::Additive);
  const QuadCommand q = drawOnly(sprite);
  EXPECT_EQ(q.color, engine::Color4B(10, 20, 30, 40));
  EXPECT_EQ(q.blend, engine::BlendMode::Additive);
}

TEST_F(SpriteTest, empty_sprite_draws_nothing) {
  Sprite* sprite = Sprite::create();
  scene()->addChild(sprite);
  // A sprite without a texture adds no command at all, not even an empty quad.
  EXPECT_TRUE(drawScene().commands.empty());
}

TEST_F(SpriteTest, missing_pictures_give_null_and_one_log_line) {
  log().setFailOnError(false);
  EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
  // Counted before the next failing call, which may log errors of its own.
  EXPECT_EQ(log().count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log().contains("no-such-frame.png"));
  EXPECT_EQ(Sprite::create("definitely/missing.png"), nullptr);
  EXPECT_TRUE(log().contains("definitely/missing.png"));
  EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
}

}  // namespace
