/*
 * Exercises the bookkeeping of running actions: finding and stopping them by tag, pausing their
 * node, and above all changing the set of actions or nodes from a call-back while the actions are
 * being stepped. Call-backs here start new actions, stop their own or another node's, or remove
 * nodes from the scene. The checks then count what still runs and where the nodes ended up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scene/StageFixture.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Node.h"

namespace {

using namespace engine;

class ActionManagerTest : public stagetest::StageTest {
 protected:
  // A new node sits at (0, 0), so the positions expected below are simply the distances moved.
  Node* makeNode() {
    Node* n = Node::create();
    scene()->addChild(n);
    return n;
  }
};

TEST_F(ActionManagerTest, call_back_sees_its_action_gone_and_can_start_the_next_flight) {
  // The automatic collection chain: each flight's call-back starts the next
  // flight on the same node.
  Node* card = makeNode();
  std::vector<size_t> runningInCallBack;
  int flights = 0;
  // The function captures itself and the counters by reference, so these locals must outlive the
  // last flight.
  std::function<void()> fly = [&] {
    ++flights;
    auto* move = MoveBy::create(0.1f, Vec2(10, 0));
    auto* seq = Sequence::create(move, CallFunc::create([&] {
                                   // Read before fly() adds the next flight, so any count above 0
                                   // would be the finishing sequence itself.
                                   runningInCallBack.push_back(card->getNumberOfRunningActions());
                                   if (flights < 3) fly();
                                 }));
    seq->setTag(5);
    card->runAction(seq);
  };
  fly();
  // Exactly one flight long: the first flight ends and its call-back starts the second, so flights
  // is 2 while the card has moved only 10. The 0.2 s that follow complete the second and third.
  advance(0.1f);
  EXPECT_EQ(flights, 2);
  EXPECT_VEC_NEAR(card->getPosition(), Vec2(10, 0));  // the new flight waits for the next frame
  advance(0.2f);
  EXPECT_EQ(flights, 3);
  EXPECT_VEC_NEAR(card->getPosition(), Vec2(30, 0));
  // The finishing sequence was already detached each time; only the new
  // flight (started inside the call-back) counts.
  EXPECT_EQ(runningInCallBack, (std::vector<size_t>{0, 0, 0}));
  EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, tags_find_and_stop_actions) {
  Node* n = makeNode();
  Action* a = MoveBy::create(1, Vec2(60, 0));
  a->setTag(1);
  Action* b = RotateBy::create(1, 60);
  b->setTag(2);
  Action* c = ScaleBy::create(1, 2);
  c->setTag(2);
  n->runAction(a);
  n->runAction(b);
  n->runAction(c);
  EXPECT_EQ(n->getActionByTag(1), a);
  // Two actions share tag 2. The lookup returns the one started first, and stopActionByTag removes
  // just that one, which uncovers the other.
  EXPECT_EQ(n->getActionByTag(2), b);
  EXPECT_EQ(n->getActionByTag(3), nullptr);
  n->stopActionByTag(2);
  EXPECT_EQ(n->getActionByTag(2), c);
  n->stopAllActionsByTag(2);
  EXPECT_EQ(n->getActionByTag(2), nullptr);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
  n->stopAction(a);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  frames(3);
  EXPECT_EQ(n->getPosition(), Vec2(0, 0));
}

TEST_F(ActionManagerTest, stopping_inside_a_call_back_is_safe) {
  struct Case {
    const char* name;
    std::function<void(Node* self, Node* other)> inCallBack;
    // A count of 2 for self means its wobble and its sequence both survive. Removing a node
    // without cleanup leaves its actions registered, whereas a plain removeFromParent drops them.
    size_t selfActions, otherActions;  // still running afterwards
  };
  // Self runs a wobble plus the sequence whose call-back acts (its last step,
  // a 1 s move, keeps it running unless stopped); other runs a wobble.
  const Case cases[] = {
      {"stop all on self", [](Node* self, Node*) { self->stopAllActions(); }, 0, 1},
      {"stop all on another node", [](Node*, Node* other) { other->stopAllActions(); }, 2, 0},
      {"remove the other node", [](Node*, Node* other) { other->removeFromParent(); }, 2, 0},
      {"remove self without cleanup", [](Node* self, Node*) { self->removeFromParentAndCleanup(false); }, 2, 1},
      {"stop every action there is", [](Node*, Node*) { ActionManager::getInstance().removeAllActions(); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* self = makeNode();
    Node* other = makeNode();
    // These references keep both nodes alive after a case removes one from the scene, so that
    // their action counts can still be read.
    RefPtr<Node> keepSelf(self), keepOther(other);
    other->runAction(RepeatForever::create(MoveBy::create(1, Vec2(60, 0))));
    self->runAction(RepeatForever::create(MoveBy::create(1, Vec2(0, 60))));
    auto hook = c.inCallBack;
    self->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([=] { hook(self, other); }),
                                     MoveBy::create(1, Vec2(0, 0))));
    // Ten frames are about 0.17 s: well past the 0.05 s delay, so the call-back has run, and well
    // short of the end of the 1 s move after it.
    frames(10);
    EXPECT_EQ(self->getNumberOfRunningActions(), c.selfActions);
    EXPECT_EQ(other->getNumberOfRunningActions(), c.otherActions);
    self->removeFromParent();
    other->removeFromParent();
  }
}

// Call-backs take no time, so both steps would normally run in one frame. Removing the node in the
// first must stop the sequence at once, before the second step is reached.
TEST_F(ActionManagerTest, cleanup_inside_the_final_step_ends_the_rest_of_the_sequence) {
  Node* n = makeNode();
  int after = 0;
  n->runAction(
      Sequence::create(CallFuncN::create([](Node* t) { t->removeFromParent(); }), CallFunc::create([&] { ++after; })));
  frames(2);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(ActionManagerTest, paused_targets_do_not_advance) {
  Node* n = makeNode();
  n->runAction(MoveBy::create(1, Vec2(60, 0)));
  frames(10);
  n->pause();
  frames(10);
  EXPECT_NEAR(n->getPositionX(), 10, 1e-3);
  n->resume();
  frames(10);
  // Ten frames before the pause and ten after it give 20 units. The paused frames are not caught
  // up on resuming, which would give 30.
  EXPECT_NEAR(n->getPositionX(), 20, 1e-3);
}

TEST_F(ActionManagerTest, many_nodes_each_finishing_in_the_same_frame) {
  std::vector<Node*> nodes;
  int calls = 0;
  for (int i = 0; i < 20; ++i) {
    Node* n = makeNode();
    nodes.push_back(n);
    // All 20 sequences end in the same frame, and each removes its own node while the manager is
    // still working through the rest. An entry skipped because of a removal would leave calls
    // below 20.
    n->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFuncN::create([&calls](Node* t) {
                                    ++calls;
                                    t->removeFromParent();
                                  })));
  }
  advance(0.1f);
  EXPECT_EQ(calls, 20);
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
  // This count covers all nodes, so it also catches actions left behind for nodes already removed.
  EXPECT_EQ(ActionManager::getInstance().getNumberOfRunningActions(), 0u);
}

}  // namespace
