/*
 * Steps a stage frame by frame and checks what happens to a node's actions and scheduled
 * call-backs when the node is removed, added again or destroyed. Removal with cleanup ends them
 * for the whole subtree, removal without it only pauses them, and destruction must leave nothing
 * behind in the action manager or the scheduler. Several tests let a node remove itself from
 * inside its own call-back, where the code that is running belongs to the node being dropped.
 * Reference counts matter throughout: a parent holds its children, so a test that goes on using a
 * removed node takes a RefPtr first.
 */
#include <gtest/gtest.h>

#include "StageFixture.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/scene/Node.h"
#include "engine/scheduler/Scheduler.h"

namespace {

using engine::CallFunc;
using engine::CallFuncN;
using engine::MoveBy;
using engine::Node;
using engine::RefPtr;
using engine::RepeatForever;
using engine::Sequence;
using engine::Vec2;

// Plain pointers that own nothing: the scene holds the parent and the parent holds the child. Keep
// a RefPtr to the parent before taking it off the stage.
struct Animated {
  Node* parent = nullptr;
  Node* child = nullptr;  // the descendant whose animation we watch
};

class NodeLifetimeTest : public stagetest::StageTest {
 protected:
  // parent -> child; the child moves 1 unit a frame (60/s) and ticks a counter.
  Animated makeAnimated() {
    Animated a;
    a.parent = Node::create();
    a.child = Node::create();
    a.parent->addChild(a.child);
    scene()->addChild(a.parent);
    // Repeats without end, so if the action stops it was stopped from outside and did not simply
    // finish.
    a.child->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(60, 0))));
    a.child->schedule([this](float) { ++ticks_; }, "tick");
    return a;
  }
  int ticks_ = 0;
};

