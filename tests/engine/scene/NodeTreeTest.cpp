/*
 * Tests the scene tree itself: draw order, visibility, lookups, reference counts and the calls a
 * node gets as it enters and leaves the stage. Two helper nodes make the results readable: one
 * draws its name as text, so a draw list flattens to a string, and the other writes each lifecycle
 * call to a journal shared by the test. Nodes are built first and mostly attached to the fixture's
 * running scene afterwards, which is the moment the enter calls fire.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "StageFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

using engine::DrawList;
using engine::Node;
using engine::RefPtr;
using engine::Size;

// Draws its name as a text command, so a draw list reads as the draw order.
class Mark : public Node {
 public:
  // Autorelease hands the creation reference to the pool, so the returned pointer is not owning:
  // the caller must add the node to a parent or hold it in a RefPtr before the pool drains.
  static Mark* create(const std::string& name) {
    auto* m = new Mark();
    m->init();
    m->setName(name);
    m->autorelease();
    return m;
  }
  void draw(DrawList& list, const engine::AffineTransform&) override {
    engine::TextCommand t;
    t.text = getName();
    list.commands.emplace_back(t);
  }
};

std::string order(const DrawList& list) {
  std::string out;
  for (const auto& cmd : list.commands) {
    // Commands of other kinds are skipped, and the separator goes in only once there is text
    // before it.
    if (const auto* t = std::get_if<engine::TextCommand>(&cmd)) out += (out.empty() ? "" : " ") + t->text;
  }
  return out;
}

// Records lifecycle calls.
class Probe : public Node {
 public:
  static Probe* create(std::vector<std::string>* journal, const std::string& name) {
    auto* p = new Probe();
    p->init();
    // Must be set before the node can enter a scene, because the hooks write through the pointer
    // without a null check.
    p->journal_ = journal;
    p->setName(name);
    p->autorelease();
    return p;
  }
  void onEnter() override {
    // The base call comes first and brings the children in, so a child's entry lands in the
    // journal ahead of its parent's. The other hooks keep the same order.
    Node::onEnter();
    journal_->push_back("enter " + getName());
  }
  void onEnterTransitionDidFinish() override {
    Node::onEnterTransitionDidFinish();
    journal_->push_back("finish " + getName());
  }
  void onExit() override {
    Node::onExit();
    journal_->push_back("exit " + getName());
  }
  void cleanup() override {
    Node::cleanup();
    journal_->push_back("cleanup " + getName());
  }

 private:
  // Not owned; the vector has to outlive the probe.
  std::vector<std::string>* journal_ = nullptr;
};

class NodeTreeTest : public stagetest::StageTest {
 protected:
  // Outlives the nodes that write to it (they go at tear-down).
  std::vector<std::string> journal;
};

TEST_F(NodeTreeTest, children_draw_by_z_then_arrival_with_negative_z_under_the_parent) {
  Mark* parent = Mark::create("P");
  parent->addChild(Mark::create("a0"));  // z 0, first
  parent->addChild(Mark::create("b-1"), -1);
  parent->addChild(Mark::create("c2"), 2);
  parent->addChild(Mark::create("d0"));  // z 0, second
  parent->addChild(Mark::create("e-5"), -5);
  parent->addChild(Mark::create("f0"), 0);  // z 0, third
  scene()->addChild(parent);
  // Negative children come first, lowest z leading, then the parent, then the rest by rising z.
  // The three at z 0 keep the order they were added in.
  EXPECT_EQ(order(drawScene()), "e-5 b-1 P a0 d0 f0 c2");
}

TEST_F(NodeTreeTest, reorder_puts_a_child_after_its_new_equals) {
  Mark* parent = Mark::create("P");
  Mark* a = Mark::create("a");
  Mark* b = Mark::create("b");
  Mark* c = Mark::create("c");
  parent->addChild(a, 1);
  parent->addChild(b, 1);
  parent->addChild(c, 2);
  scene()->addChild(parent);
  parent->reorderChild(a, 1);  // same z: moves behind b anyway
  EXPECT_EQ(order(drawScene()), "P b a c");
  c->setLocalZOrder(0);
  // At z 0, c now sorts ahead of the two at z 1, whose order b, a from the earlier move is kept.
  EXPECT_EQ(order(drawScene()), "P c b a");
  // After a draw the child list itself is in sorted order.
  EXPECT_EQ(parent->getChildren().front(), c);
}

TEST_F(NodeTreeTest, invisible_subtree_emits_nothing) {
  Mark* parent = Mark::create("P");
  Mark* hidden = Mark::create("H");
  hidden->addChild(Mark::create("under-hidden"));
  hidden->addChild(Mark::create("under-hidden-neg"), -1);
  parent->addChild(hidden);
  parent->addChild(Mark::create("shown"));
  scene()->addChild(parent);
  hidden->setVisible(false);
  EXPECT_EQ(order(drawScene()), "P shown");
  hidden->setVisible(true);
  // A negative z counts only within its own parent: the node at -1 goes under H but still over P.
  EXPECT_EQ(order(drawScene()), "P under-hidden-neg H under-hidden shown");
}

TEST_F(NodeTreeTest, lookups_by_name_and_tag_see_direct_children_only) {
  Node* parent = Node::create();
  Node* child = Node::create();
  Node* grandchild = Node::create();
  // The third argument picks the overload: a string sets the name, an integer sets the tag. This
  // child gets a name only, which is why its tag is still the default further down.
  parent->addChild(child, 0, "child");
  child->addChild(grandchild, 3, 42);
  grandchild->setName("deep");
  scene()->addChild(parent);

  EXPECT_EQ(parent->getChildByName("child"), child);
  EXPECT_EQ(parent->getChildByName("deep"), nullptr);
  EXPECT_EQ(child->getChildByName("deep"), grandchild);
  EXPECT_EQ(child->getChildByTag(42), grandchild);
  EXPECT_EQ(parent->getChildByTag(42), nullptr);
  EXPECT_EQ(grandchild->getTag(), 42);
  EXPECT_EQ(grandchild->getLocalZOrder(), 3);
  EXPECT_EQ(child->getTag(), -1);  // the default tag
  EXPECT_EQ(grandchild->getParent(), child);
  EXPECT_EQ(grandchild->getScene(), scene());
  EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(NodeTreeTest, parent_holds_its_children) {
  // Nothing else holds this parent, so without the RefPtr the drain below would destroy it along
  // with its child.
  RefPtr<Node> parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  engine::AutoreleasePool::instance().drain();
  // Only the parent's reference is left.
  EXPECT_EQ(child->getReferenceCount(), 1u);
  // Lifts the count to two, so that removal brings it back to one instead of freeing the child
  // before it is read.
  RefPtr<Node> keep(child);
  parent->removeChild(child);
  EXPECT_EQ(child->getReferenceCount(), 1u);
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTreeTest, remove_by_name_tag_and_all) {
  Node* parent = Node::create();
  parent->addChild(Node::create(), 0, "x");
  parent->addChild(Node::create(), 0, 7);
  parent->addChild(Node::create());
  scene()->addChild(parent);
  parent->removeChildByName("x");
  EXPECT_EQ(parent->getChildByName("x"), nullptr);
  parent->removeChildByTag(7);
  EXPECT_EQ(parent->getChildByTag(7), nullptr);
  EXPECT_EQ(parent->getChildrenCount(), 1u);
  parent->removeAllChildren();
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  parent->removeChildByName("absent");  // nothing to do, no crash
}

TEST_F(NodeTreeTest, nodes_run_only_under_the_running_scene) {
  Probe* a = Probe::create(&journal, "a");
  Probe* b = Probe::create(&journal, "b");
  // Joining a parent that is not running fires no lifecycle call.
  a->addChild(b);
  EXPECT_FALSE(a->isRunning());
  EXPECT_TRUE(journal.empty());

  scene()->addChild(a);
  EXPECT_TRUE(a->isRunning());
  EXPECT_TRUE(b->isRunning());
  // The finish calls start only once the whole subtree has entered, and both passes go child
  // first.
  EXPECT_EQ(journal, (std::vector<std::string>{"enter b", "enter a", "finish b", "finish a"}));

  journal.clear();
  RefPtr<Probe> keep(a);
  // Passing false stops at the exit calls, so the subtree can go back on stage below.
  a->removeFromParentAndCleanup(false);
  EXPECT_FALSE(a->isRunning());
  EXPECT_FALSE(b->isRunning());
  EXPECT_EQ(journal, (std::vector<std::string>{"exit b", "exit a"}));

  journal.clear();
  scene()->addChild(a);
  a->removeFromParent();
  // Plain removal cleans up as well, and only after every node in the subtree has exited.
  EXPECT_EQ(journal, (std::vector<std::string>{"enter b", "enter a", "finish b", "finish a", "exit b", "exit a",
                                               "cleanup b", "cleanup a"}));
}

// A child that adds a sibling from its onEnter: the sibling must enter once.
class AddsSibling : public Node {
 public:
  // The sibling is kept as a raw pointer, so it must still be alive when this node enters.
  static AddsSibling* create(Node* sibling) {
    auto* n = new AddsSibling();
    n->init();
    n->sibling_ = sibling;
    n->autorelease();
    return n;
  }
  void onEnter() override {
    Node::onEnter();
    // The member is cleared before addChild runs, so entering again adds nothing. The call also
    // grows the parent's child list while that parent may still be walking it to bring its
    // children in.
    if (sibling_) getParent()->addChild(std::exchange(sibling_, nullptr));
  }

 private:
  Node* sibling_ = nullptr;
};

TEST_F(NodeTreeTest, child_added_during_enter_enters_exactly_once) {
  Node* holder = Node::create();
  Probe* late = Probe::create(&journal, "late");
  holder->addChild(AddsSibling::create(late));
  scene()->addChild(holder);
  EXPECT_TRUE(late->isRunning());
  // The sibling could be entered by addChild and again by the holder's walk over its children; one
  // line of each kind shows that only one of them did it.
  EXPECT_EQ(journal, (std::vector<std::string>{"enter late", "finish late"}));
}

TEST_F(NodeTreeTest, scene_and_layer_take_the_design_size) {
  // The design size is static and shared by all scenes, so it is saved here and put back at the
  // end. The checks between are non-fatal, so a failure still reaches the restore.
  const Size saved = engine::Scene::getDesignSize();
  engine::Scene::setDesignSize(Size(720, 1280));
  RefPtr<engine::Scene> s = engine::Scene::create();
  RefPtr<engine::Layer> l = engine::Layer::create();
  EXPECT_EQ(s->getContentSize(), Size(720, 1280));
  EXPECT_EQ(l->getContentSize(), Size(720, 1280));
  EXPECT_EQ(l->getAnchorPoint(), engine::Vec2(0, 0));
  engine::Scene::setDesignSize(saved);
}

}  // namespace
