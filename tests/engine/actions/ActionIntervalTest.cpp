/*
 * Runs interval actions on nodes in a stage, a counted number of frames at a time, and compares
 * the resulting position, scale, rotation and opacity with values worked out by hand. The plain
 * actions share one table that gives the state halfway and at the end, built from a common start
 * state. The remaining tests cover reversing, zero duration, overlapping moves, cloning and
 * rerunning, and the orbit flip, which has a table of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../scene/StageFixture.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

namespace {

using namespace engine;
using stagetest::kFrame;

struct State {
  Vec2 position;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  uint8_t opacity = 255;
};

State stateOf(const Node& n) {
  return {n.getPosition(), n.getScaleX(), n.getScaleY(), n.getRotation(), n.getOpacity()};
}

// Opacity is a whole number, so it may be off by one: FadeIn from 200 is at 227.5 halfway, and the
// table's 228 must match either rounding.
void expectState(const State& actual, const State& expected) {
  EXPECT_VEC_NEAR(actual.position, expected.position);
  EXPECT_NEAR(actual.scaleX, expected.scaleX, 1e-4);
  EXPECT_NEAR(actual.scaleY, expected.scaleY, 1e-4);
  EXPECT_NEAR(actual.rotation, expected.rotation, 1e-3);
  EXPECT_NEAR(actual.opacity, expected.opacity, 1);
}

// Every node starts at (10, 20), scale 2, rotation 30, opacity 200.
struct IntervalCase {
  const char* name;
  // A factory rather than an action, so the action is created inside the running test and not
  // while the static table is initialised.
  std::function<ActionInterval*()> make;  // 0.5 s each
  State half;
  State end;
};

const State kStart{{10, 20}, 2, 2, 30, 200};

// Starts from a copy of kStart, so a row names just the fields its action changes. The others are
// still compared, and an action that disturbs one of them fails. kStart must stay defined above
// the table, because the rows read it during static initialisation.
State with(std::function<void(State&)> change) {
  State s = kStart;
  change(s);
  return s;
}

// The "By" rows build on the start state: ScaleBy 3 takes scale 2 to 6, passing 4 halfway. FadeIn
// rises from the node's current opacity of 200, not from 0. RotateTo ends at -60 rather than 300,
// since the angle is not wrapped back into 0 to 360.
const IntervalCase kCases[] = {
    {"MoveTo", [] { return MoveTo::create(0.5f, Vec2(110, -80)); }, with([](State& s) {
       // Halfway from (10, 20) to (110, -80).
       s.position = {60, -30};
     }),
     with([](State& s) {
       s.position = {110, -80};
     })},
    {"MoveBy", [] { return MoveBy::create(0.5f, Vec2(100, -100)); }, with([](State& s) {
       // The offset (100, -100) is chosen to land where MoveTo does, so both rows expect the same
       // numbers.
       s.position = {60, -30};
     }),
     with([](State& s) {
       s.position = {110, -80};
     })},
    {"ScaleTo", [] { return ScaleTo::create(0.5f, 4.0f); }, with([](State& s) { s.scaleX = s.scaleY = 3; }),
     with([](State& s) { s.scaleX = s.scaleY = 4; })},
    {"ScaleTo x y", [] { return ScaleTo::create(0.5f, 1.0f, 3.0f); },
     with([](State& s) { s.scaleX = 1.5f, s.scaleY = 2.5f; }), with([](State& s) { s.scaleX = 1, s.scaleY = 3; })},
    {"ScaleBy", [] { return ScaleBy::create(0.5f, 3.0f); }, with([](State& s) { s.scaleX = s.scaleY = 4; }),
     with([](State& s) { s.scaleX = s.scaleY = 6; })},
    {"RotateBy", [] { return RotateBy::create(0.5f, 90.0f); }, with([](State& s) { s.rotation = 75; }),
     with([](State& s) { s.rotation = 120; })},
    // 30 -> 300 the short way is -90 degrees.
    {"RotateTo short way", [] { return RotateTo::create(0.5f, 300.0f); }, with([](State& s) { s.rotation = -15; }),
     with([](State& s) { s.rotation = -60; })},
    {"FadeTo", [] { return FadeTo::create(0.5f, 100); }, with([](State& s) { s.opacity = 150; }),
     with([](State& s) { s.opacity = 100; })},
    {"FadeIn", [] { return FadeIn::create(0.5f); }, with([](State& s) { s.opacity = 228; }),
     with([](State& s) { s.opacity = 255; })},
    {"FadeOut", [] { return FadeOut::create(0.5f); }, with([](State& s) { s.opacity = 100; }),
     with([](State& s) { s.opacity = 0; })},
    {"DelayTime", [] { return DelayTime::create(0.5f); }, kStart, kStart},
};

class ActionIntervalTest : public stagetest::StageTest {
 protected:
  Node* makeNode() {
    Node* n = Node::create();
    n->setPosition(kStart.position);
    // This sets both axes, so kStart needs equal scaleX and scaleY.
    n->setScale(kStart.scaleX);
    n->setRotation(kStart.rotation);
    n->setOpacity(kStart.opacity);
    scene()->addChild(n);
    return n;
  }
};

TEST_F(ActionIntervalTest, halfway_and_end_states) {
  for (const IntervalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Node* n = makeNode();
    n->runAction(c.make());
    // At 60 frames a second, 15 frames are 0.25 s, half of each action's 0.5 s. A row with another
    // duration would need other frame counts.
    frames(15);
    expectState(stateOf(*n), c.half);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frames(15);
    expectState(stateOf(*n), c.end);
    // The action must be gone in the same frame that reaches the end state, not one frame later.
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    frames(5);  // nothing moves once finished
    expectState(stateOf(*n), c.end);
  }
}

TEST_F(ActionIntervalTest, reverse_undoes_relative_actions) {
  const std::function<ActionInterval*()> relatives[] = {
      [] { return MoveBy::create(0.2f, Vec2(30, -40)); },
      [] { return ScaleBy::create(0.2f, 2.0f, 0.5f); },
      [] { return RotateBy::create(0.2f, 200.0f); },
  };
  for (const auto& make : relatives) {
    Node* n = makeNode();
    ActionInterval* forward = make();
    // The reverse is made before the forward action has run, so it can rely on the action's
    // parameters alone and not on a recorded start. For example, ScaleBy(2, 0.5) takes the scales
    // from 2 and 2 to 4 and 1, and its reverse brings both back to 2.
    n->runAction(Sequence::create(forward, forward->reverse()));
    advance(0.4f);
    expectState(stateOf(*n), kStart);
  }
}

// An absolute action names its target but not where it came from, so reverse() gives null and
// callers must check for it. One such step makes the reverse of a whole sequence null.
TEST_F(ActionIntervalTest, absolute_actions_have_no_reverse) {
  EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
  EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
  EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()))->reverse(), nullptr);
}

TEST_F(ActionIntervalTest, zero_duration_snaps_to_the_end_on_its_first_step) {
  Node* n = makeNode();
  n->runAction(MoveTo::create(0.0f, Vec2(5, 5)));
  n->runAction(FadeTo::create(0.0f, 7));
  EXPECT_VEC_NEAR(n->getPosition(), kStart.position);  // nothing before the first frame
  frames(1);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(5, 5));
  EXPECT_EQ(n->getOpacity(), 7);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionIntervalTest, move_by_stacks_with_other_movement) {
  Node* n = makeNode();
  n->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
  n->runAction(MoveBy::create(0.5f, Vec2(0, 60)));
  frames(10);
  n->setPosition(n->getPosition() + Vec2(100, 0));  // a drag in the middle
  frames(20);
  // After 10 of 30 frames the moves have added (10, 20), the drag adds (100, 0), and the last 20
  // frames add (20, 40). The sum holds only if each step adds to the node's current position;
  // writing start plus progress would erase the drag.
  EXPECT_VEC_NEAR(n->getPosition(), kStart.position + Vec2(130, 60));
}

TEST_F(ActionIntervalTest, clone_is_independent_and_restartable) {
  Node* a = makeNode();
  Node* b = makeNode();
  // Held by a RefPtr because the action is used again after it has finished and the node has let
  // go of it.
  RefPtr<MoveBy> move = MoveBy::create(0.25f, Vec2(15, 0));
  a->runAction(move.get());
  frames(5);
  // Cloned when the original is 5 frames in, yet the clone starts from zero: 10 frames later it
  // has moved 10 of its 15 units while the original is done.
  b->runAction(move->clone());
  frames(10);
  EXPECT_VEC_NEAR(a->getPosition(), kStart.position + Vec2(15, 0));
  EXPECT_VEC_NEAR(b->getPosition(), kStart.position + Vec2(10, 0));
  // A finished action can run again.
  a->runAction(move.get());
  frames(15);
  EXPECT_VEC_NEAR(a->getPosition(), kStart.position + Vec2(30, 0));
}

struct FlipCase {
  const char* name;
  float angleZ, deltaAngleZ;
  float startScaleX;   // the node's own scale when the flip starts
  float halfway, end;  // scale x
};

// The expected scale x is the start scale times the cosine of the angle reached. "turn flat again"
// goes from 270 to 360 degrees: halfway is 315, cosine 0.7071, and the end is 360, cosine 1. Past
// 90 degrees the cosine is negative, which mirrors the node.
const FlipCase kFlips[] = {
    // cos 45 = 0.7071
    {"turn edge-on", 0, 90, 1.0f, 0.70711f, 0.0f},
    {"turn flat again", 270, 90, 1.0f, 0.70711f, 1.0f},
    {"scaled card turns edge-on", 0, 90, 0.8f, 0.8f * 0.70711f, 0.0f},
    {"half turn shows the mirror", 0, 180, 1.0f, 0.0f, -1.0f},
};

TEST_F(ActionIntervalTest, orbit_camera_flips_by_horizontal_scale) {
  for (const FlipCase& c : kFlips) {
    SCOPED_TRACE(c.name);
    Node* n = makeNode();
    n->setScale(c.startScaleX);
    n->runAction(OrbitCamera::create(0.2f, 1, 0, c.angleZ, c.deltaAngleZ, 0, 0));
    // Six frames are 0.1 s, half of the flip.
    frames(6);
    EXPECT_NEAR(n->getScaleX(), c.halfway, 1e-3);
    EXPECT_NEAR(n->getScaleY(), c.startScaleX, 1e-6);
    frames(6);
    EXPECT_NEAR(n->getScaleX(), c.end, 1e-5);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  }
}

}  // namespace
