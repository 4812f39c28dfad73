// Real nodes drawn through the GL renderer: what the scene graph emits lands
// on the right pixels.

#include <gtest/gtest.h>

#include "OffscreenFrame.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using engine::AffineTransform;
using engine::ClippingNode;
using engine::Color4B;
using engine::DrawList;
using engine::Node;
using engine::RefPtr;
using engine::Scene;
using engine::Sprite;
using engine::Texture2D;
using engine::Vec2;

namespace {

// Opaque colours, so a probe compares plain channel values against the black that drawScene()
// clears to.
constexpr Color4B kBlack{0, 0, 0, 255};
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

class SceneOffscreenTest : public sdltest::OffscreenTest {
 protected:
  void SetUp() override {
    OffscreenTest::SetUp();
    scene_ = Scene::create();
  }
  void TearDown() override {
    // The scene reference is dropped while the backend still exists; the base TearDown() destroys
    // it.
    scene_.reset();
    OffscreenTest::TearDown();
  }
  // Each call builds a new list and visits the scene from the identity transform, so node
  // positions are frame pixels. A test may change the nodes and call it again for a second
  // picture.
  sdltest::Frame drawScene() {
    DrawList list;
    list.clearColor = kBlack;
    scene_->visit(list, AffineTransform::identity());
    return draw(list);
  }
  // 40 × 40: red top half, blue bottom half (as the picture shows it).
  Texture2D* halves() {
    // The fill value of 255 also sets alpha; the loop below overwrites the three colour bytes and
    // leaves alpha opaque.
    std::vector<uint8_t> px(40 * 40 * 4, 255);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        uint8_t* p = &px[static_cast<size_t>(y * 40 + x) * 4];
        // Row 0 is the top of the picture, so rows 0 to 19 are red and rows 20 to 39 blue.
        p[0] = y < 20 ? 255 : 0;
        p[1] = 0;
        p[2] = y < 20 ? 0 : 255;
      }
    }
    return keep(Texture2D::create(40, 40, std::move(px)));
  }
  RefPtr<Scene> scene_;
};

TEST_F(SceneOffscreenTest, RotatedScaledSpriteLandsWhereItsTransformSays) {
  Sprite* sprite = Sprite::createWithTexture(halves());
  ASSERT_NE(sprite, nullptr);
  sprite->setPosition(100, 100);
  sprite->setRotation(90);  // clockwise: the picture's top now faces right
  sprite->setScale(2.0f, 1.0f);
  scene_->addChild(sprite);
  const sdltest::Frame f = drawScene();
  // 80 wide × 40 high before turning, so 40 wide × 80 high after, centred on
  // (100, 100); red (the top) on the right, blue on the left.
  EXPECT_COLOR(f, Vec2(110, 100), kRed);
  // Shows that the scale applies before the turn. The sprite then spans x 80 to 120 and y 60 to
  // 140; turned first and widened afterwards it would span y 80 to 120 and leave this point black.
  EXPECT_COLOR(f, Vec2(110, 135), kRed);
  EXPECT_COLOR(f, Vec2(90, 65), kBlue);
  EXPECT_COLOR(f, Vec2(125, 100), kBlack);  // past the scaled height, now width
  EXPECT_COLOR(f, Vec2(100, 145), kBlack);
  EXPECT_COLOR(f, Vec2(100, 55), kBlack);
}

// The parent is a bare node, so what is seen is its child's opacity. White at 128 of 255 over
// black gives 255 * 128 / 255 = 128 grey; without cascading the child stays fully white.
TEST_F(SceneOffscreenTest, OpacityReachesChildrenOnlyWhereCascading) {
  Texture2D* white = solidTexture(20, 20, kWhite);
  struct Case {
    bool cascade;
    Color4B child;
  } cases[] = {{true, {128, 128, 128, 255}}, {false, kWhite}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cascade ? "cascading" : "not cascading");
    // The scene lives through both cases, so the sprite of the case before must go or it would be
    // drawn at the same spot.
    scene_->removeAllChildren();
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(c.cascade);
    parent->setOpacity(128);
    Sprite* own = Sprite::createWithTexture(white);
    own->setPosition(50, 50);
    parent->addChild(own);
    scene_->addChild(parent);
    const sdltest::Frame f = drawScene();
    EXPECT_COLOR(f, Vec2(50, 50), c.child);
  }
}

// The stencil is 60 wide and centred on (100, 100), so it spans 70 to 130 on both axes: (125, 75)
// is inside, (135, 100) is 5 pixels out. The content covers the whole 200 × 200 frame, so any
// black comes from clipping.
TEST_F(SceneOffscreenTest, ClippingNodeHidesWhatLiesOutsideItsStencil) {
  ClippingNode* clip = ClippingNode::create();
  Sprite* stencil = Sprite::createWithTexture(solidTexture(60, 60, kWhite));
  stencil->setPosition(100, 100);
  clip->setStencil(stencil);
  Sprite* content = Sprite::createWithTexture(solidTexture(200, 200, kGreen));
  content->setPosition(100, 100);
  clip->addChild(content);
  scene_->addChild(clip);
  sdltest::Frame f = drawScene();
  EXPECT_COLOR(f, Vec2(100, 100), kGreen);
  EXPECT_COLOR(f, Vec2(125, 75), kGreen);
  EXPECT_COLOR(f, Vec2(135, 100), kBlack);
  EXPECT_COLOR(f, Vec2(20, 20), kBlack);

  // Inverting the same nodes after a frame has been drawn must swap the two regions in the next
  // one.
  clip->setInverted(true);
  f = drawScene();
  EXPECT_COLOR(f, Vec2(100, 100), kBlack);
  EXPECT_COLOR(f, Vec2(20, 20), kGreen);
}

}  // namespace
