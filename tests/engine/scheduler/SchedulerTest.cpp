/*
 * Pins down when a timer scheduler makes its calls, by feeding it frames of known length and
 * counting or recording what runs. The scheduler tests go straight to the singleton's update(),
 * one call per frame, so the expected results follow from adding up frame times. The node tests
 * reach their timers through a node on a stage and move time with advance() or frames().
 * Call-backs report into locals of the test body, captured by reference, so the scheduler must not
 * be updated again once a test has returned.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "../scene/StageFixture.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/MoveBy.h"
#include "engine/scene/Node.h"
#include "engine/scheduler/Scheduler.h"
#include "support/LogCapture.h"

namespace {

using engine::Node;
using engine::RefPtr;
using engine::Scheduler;
using stagetest::kFrame;

// Plain targets: the scheduler only uses their addresses.
int targetA, targetB;

class SchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The singleton outlives a test, so its timers, whose call-backs refer to locals that are
    // already gone, are dropped here before another test can update it.
    Scheduler::destroyInstance();
    engine::ActionManager::destroyInstance();
    engine::AutoreleasePool::instance().drain();
  }
  Scheduler& s() { return Scheduler::getInstance(); }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) s().update(dt);
  }
  harness::LogCapture log_{true};
};

struct IntervalCase {
  const char* name;
  float interval;
  int frameCount;  // of 1/60 s
  int expectedCalls;
};

// A call needs the whole interval to have built up: 60 frames make 1 s, and 1 / 0.03 = 33.3 gives
// 33 calls. The rows with 59 and 60 frames pin the edge, where rounding in the summed frame times
// must neither lose the call nor bring it a frame early.
const IntervalCase kIntervals[] = {
    {"every frame", 0.0f, 30, 30},
    {"deal step 0.03 s over one second", 0.03f, 60, 33},
    {"one second clock over one second", 1.0f, 60, 1},
    {"one second clock just short", 1.0f, 59, 0},
    {"one second clock over ten seconds", 1.0f, 600, 10},
    {"auto hint 2 s over 8 s", 2.0f, 480, 4},
};

TEST_F(SchedulerTest, fires_once_per_elapsed_interval) {
  for (const IntervalCase& c : kIntervals) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    s().schedule([&calls](float) { ++calls; }, &targetA, c.interval, false, "k");
    frames(c.frameCount);
    EXPECT_EQ(calls, c.expectedCalls);
    // Without this the next case would reschedule key "k", which keeps the old call-back, tied to
    // a counter that has gone out of scope, and changes only the interval.
    s().unscheduleAllForTarget(&targetA);
  }
}

// The clock gathers 2/60 + 0.1 + 30/60 = 0.633 s, enough for one interval of 0.5 s, and is handed
// 0.5, not the time gathered or the last frame's length. The timer with interval 0 gets each
// frame's own length, so index 2 holds the long frame.
TEST_F(SchedulerTest, call_back_receives_the_time_it_accounts_for) {
  std::vector<float> frameDts, clockDts;
  s().schedule([&](float dt) { frameDts.push_back(dt); }, &targetA, 0.0f, false, "frame");
  s().schedule([&](float dt) { clockDts.push_back(dt); }, &targetA, 0.5f, false, "clock");
  frames(2);
  frames(1, 0.1f);
  frames(30);
  ASSERT_EQ(frameDts.size(), 33u);
  EXPECT_FLOAT_EQ(frameDts[0], kFrame);
  EXPECT_FLOAT_EQ(frameDts[2], 0.1f);
  ASSERT_EQ(clockDts.size(), 1u);
  EXPECT_FLOAT_EQ(clockDts[0], 0.5f);
}

TEST_F(SchedulerTest, rescheduling_only_changes_the_interval) {
  int first = 0, second = 0;
  s().schedule([&](float) { ++first; }, &targetA, 1.0f, false, "tips");
  frames(30);  // half a second already counted
  s().schedule([&](float) { ++second; }, &targetA, 0.75f, false, "tips");
  EXPECT_FLOAT_EQ(s().getInterval("tips", &targetA), 0.75f);
  frames(15);  // 0.75 s in all: fires now under the new interval, not 0.75 s from now
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);  // the original call-back stays
  EXPECT_EQ(s().getScheduledCount(), 1u);
}

// 3.5 s owes three calls in a single update, each handed 1 s, with 0.5 s left to complete the
// fourth. Had the rest of the 100 s been kept as well, the last half second would have brought
// more calls.
TEST_F(SchedulerTest, long_frame_catches_up_within_the_bound) {
  int calls = 0;
  float total = 0;
  s().schedule(
      [&](float dt) {
        ++calls;
        total += dt;
      },
      &targetA, 1.0f, false, "clock");
  frames(1, 3.5f);
  EXPECT_EQ(calls, 3);
  EXPECT_FLOAT_EQ(total, 3.0f);
  frames(1, 0.5f);  // the 0.5 s left over carries
  EXPECT_EQ(calls, 4);
  frames(1, 100.0f);  // a stall: bounded
  EXPECT_EQ(calls, 4 + Scheduler::kMaxCatchUp);
  frames(1, 0.5f);
  EXPECT_EQ(calls, 4 + Scheduler::kMaxCatchUp);  // the rest of the stall was dropped
}

// The first frame runs a, which removes itself and c before c's turn, then b; the second has only
// b left. Removal has to work while update() is still going through the timers.
TEST_F(SchedulerTest, unscheduling_inside_a_call_back) {
  std::vector<std::string> calls;
  s().schedule(
      [&](float) {
        calls.push_back("a");
        s().unschedule("a", &targetA);  // itself
        s().unschedule("c", &targetA);  // one later in this frame
      },
      &targetA, 0.0f, false, "a");
  s().schedule([&](float) { calls.push_back("b"); }, &targetA, 0.0f, false, "b");
  s().schedule([&](float) { calls.push_back("c"); }, &targetA, 0.0f, false, "c");
  frames(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
  EXPECT_FALSE(s().isScheduled("a", &targetA));
}

TEST_F(SchedulerTest, scheduling_inside_a_call_back_starts_next_frame) {
  std::vector<std::string> calls;
  s().schedule(
      [&](float) {
        calls.push_back("outer");
        s().schedule([&](float) { calls.push_back("inner"); }, &targetB, 0.0f, false, "inner");
        s().unschedule("outer", &targetA);
      },
      &targetA, 0.0f, false, "outer");
  frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer"}));
  EXPECT_TRUE(s().isScheduled("inner", &targetB));
  frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

// A repeat count of 0 means a single call. The timer is already gone when that call runs, so
// scheduling the same key from inside makes a new timer instead of merely changing the interval of
// the old one. Five frames leave room for a surplus call to show.
TEST_F(SchedulerTest, call_back_rescheduling_its_own_key_after_its_last_run) {
  int calls = 0;
  s().schedule(
      [&](float) {
        ++calls;
        EXPECT_FALSE(s().isScheduled("once", &targetA));
        if (calls < 3) s().schedule([&](float) { ++calls; }, &targetA, 0.0f, 0, 0.0f, false, "once");
      },
      &targetA, 0.0f, 0, 0.0f, false, "once");
  frames(5);
  EXPECT_EQ(calls, 2);  // the first run, then the replacement once
}

TEST_F(SchedulerTest, delay_and_repeat) {
  std::vector<int> at;
  int frame = 0;
  // First call after 0.1 s, then every 0.05 s, 2 more times.
  s().schedule([&](float) { at.push_back(frame); }, &targetA, 0.05f, 2, 0.1f, false, "r");
  // Stepped by hand instead of with frames(), so the call-back can note the frame number: 0.1 s is
  // 6 frames, and 0.05 s is 3 more each time. Running on to frame 60 shows that nothing follows
  // the third call.
  for (frame = 1; frame <= 60; ++frame) s().update(kFrame);
  EXPECT_EQ(at, (std::vector<int>{6, 9, 12}));
  EXPECT_FALSE(s().isScheduled("r", &targetA));
}

TEST_F(SchedulerTest, paused_targets_skip_and_keep_their_time) {
  int a = 0, b = 0;
  s().schedule([&](float) { ++a; }, &targetA, 0.0f, false, "x");
  s().schedule([&](float) { ++b; }, &targetB, 0.0f, false, "x");
  s().pauseTarget(&targetA);
  frames(3);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  s().resumeTarget(&targetA);
  frames(1);
  EXPECT_EQ(a, 1);
  // Scheduling for a target with no pause state yet takes the flag.
  s().schedule([&](float) { ++a; }, &targetB, 0.0f, true, "y");
  EXPECT_TRUE(s().isTargetPaused(&targetB));
}

// The timer is scheduled first yet runs last, and priority -1 overtakes the earlier 0, so the
// expected order can't come from arrival alone.
TEST_F(SchedulerTest, per_frame_updates_run_by_priority_then_arrival_before_timers) {
  std::vector<std::string> order;
  int c;
  s().schedule([&](float) { order.push_back("timer"); }, &targetA, 0.0f, false, "t");
  s().scheduleUpdate([&](float) { order.push_back("p0 first"); }, &targetA, 0, false);
  s().scheduleUpdate([&](float) { order.push_back("p-1"); }, &targetB, -1, false);
  s().scheduleUpdate([&](float) { order.push_back("p0 second"); }, &c, 0, false);
  frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"p-1", "p0 first", "p0 second", "timer"}));
  s().unscheduleUpdate(&targetB);
  EXPECT_FALSE(s().isUpdateScheduled(&targetB));
  EXPECT_TRUE(s().isUpdateScheduled(&targetA));
}

TEST_F(SchedulerTest, time_scale_stretches_time) {
  int calls = 0;
  s().schedule([&](float) { ++calls; }, &targetA, 1.0f, false, "k");
  s().setTimeScale(2.0f);
  frames(30);
  EXPECT_EQ(calls, 1);
}

// The node forms, as the table uses them.
class Clock : public Node {
 public:
  static Clock* create() {
    auto* c = new Clock();
    c->init();
    c->autorelease();
    return c;
  }
  void tick(float) { ++ticks; }
  void tock(float) { ++tocks; }
  void update(float dt) override { updated += dt; }
  int ticks = 0;
  int tocks = 0;
  float updated = 0;
};

class NodeSchedulingTest : public stagetest::StageTest {};

TEST_F(NodeSchedulingTest, member_call_backs_by_pointer) {
  Clock* clock = Clock::create();
  scene()->addChild(clock);
  clock->schedule(&Clock::tick, 1.0f);
  EXPECT_TRUE(clock->isScheduled(&Clock::tick));
  advance(3.0f);
  EXPECT_EQ(clock->ticks, 3);
  clock->schedule(&Clock::tick, 0.5f);  // only the interval changes
  advance(1.0f);
  EXPECT_EQ(clock->ticks, 5);
  clock->unschedule(&Clock::tick);
  EXPECT_FALSE(clock->isScheduled(&Clock::tick));
  advance(1.0f);
  EXPECT_EQ(clock->ticks, 5);
}

// One node carries both timers, so the member pointer must be part of what tells them apart; 1 s
// holds two intervals of 0.5 s and four of 0.25 s.
TEST_F(NodeSchedulingTest, different_members_are_different_call_backs) {
  Clock* clock = Clock::create();
  scene()->addChild(clock);
  clock->schedule(&Clock::tick, 0.5f);
  clock->schedule(&Clock::tock, 0.25f);
  advance(1.0f);
  EXPECT_EQ(clock->ticks, 2);
  EXPECT_EQ(clock->tocks, 4);
  clock->unschedule(&Clock::tock);
  EXPECT_TRUE(clock->isScheduled(&Clock::tick));
}

TEST_F(NodeSchedulingTest, schedule_update_calls_update_while_running) {
  // Held by a RefPtr because no parent keeps the node alive during the frames before addChild().
  RefPtr<Clock> clock = Clock::create();
  clock->scheduleUpdate();
  frames(5);
  EXPECT_EQ(clock->updated, 0.0f);  // not on stage yet
  scene()->addChild(clock.get());
  frames(6);
  EXPECT_NEAR(clock->updated, 0.1f, 1e-5);
  clock->unscheduleUpdate();
  frames(6);
  EXPECT_NEAR(clock->updated, 0.1f, 1e-5);
}

TEST_F(NodeSchedulingTest, schedule_once_fires_once_after_the_delay) {
  Node* n = Node::create();
  scene()->addChild(n);
  int calls = 0;
  n->scheduleOnce([&](float) { ++calls; }, 0.5f, "once");
  advance(0.45f);
  EXPECT_EQ(calls, 0);
  // 1.45 s in all, long enough for a second call if the timer repeated.
  advance(1.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(n->isScheduled("once"));
}

TEST_F(NodeSchedulingTest, unschedule_all_and_cleanup) {
  Clock* clock = Clock::create();
  scene()->addChild(clock);
  clock->schedule(&Clock::tick, 0.0f);
  clock->schedule([](float) {}, 1.0f, "other");
  clock->scheduleUpdate();
  clock->unscheduleAllCallbacks();
  EXPECT_FALSE(clock->isScheduled(&Clock::tick));
  EXPECT_FALSE(clock->isScheduled("other"));
  EXPECT_FALSE(clock->isUpdateScheduled());
  frames(3);
  EXPECT_EQ(clock->ticks, 0);
}

// What a frame loop may sleep before update() has anything to call.
TEST_F(SchedulerTest, time_to_next_call_is_what_a_loop_may_sleep) {
  EXPECT_EQ(s().timeToNextCall(), std::numeric_limits<double>::infinity()) << "nothing scheduled";

  s().schedule([](float) {}, &targetA, 1.0f, false, "clock");
  frames(24);  // 0.4 s
  EXPECT_NEAR(s().timeToNextCall(), 0.6, 1e-3);
  s().schedule([](float) {}, &targetB, 2.0f, Scheduler::kRepeatForever, 0.25f, false, "delayed");
  EXPECT_NEAR(s().timeToNextCall(), 0.25, 1e-3) << "a delayed first call counts its delay";

  s().pauseTarget(&targetB);
  EXPECT_NEAR(s().timeToNextCall(), 0.6, 1e-3) << "a paused target's calls wait";
  s().setTimeScale(0.5f);
  EXPECT_NEAR(s().timeToNextCall(), 1.2, 1e-3) << "in real time, at half speed";
  s().setTimeScale(1.0f);

  s().scheduleUpdate([](float) {}, &targetB, 0, false);
  EXPECT_NEAR(s().timeToNextCall(), 0.6, 1e-3) << "the per-frame update is paused with its target";
  s().resumeTarget(&targetB);
  EXPECT_EQ(s().timeToNextCall(), 0.0) << "a per-frame update runs every frame";
  // Clears targetB's per-frame update, which would hold the result at 0 and hide what the action
  // does to it.
  s().unscheduleAllForTarget(&targetB);

  RefPtr<Node> node(Node::create());
  // The node has no stage to enter it, so the test calls onEnter() itself and pairs it with
  // onExit() at the end.
  node->onEnter();
  node->runAction(engine::MoveBy::create(0.5f, engine::Vec2(10, 0)));
  EXPECT_EQ(s().timeToNextCall(), 0.0) << "an action steps every frame";
  // The action lasts 30 frames, plus one to spare. The clock then stands at 55 frames, 0.917 s, so
  // it is still short of its call and doesn't bring the 0 back.
  frames(31);
  EXPECT_GT(s().timeToNextCall(), 0.0) << "the finished action no longer counts";
  node->onExit();
}

}  // namespace
