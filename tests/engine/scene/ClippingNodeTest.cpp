/*
 * Checks the order of draw commands that a clipping node emits, without any rendering. Small
 * marker nodes write their names into the draw list, describe() flattens that list into one
 * string, and the tests compare it with the expected sequence of stencil markers and names. The
 * remaining tests read single commands for the threshold, the inversion flag and the stencil's
 * world position, and follow the stencil's running state when it is swapped or taken off stage.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "StageFixture.h"
#include "engine/actions/MoveBy.h"
#include "engine/scene/ClippingNode.h"

namespace {

using engine::ClippingNode;
using engine::DrawList;
using engine::Node;

class Mark : public Node {
 public:
  static Mark* create(const std::string& name) {
    auto* m = new Mark();
    m->init();
    m->setName(name);
    m->autorelease();
    return m;
  }
  // Keeps the world transform as well as the name, so a test can check where the node would be
  // drawn.
  void draw(DrawList& list, const engine::AffineTransform& toWorld) override {
    engine::TextCommand t;
    t.text = getName();
    t.transform = toWorld;
    list.commands.emplace_back(t);
  }
};

// The draw list as words: stencil markers and the names the marks draw.
std::string describe(const DrawList& list) {
  std::string out;
  for (const auto& cmd : list.commands) {
    std::string word;
    if (const auto* t = std::get_if<engine::TextCommand>(&cmd)) word = t->text;
    if (std::holds_alternative<engine::StencilBegin>(cmd)) word = "[begin";
    if (std::holds_alternative<engine::StencilContent>(cmd)) word = "|";
    if (std::holds_alternative<engine::StencilEnd>(cmd)) word = "end]";
    // The space goes in front of a word once out holds text, so the result has no leading or
    // trailing blank. An empty draw list gives "".
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

class ClippingNodeTest : public stagetest::StageTest {};

TEST_F(ClippingNodeTest, emits_stencil_then_clipped_content) {
  ClippingNode* clip = ClippingNode::create(Mark::create("stencil"));
  clip->addChild(Mark::create("first"), 1);
  // Added second but drawn first because of its z order of -1. It must still come after the "|"
  // marker, since a negative order does not move a child into the stencil part.
  clip->addChild(Mark::create("under"), -1);
  clip->addChild(Mark::create("second"), 2);
  scene()->addChild(Mark::create("before"));
  scene()->addChild(clip);
  scene()->addChild(Mark::create("after"));
  EXPECT_EQ(describe(drawScene()), "before [begin stencil | under first second end] after");
}

TEST_F(ClippingNodeTest, nested_clipping_nests_the_markers) {
  ClippingNode* outer = ClippingNode::create(Mark::create("s1"));
  ClippingNode* inner = ClippingNode::create(Mark::create("s2"));
  inner->addChild(Mark::create("x"));
  outer->addChild(inner);
  scene()->addChild(outer);
  EXPECT_EQ(describe(drawScene()), "[begin s1 | [begin s2 | x end] end]");
}

TEST_F(ClippingNodeTest, threshold_and_inversion_reach_the_begin_marker) {
  struct Case {
    float threshold;
    bool inverted;
    float expectedThreshold;
  };
  // 1 means "no alpha test": a threshold no alpha can fail to exceed.
  const Case cases[] = {{0.0f, false, 0.0f}, {0.5f, true, 0.5f}, {1.0f, false, -1.0f}};
  for (const Case& c : cases) {
    ClippingNode* clip = ClippingNode::create(Mark::create("s"));
    clip->setAlphaThreshold(c.threshold);
    clip->setInverted(c.inverted);
    scene()->addChild(clip);
    // The list stays in a local because begin points into its storage.
    const DrawList list = drawScene();
    ASSERT_FALSE(list.commands.empty());
    const auto* begin = std::get_if<engine::StencilBegin>(&list.commands[0]);
    ASSERT_NE(begin, nullptr);
    EXPECT_FLOAT_EQ(begin->alphaThreshold, c.expectedThreshold);
    EXPECT_EQ(begin->inverted, c.inverted);
    // Without this the clip from the previous case would still be drawn first, and commands[0]
    // would be its marker instead of the new one.
    clip->removeFromParent();
  }
}

TEST_F(ClippingNodeTest, without_a_stencil_children_draw_unclipped) {
  ClippingNode* clip = ClippingNode::create();
  clip->addChild(Mark::create("x"));
  scene()->addChild(clip);
  EXPECT_EQ(describe(drawScene()), "x");
}

TEST_F(ClippingNodeTest, invisible_clipping_node_emits_no_markers) {
  ClippingNode* clip = ClippingNode::create(Mark::create("s"));
  clip->addChild(Mark::create("x"));
  clip->setVisible(false);
  scene()->addChild(clip);
  EXPECT_EQ(describe(drawScene()), "");
}

TEST_F(ClippingNodeTest, stencil_lives_in_the_clipping_node_space_and_runs_on_stage) {
  Mark* stencil = Mark::create("s");
  ClippingNode* clip = ClippingNode::create(stencil);
  clip->setPosition(engine::Vec2(100, 50));
  scene()->addChild(clip);
  EXPECT_TRUE(stencil->isRunning());
  stencil->runAction(engine::MoveBy::create(0.1f, engine::Vec2(6, 0)));
  // Six frames at 60 a second cover the 0.1 s move, so x becomes 100 + 6 = 106 while y stays 50.
  frames(6);
  const DrawList list = drawScene();
  // Index 0 is the begin marker, so index 1 is the text drawn by the stencil.
  const auto* t = std::get_if<engine::TextCommand>(&list.commands[1]);
  ASSERT_NE(t, nullptr);
  EXPECT_VEC_NEAR(t->transform.apply(engine::Vec2(0, 0)), engine::Vec2(106, 50));
  // Both raw pointers are read after the tree has let go of them, so the test needs references of
  // its own.
  engine::RefPtr<ClippingNode> keep(clip);
  engine::RefPtr<Mark> keepStencil(stencil);
  Mark* replacement = Mark::create("s2");
  clip->setStencil(replacement);  // swapped while on stage
  EXPECT_FALSE(stencil->isRunning());
  EXPECT_TRUE(replacement->isRunning());
  clip->removeFromParent();
  EXPECT_FALSE(replacement->isRunning());
}

}  // namespace
