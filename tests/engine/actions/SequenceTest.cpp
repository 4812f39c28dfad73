/*
 * Plays composed actions on stage nodes in frames of 1/60 s and checks when each part starts, ends
 * and calls back. The recurring rule is that time left over when one step ends is handed to the
 * next within the same frame, so lengths add up without rounding each step up to a whole frame.
 * Call-backs write into locals captured by reference, which the tests read after stepping the
 * frames. The same approach covers sequences, spawns, repeats, reversal and the refusal of null or
 * empty input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scene/StageFixture.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

namespace {

using namespace engine;

class SequenceTest : public stagetest::StageTest {
 protected:
  // The node goes into the fixture's scene before it is handed out, so a test can run actions on
  // it straight away.
  Node* makeNode() {
    Node* n = Node::create();
    scene()->addChild(n);
    return n;
  }
  // Frames until `done` turns true (or `limit` frames), counted from 1.
  int framesUntil(const bool& done, int limit = 600) {
    // The flag is taken by reference because the action's call-back flips it during frames(1); a
    // copy would stay false. Running out of frames gives -1, which matches no expected count.
    for (int i = 1; i <= limit; ++i) {
      frames(1);
      if (done) return i;
    }
    return -1;
  }
};

TEST_F(SequenceTest, call_back_fires_in_the_frame_that_crosses_the_move) {
  // 0.3 s is exactly 18 frames of 1/60 s; float sums must not push it to 19.
  Node* n = makeNode();
  bool called = false;
  Vec2 whenCalled;
  n->runAction(Sequence::create(MoveTo::create(0.3f, Vec2(90, 0)), CallFunc::create([&] {
                                  called = true;
                                  // Recording the position inside the call-back proves the order;
                                  // reading it after the frame could not tell whether the move or
                                  // the call came first.
                                  whenCalled = n->getPosition();
                                })));
  EXPECT_EQ(framesUntil(called), 18);
  EXPECT_VEC_NEAR(whenCalled, Vec2(90, 0));  // the move had landed first
}

TEST_F(SequenceTest, leftover_time_goes_to_the_next_step) {
  // Two 0.25 s moves: frame 16 (0.2667 s) ends the first and gives the
  // second 0.0167 s of its own.
  Node* n = makeNode();
  n->runAction(Sequence::create(MoveBy::create(0.25f, Vec2(100, 0)), MoveBy::create(0.25f, Vec2(0, 100))));
  // Fifteen frames are 0.25 s, exactly the first move, so nothing is left for the second and y is
  // still 0.
  frames(15);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(100, 0));
  frames(1);
  // One frame of the second move is 0.0167 / 0.25 of its way, so y is about 6.67.
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(100, 100 * (1.0f / 60) / 0.25f));
  // With these the total is 30 frames, or 0.5 s: the two moves together take no extra frame for
  // the changeover.
  frames(14);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(100, 100));
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(SequenceTest, steps_shorter_than_a_frame_all_run_in_that_frame_in_order) {
  Node* n = makeNode();
  std::vector<std::string> order;
  n->runAction(Sequence::create(
      CallFunc::create([&] { order.push_back("a"); }), MoveBy::create(0.005f, Vec2(1, 0)),
      CallFunc::create([&] { order.push_back("b" + std::to_string(static_cast<int>(n->getPositionX()))); }),
      DelayTime::create(0.005f), CallFunc::create([&] { order.push_back("c"); })));
  frames(1);
  // The timed steps add up to 0.01 s, less than one frame of 0.0167 s. The 1 in "b1" is the node's
  // x, so the short move had finished before the second call-back ran.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b1", "c"}));
}

TEST_F(SequenceTest, sequence_built_from_a_list_and_with_a_trailing_null) {
  Node* n = makeNode();
  int calls = 0;
  n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })}));
  // A null in last place just ends the argument list; a null between two actions, as in the next
  // test, makes create fail.
  n->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }), nullptr));
  advance(0.2f);
  EXPECT_EQ(calls, 2);
}

TEST_F(SequenceTest, null_or_empty_lists_are_refused_with_a_log_line) {
  // The refusals below log errors on purpose, so the log must stop failing the test for them.
  log().setFailOnError(false);
  EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
  EXPECT_EQ(Sequence::create(DelayTime::create(1), static_cast<FiniteTimeAction*>(nullptr), DelayTime::create(1)),
            nullptr);
  EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
  EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
  // One line for each refused create: two sequences, one spawn and one repeat. The null runAction
  // comes after this count, so only its return value is checked.
  EXPECT_EQ(log().count(LogLevel::Error), 4u);
  Node* n = makeNode();
  EXPECT_EQ(n->runAction(nullptr), nullptr);
}

TEST_F(SequenceTest, spawn_runs_side_by_side_and_lasts_as_long_as_the_longest) {
  Node* n = makeNode();
  n->setOpacity(0);
  bool done = false;
  // The combo banner: slide in while fading in, then wait, then report.
  n->runAction(Sequence::create(Spawn::create(MoveTo::create(0.2f, Vec2(60, 0)), FadeIn::create(0.1f)),
                                DelayTime::create(0.1f), CallFunc::create([&] { done = true; })));
  frames(6);  // 0.1 s
  EXPECT_EQ(n->getOpacity(), 255);
  // The fade has used its whole 0.1 s while the move is halfway, 60 * 0.1 / 0.2 = 30.
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(30, 0));
  frames(6);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(60, 0));
  EXPECT_FALSE(done);
  // The spawn took 12 frames, the length of its longer child, so the delay of 0.1 s still has its
  // full 6 frames to run.
  EXPECT_EQ(framesUntil(done), 6);
}

TEST_F(SequenceTest, repeat_runs_the_given_number_of_times_and_ends_where_it_should) {
  // The refusal shake: four 0.015 s nudges, three times, then a call-back.
  Node* n = makeNode();
  n->setPosition(Vec2(50, 50));
  int nudgesRight = 0;
  bool shaken = false;
  // The offsets -8, +8, +8 and -8 cancel out, so each round ends where it began and three rounds
  // leave the node at (50, 50).
  auto nudge = Sequence::create(MoveBy::create(0.015f, Vec2(-8, 0)), MoveBy::create(0.015f, Vec2(8, 0)),
                                MoveBy::create(0.015f, Vec2(8, 0)), MoveBy::create(0.015f, Vec2(-8, 0)),
                                CallFunc::create([&] { ++nudgesRight; }));
  n->runAction(Sequence::create(Repeat::create(nudge, 3), CallFunc::create([&] { shaken = true; })));
  const int frameCount = framesUntil(shaken);
  EXPECT_EQ(nudgesRight, 3);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(50, 50));
  EXPECT_EQ(frameCount, 11);  // 0.18 s is 10.8 frames
}

TEST_F(SequenceTest, repeat_counts_table) {
  // Zero is a valid count: the action ends without running its child. The longest case, 5 * 0.05
  // s, fits easily into the second that is played.
  for (unsigned times : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(times);
    Node* n = makeNode();
    int calls = 0;
    n->runAction(Repeat::create(Sequence::create(DelayTime::create(0.05f), CallFunc::create([&] { ++calls; })), times));
    advance(1.0f);
    EXPECT_EQ(calls, static_cast<int>(times));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  }
}

TEST_F(SequenceTest, hint_blink_fades_in_and_out_twice) {
  Node* n = makeNode();
  n->setOpacity(0);
  std::vector<int> seen;
  bool done = false;
  n->runAction(Sequence::create(Repeat::create(Sequence::create(FadeIn::create(0.3f), FadeOut::create(0.3f)), 2),
                                CallFunc::create([&] { done = true; })));
  for (int i = 0; i < 4; ++i) {
    // Each sample falls on the border between two fades, so the opacity is at a full 255 or 0, and
    // the fourth, at 1.2 s, is also when the call-back is due.
    advance(0.3f);
    seen.push_back(n->getOpacity());
  }
  EXPECT_EQ(seen, (std::vector<int>{255, 0, 255, 0}));
  EXPECT_TRUE(done);
}

TEST_F(SequenceTest, repeat_forever_keeps_going_and_catches_up_short_steps) {
  // The loading coin: every 0.01 s add 2 degrees; frames are longer than
  // the step, so each frame runs one or two of them (100 a second).
  Node* n = makeNode();
  n->runAction(RepeatForever::create(Sequence::create(
      DelayTime::create(0.01f), CallFuncN::create([](Node* t) { t->setRotation(t->getRotation() + 2); }))));
  advance(1.0f);
  // A hundred steps of 2 degrees make 200; the tolerance lets rounding shift one step over the end
  // of the second.
  EXPECT_NEAR(n->getRotation(), 200, 2.1);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  // A RepeatForever does not end by itself, so it has to be stopped; the unchanged rotation
  // afterwards shows that no step is still pending.
  n->stopAllActions();
  const float r = n->getRotation();
  advance(0.5f);
  EXPECT_EQ(n->getRotation(), r);
}

TEST_F(SequenceTest, repeat_forever_of_an_instant_action_runs_once_a_frame) {
  Node* n = makeNode();
  int calls = 0;
  n->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
  // An instant child uses up no time, so repeating until the frame's time is spent would never
  // finish; one run per frame is the limit.
  frames(10);
  EXPECT_EQ(calls, 10);
}

TEST_F(SequenceTest, reverse_of_a_sequence_plays_it_backwards) {
  Node* n = makeNode();
  std::vector<std::string> order;
  auto* seq = Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), CallFunc::create([&] { order.push_back("mid"); }),
                               MoveBy::create(0.1f, Vec2(0, 10)));
  // The reversed copy plays (0, -10), the call-back and then (-10, 0), which takes the node back
  // to its start and calls "mid" a second time.
  n->runAction(Sequence::create(seq, seq->reverse()));
  advance(0.2f);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(10, 10));
  advance(0.2f);
  EXPECT_VEC_NEAR(n->getPosition(), Vec2(0, 0));
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(SequenceTest, show_and_hide_toggle_visibility) {
  Node* n = makeNode();
  n->runAction(Sequence::create(Hide::create(), DelayTime::create(0.1f), Show::create()));
  frames(1);
  EXPECT_FALSE(n->isVisible());
  advance(0.1f);
  EXPECT_TRUE(n->isVisible());
}

}  // namespace
