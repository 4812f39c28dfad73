/*
 * Checks six easing curves twice over: as plain functions from progress to eased progress, and as
 * wrappers that bend the motion of a node on the stage. The table kEases pairs each curve with a
 * factory and its expected values, and two of the tests walk it, wrapping a new MoveTo per row.
 * The tests that move nodes step 1/60 s frames, so a 0.3 s move takes 18 frames and is halfway at
 * frame 9. The others cover reversing and the overshoot of back out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../scene/StageFixture.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

namespace {

using namespace engine;

struct EaseCase {
  const char* name;
  std::function<ActionEase*(ActionInterval*)> wrap;
  float quarter, half;  // expected ease(0.25), ease(0.5)
  bool overshoots;      // leaves [0, 1] somewhere in between
};

// Reference values of the standard curves.
const EaseCase kEases[] = {
    {"sine out", [](ActionInterval* a) { return EaseSineOut::create(a); }, 0.382683f, 0.707107f, false},
    {"sine in", [](ActionInterval* a) { return EaseSineIn::create(a); }, 0.076120f, 0.292893f, false},
    {"back in", [](ActionInterval* a) { return EaseBackIn::create(a); }, -0.064137f, -0.087698f, true},
    {"back out", [](ActionInterval* a) { return EaseBackOut::create(a); }, 0.817410f, 1.087698f, true},
    {"bounce out", [](ActionInterval* a) { return EaseBounceOut::create(a); }, 0.472656f, 0.765625f, false},
    {"bounce in", [](ActionInterval* a) { return EaseBounceIn::create(a); }, 0.027344f, 0.234375f, false},
};

class EaseTest : public stagetest::StageTest {};

TEST_F(EaseTest, curves_keep_their_end_points_and_shape) {
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    ActionEase* e = c.wrap(MoveTo::create(1.0f, Vec2(100, 0)));
    EXPECT_NEAR(e->ease(0.25f), c.quarter, 1e-4);
    EXPECT_NEAR(e->ease(0.5f), c.half, 1e-4);
    bool outside = false;
    // Samples 0.01 to 0.99 and leaves the end points out; the 1e-6 margin keeps rounding near 0 or
    // 1 from counting as an overshoot.
    for (int i = 1; i < 100; ++i) {
      const float v = e->ease(static_cast<float>(i) / 100);
      outside = outside || v < -1e-6f || v > 1 + 1e-6f;
    }
    EXPECT_EQ(outside, c.overshoots);
    EXPECT_FLOAT_EQ(e->getDuration(), 1.0f);
  }
}

TEST_F(EaseTest, eased_move_lands_exactly_on_target_in_the_same_time) {
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    Node* n = Node::create();
    n->setPosition(Vec2(3, 4));
    scene()->addChild(n);
    bool done = false;
    n->runAction(
        Sequence::create(c.wrap(MoveTo::create(0.3f, Vec2(103, -96))), CallFunc::create([&] { done = true; })));
    frames(9);
    // Nine frames are 0.15 s, half the move: sine out puts x at 3 + 100 * 0.707107 = 73.71, back
    // out at 111.77, already past the target's 103.
    const Vec2 mid = n->getPosition();
    // Halfway through time the node is where the curve says.
    EXPECT_NEAR(mid.x, 3 + 100 * c.wrap(MoveTo::create(1, Vec2()))->ease(0.5f), 1e-2);
    // These bring the count to 17, one short of the end, so a call-back that fires early is
    // caught.
    frames(8);
    EXPECT_FALSE(done);
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(n->getPosition(), Vec2(103, -96));  // exact, not merely close
    n->removeFromParent();
  }
}

TEST_F(EaseTest, reverse_swaps_in_and_out) {
  ActionEase* r = EaseSineOut::create(MoveBy::create(1, Vec2(1, 0)))->reverse();
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->ease(0.5f), 0.292893f, 1e-4);                                    // sine in
  EXPECT_EQ(EaseBackOut::create(MoveTo::create(1, Vec2()))->reverse(), nullptr);  // MoveTo has no reverse
}

TEST_F(EaseTest, back_out_overshoots_the_dialog_drop_in) {
  Node* n = Node::create();
  n->setPosition(Vec2(0, 1000));
  scene()->addChild(n);
  n->runAction(EaseBackOut::create(MoveTo::create(0.3f, Vec2(0, 500))));
  float lowest = 1000;
  for (int i = 0; i < 18; ++i) {
    frames(1);
    // At frame 9 back out has eased to 1.087698, so y is 1000 - 500 * 1.087698, about 456, well
    // under the 490 asked for below.
    lowest = std::min(lowest, n->getPositionY());
  }
  EXPECT_LT(lowest, 500 - 10);        // dipped below the target...
  EXPECT_EQ(n->getPositionY(), 500);  // ...and settled on it
}

}  // namespace