TEST_F(NodeLifetimeTest, removing_with_cleanup_stops_descendant_actions_and_schedules_for_good) {
  Animated a = makeAnimated();
  // Keeps the parent, and through it the child, alive while neither is on the stage.
  RefPtr<Node> keep(a.parent);
  frames(6);
  EXPECT_EQ(ticks_, 6);
  EXPECT_NEAR(a.child->getPositionX(), 6, 1e-3);

  a.parent->removeFromParentAndCleanup(true);
  EXPECT_EQ(a.child->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(a.child->isScheduled("tick"));

  scene()->addChild(a.parent);  // back on stage: nothing resumes
  frames(6);
  EXPECT_EQ(ticks_, 6);
  EXPECT_NEAR(a.child->getPositionX(), 6, 1e-3);
}

TEST_F(NodeLifetimeTest, removing_without_cleanup_pauses_and_re_adding_resumes) {
  Animated a = makeAnimated();
  RefPtr<Node> keep(a.parent);
  frames(6);
  a.parent->removeFromParentAndCleanup(false);
  // Without cleanup the action and the schedule stay registered; they are merely not stepped.
  EXPECT_EQ(a.child->getNumberOfRunningActions(), 1u);
  EXPECT_TRUE(a.child->isScheduled("tick"));

  frames(30);  // off stage: frozen
  EXPECT_EQ(ticks_, 6);
  EXPECT_NEAR(a.child->getPositionX(), 6, 1e-3);

  scene()->addChild(a.parent);
  frames(6);
  // 6 ticks from before plus 6 now. The 30 frames off stage are not made up for.
  EXPECT_EQ(ticks_, 12);
  EXPECT_NEAR(a.child->getPositionX(), 12, 1e-3);
}

TEST_F(NodeLifetimeTest, actions_and_schedules_wait_while_the_node_is_off_stage) {
  // No parent holds this node yet, so the test must do so itself while the frames run.
  RefPtr<Node> node = Node::create();
  int ticks = 0;
  node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
  node->schedule([&ticks](float) { ++ticks; }, "tick");
  frames(10);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(node->getPositionX(), 0);
  scene()->addChild(node.get());
  frames(10);
  EXPECT_EQ(ticks, 10);
  EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
}

TEST_F(NodeLifetimeTest, node_removing_itself_in_its_own_action_call_back) {
  Node* node = Node::create();
  scene()->addChild(node);
  int after = 0;
  node->runAction(Sequence::create(engine::DelayTime::create(0.1f),
                                   CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                   CallFunc::create([&after] { ++after; })));
  // The delay of 0.1 s takes 6 frames at 60 a second. Twelve leave ample time for the last
  // call-back to run if the sequence had not been ended.
  frames(12);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
  EXPECT_EQ(after, 0);  // removal with cleanup ended the rest of the sequence
}

TEST_F(NodeLifetimeTest, node_released_by_its_own_call_back_is_destroyed_after_it) {
  // The only reference is the parent's; the call-back drops it.
  Node* node = Node::create();
  scene()->addChild(node);
  // A new node still carries the reference that the pool will release. Draining now leaves only
  // the parent's, so the removal below really drops the last one held outside the action manager.
  engine::AutoreleasePool::instance().drain();
  ASSERT_EQ(node->getReferenceCount(), 1u);
  bool ran = false;
  // The first move lasts 3 frames, so the removal comes mid-sequence. The second move is there so
  // that a manager that carried on would step a node already released.
  node->runAction(Sequence::create(MoveBy::create(0.05f, Vec2(1, 0)), CallFunc::create([node, &ran] {
                                     node->removeFromParent();
                                     // Still alive here: the action manager holds it while stepping.
                                     ran = node->getParent() == nullptr && node->getReferenceCount() == 1u;
                                   }),
                                   MoveBy::create(0.05f, Vec2(1, 0))));
  frames(10);
  EXPECT_TRUE(ran);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
  EXPECT_EQ(engine::ActionManager::getInstance().getNumberOfRunningActions(), 0u);
}

TEST_F(NodeLifetimeTest, node_removing_itself_from_a_scheduled_call_back) {
  Node* node = Node::create();
  scene()->addChild(node);
  engine::AutoreleasePool::instance().drain();
  int calls = 0;
  // As with actions, the parent's reference is the last one outside the engine, so the scheduler
  // must get through the node going away during its own call-back.
  node->schedule(
      [node, &calls](float) {
        ++calls;
        node->removeFromParent();
      },
      "bye");
  // Five frames would give five calls if the schedule outlived the removal.
  frames(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(NodeLifetimeTest, remove_self_action_removes_and_cleans_up) {
  Node* node = Node::create();
  Node* child = Node::create();
  node->addChild(child);
  // Lets the child's action count be read after its parent is gone.
  RefPtr<Node> keepChild(child);
  scene()->addChild(node);
  child->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(1, 0))));
  node->runAction(Sequence::create(engine::DelayTime::create(0.05f), engine::RemoveSelf::create()));
  // The delay takes 3 frames, and the fourth leaves room for the removal. The child's endless
  // action can only have stopped through cleanup that reached down to it.
  frames(4);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
  EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeLifetimeTest, destroying_a_node_with_running_actions_forgets_them) {
  {
    RefPtr<Node> node = Node::create();
    scene()->addChild(node.get());
    node->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(1, 0))));
    node->schedule([](float) {}, "noop");
    frames(2);
    // Action and schedule are still registered at this point, so it is left to the node's
    // destruction to take them out.
    node->removeFromParentAndCleanup(false);  // keeps its actions
  }
  engine::AutoreleasePool::instance().drain();  // last reference gone
  EXPECT_EQ(engine::ActionManager::getInstance().getNumberOfRunningActions(), 0u);
  EXPECT_EQ(engine::Scheduler::getInstance().getScheduledCount(), 0u);
  frames(3);  // nothing dangling is stepped (ASan would tell)
}

TEST_F(NodeLifetimeTest, node_lifted_to_a_new_parent_mid_flight_can_fly_again) {
  // The card pattern: remove from the old parent (stopping its actions),
  // add to another, start a new flight.
  Node* a = Node::create();
  Node* b = Node::create();
  Node* card = Node::create();
  scene()->addChild(a);
  scene()->addChild(b);
  a->addChild(card);
  card->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
  frames(3);
  // The old parent's reference would otherwise be the last, and the card would be destroyed
  // between the two parents.
  RefPtr<Node> hold(card);
  card->removeFromParent();
  b->addChild(card);
  EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
  // About 5 by now: 3 frames at 100 units a second. It must not change during the second flight,
  // which moves only upwards; a change would mean the first flight had resumed.
  const float x = card->getPositionX();
  card->runAction(MoveBy::create(0.1f, Vec2(0, 10)));
  frames(6);
  EXPECT_NEAR(card->getPositionX(), x, 1e-4);
  EXPECT_NEAR(card->getPositionY(), 10, 1e-3);
}

}  // namespace
