/*
 * Builds small node trees with a textured sprite at the bottom and checks the opacity or colour
 * the sprite ends up displaying. A displayed value is the node's own value scaled by its parent's
 * displayed one, in fractions of 255, and only where that parent has cascading switched on. The
 * table-driven test and the colour test also draw the scene, so the value in the quad is checked
 * along with the getter. The other two change a parent, or detach the child, and read the getter
 * alone.
 */
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "StageFixture.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Color3B;
using engine::Node;
using engine::RefPtr;
using engine::Sprite;

// Two by two pixels at four bytes each need exactly 16 bytes.
engine::Texture2D* smallTexture() { return engine::Texture2D::create(2, 2, std::vector<uint8_t>(16, 255)); }

std::vector<engine::QuadCommand> quads(const engine::DrawList& list) {
  std::vector<engine::QuadCommand> out;
  for (const auto& cmd : list.commands) {
    if (const auto* q = std::get_if<engine::QuadCommand>(&cmd)) out.push_back(*q);
  }
  return out;
}

struct OpacityCase {
  const char* name;
  uint8_t grandparent, parent, child;
  bool grandparentCascades, parentCascades;
  // In "both cascade" the parent shows 128 * 128 / 255 = 64 and the child's 255 keeps it at 64.
  // With the parent's flag off, whatever the parent shows stops there and the child keeps 255.
  uint8_t expectedChild;  // the child's displayed opacity and quad alpha
};

const OpacityCase kOpacityCases[] = {
    {"no cascading anywhere", 128, 128, 255, false, false, 255},
    {"parent cascades", 255, 128, 255, false, true, 128},
    {"parent cascades onto a half child", 255, 128, 128, false, true, 64},
    {"grandparent cascades but parent does not", 128, 255, 255, true, false, 255},
    {"both cascade", 128, 128, 255, true, true, 64},
    {"transparent parent that cascades", 255, 0, 255, false, true, 0},
};

class NodeOpacityTest : public stagetest::StageTest {};

TEST_F(NodeOpacityTest, opacity_reaches_children_only_through_cascading_parents) {
  for (const OpacityCase& c : kOpacityCases) {
    SCOPED_TRACE(c.name);
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Sprite* child = Sprite::createWithTexture(smallTexture());
    grandparent->addChild(parent);
    parent->addChild(child);
    // Set in an awkward order (cascade flags last) to catch stale displayed values.
    grandparent->setOpacity(c.grandparent);
    parent->setOpacity(c.parent);
    child->setOpacity(c.child);
    grandparent->setCascadeOpacityEnabled(c.grandparentCascades);
    parent->setCascadeOpacityEnabled(c.parentCascades);
    scene()->addChild(grandparent);

    EXPECT_EQ(child->getDisplayedOpacity(), c.expectedChild);
    const auto q = quads(drawScene());
    // Fatal on a mismatch, because the next check indexes the first quad.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].color.a, c.expectedChild);
    // Clears the scene for the next row; a leftover tree would add a second quad.
    grandparent->removeFromParent();
  }
}

TEST_F(NodeOpacityTest, changing_the_parent_later_updates_the_children) {
  Node* parent = Node::create();
  Sprite* child = Sprite::createWithTexture(smallTexture());
  parent->setCascadeOpacityEnabled(true);
  parent->addChild(child);
  scene()->addChild(parent);
  parent->setOpacity(51);
  EXPECT_EQ(child->getDisplayedOpacity(), 51);
  // Switching the flag off must recompute the child at once, or it would stay at 51.
  parent->setCascadeOpacityEnabled(false);
  EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

TEST_F(NodeOpacityTest, a_child_leaving_a_faded_parent_shows_its_own_opacity) {
  Node* parent = Node::create();
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(100);
  Sprite* child = Sprite::createWithTexture(smallTexture());
  // Keeps the sprite alive whatever references the removal drops.
  RefPtr<Sprite> keep(child);
  parent->addChild(child);
  EXPECT_EQ(child->getDisplayedOpacity(), 100);
  child->removeFromParent();
  EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

TEST_F(NodeOpacityTest, colour_cascades_like_opacity) {
  Node* parent = Node::create();
  Sprite* child = Sprite::createWithTexture(smallTexture());
  parent->addChild(child);
  scene()->addChild(parent);
  parent->setColor(Color3B{255, 0, 128});
  child->setColor(Color3B{128, 255, 255});
  EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 255, 255}));
  parent->setCascadeColorEnabled(true);
  // Per channel: red 128 * 255 / 255 = 128, green 255 * 0 / 255 = 0, blue 255 * 128 / 255 = 128.
  EXPECT_EQ(child->getDisplayedColor(), (Color3B{128, 0, 128}));
  const auto q = quads(drawScene());
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].color, engine::Color4B(128, 0, 128, 255));
}

}  // namespace
