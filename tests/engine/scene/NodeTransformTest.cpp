/*
 * Checks how a node's position, anchor, size, scale and rotation turn into a mapping between its
 * own space, its parent's and the world. Single nodes are compared with a table of hand-worked
 * points, then nested nodes are checked both against worked points and by going to node space and
 * back. The last tests read a transform, change the node or its ancestor, and read again, so that
 * a cached result left over from before the change is caught. Comparisons are mostly approximate
 * because rotations bring rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StageFixture.h"
#include "engine/scene/Node.h"

namespace {

using engine::AffineTransform;
using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Size;
using engine::Vec2;

// One row sets up a node and names a single point before and after the mapping. For "scale about
// anchor", (40,20) less the anchor offset (20,10) is (20,10), scaled by (2,3) is (40,30), and plus
// the position is (140,80).
struct TransformCase {
  const char* name;
  Vec2 position;
  Vec2 anchor;
  Size size;
  float scaleX, scaleY;
  float rotation;
  Vec2 local;     // a point in the node's content space
  Vec2 expected;  // where it lands in the parent's space
};

// Worked by hand from p' = T(position) R(rotation) S(scale) T(-anchor*size) p,
// with a positive rotation turning clockwise (y up).
const TransformCase kTransformCases[] = {
    {"identity", {0, 0}, {0, 0}, {10, 10}, 1, 1, 0, {3, 4}, {3, 4}},
    {"translate", {100, 50}, {0, 0}, {10, 10}, 1, 1, 0, {3, 4}, {103, 54}},
    {"anchor centre", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {0, 0}, {80, 40}},
    {"anchor point sits at position", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {20, 10}, {100, 50}},
    {"scale about anchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 3, 0, {40, 20}, {140, 80}},
    {"rotate 90 clockwise", {0, 0}, {0, 0}, {10, 10}, 1, 1, 90, {1, 0}, {0, -1}},
    {"rotate -90 counter-clockwise", {0, 0}, {0, 0}, {10, 10}, 1, 1, -90, {1, 0}, {0, 1}},
    // Anchor (0.5,0.5) of a 40x20 node, scale 2 then rotate 90 cw about it:
    // corner (40,20) is (+20,+10) from the anchor -> scaled (+40,+20) ->
    // rotated cw (+20,-40) -> plus position.
    {"anchored scaled rotated", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 2, 90, {40, 20}, {120, 10}},
    {"non-uniform scale then rotate 180", {10, 10}, {0, 0}, {4, 4}, 2, 0.5f, 180, {1, 2}, {8, 9}},
};

class NodeTransformTest : public stagetest::StageTest {};

TEST_F(NodeTransformTest, node_to_parent_follows_the_formula) {
  for (const TransformCase& c : kTransformCases) {
    SCOPED_TRACE(c.name);
    // The node stands outside any tree at first, so the test holds its own reference through the
    // add and the removal.
    RefPtr<Node> node = Node::create();
    node->setContentSize(c.size);
    node->setAnchorPoint(c.anchor);
    node->setPosition(c.position);
    node->setScale(c.scaleX, c.scaleY);
    node->setRotation(c.rotation);
    EXPECT_VEC_NEAR(node->getNodeToParentTransform().apply(c.local), c.expected);
    // Under a root at the origin, world space is the parent's space.
    scene()->addChild(node.get());
    EXPECT_VEC_NEAR(node->convertToWorldSpace(c.local), c.expected);
    // The same row read backwards, which tests the inverse without extra data.
    EXPECT_VEC_NEAR(node->convertToNodeSpace(c.expected), c.local);
    node->removeFromParent();
  }
}

TEST_F(NodeTransformTest, nested_nodes_compose_parent_after_child) {
  Node* outer = Node::create();
  outer->setPosition(Vec2(100, 100));
  outer->setRotation(90);
  Node* inner = Node::create();
  inner->setPosition(Vec2(10, 0));
  inner->setScale(2);
  outer->addChild(inner);
  scene()->addChild(outer);
  // inner maps (1,0) to (12,0) in outer; outer turns that clockwise to (0,-12)
  // and moves it to (100,88).
  EXPECT_VEC_NEAR(inner->convertToWorldSpace(Vec2(1, 0)), Vec2(100, 88));
  // The inverse has to undo the outer node first and the inner one second.
  EXPECT_VEC_NEAR(inner->convertToNodeSpace(Vec2(100, 88)), Vec2(1, 0));
  const AffineTransform w = inner->getNodeToWorldTransform();
  const AffineTransform inv = inner->getWorldToNodeTransform();
  // A matrix times its inverse is the identity in either order, so this holds whichever factor is
  // applied first.
  EXPECT_VEC_NEAR((w * inv).apply(Vec2(37, -5)), Vec2(37, -5));
}

TEST_F(NodeTransformTest, convert_round_trips_through_a_deep_chain) {
  Node* parent = scene();
  std::vector<Node*> chain;
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<float>(i);
    Node* n = Node::create();
    n->setContentSize(Size(30, 40));
    n->setAnchorPoint(Vec2(0.25f, 0.75f));
    n->setPosition(Vec2(5.0f * k, -3.0f * k));
    n->setRotation(17.0f * k);
    // Both factors stay above zero, ending at 1.5 and 0.75 for the sixth node, so each transform
    // can be inverted. Unequal factors combined with rotation also shear the nested spaces, which
    // a shortcut inverse for plain rotation and scale would get wrong.
    n->setScale(1.0f + 0.1f * k, 1.0f - 0.05f * k);
    parent->addChild(n);
    // The next node hangs under this one, so after the loop this variable names the deepest node.
    parent = n;
  }
  for (Vec2 p : {Vec2(0, 0), Vec2(123, -45), Vec2(-7.5f, 300)}) {
    EXPECT_VEC_NEAR(parent->convertToWorldSpace(parent->convertToNodeSpace(p)), p);
  }
}

// The anchor lies (20,10) inside the 40x20 node, so AR results differ from the plain ones by just
// that offset: world (205,101) is (5,1) from the anchor and (25,11) from the corner.
TEST_F(NodeTransformTest, ar_variants_measure_from_the_anchor) {
  Node* node = Node::create();
  node->setContentSize(Size(40, 20));
  node->setAnchorPoint(Vec2(0.5f, 0.5f));
  node->setPosition(Vec2(200, 100));
  scene()->addChild(node);
  EXPECT_VEC_NEAR(node->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(200, 100));
  EXPECT_VEC_NEAR(node->convertToWorldSpace(Vec2(0, 0)), Vec2(180, 90));
  EXPECT_VEC_NEAR(node->convertToNodeSpaceAR(Vec2(205, 101)), Vec2(5, 1));
  EXPECT_VEC_NEAR(node->convertToNodeSpace(Vec2(205, 101)), Vec2(25, 11));
}

TEST_F(NodeTransformTest, bounding_box_is_the_hull_in_parent_space) {
  RefPtr<Node> node = Node::create();
  node->setContentSize(Size(40, 20));
  node->setAnchorPoint(Vec2(0.5f, 0.5f));
  node->setPosition(Vec2(100, 50));
  EXPECT_EQ(node->getBoundingBox(), Rect(80, 40, 40, 20));
  // A quarter turn about the centre (100,50) swaps width and height, so the box becomes 20x40 and
  // its lowest corner moves to (90,30).
  node->setRotation(90);
  const Rect r = node->getBoundingBox();
  EXPECT_NEAR(r.getMinX(), 90, 1e-3);
  EXPECT_NEAR(r.getMinY(), 30, 1e-3);
  EXPECT_NEAR(r.size.width, 20, 1e-3);
  EXPECT_NEAR(r.size.height, 40, 1e-3);
}

// Every setter must invalidate the cached transform: a stale cache shows up
// as the old mapping after the change.
TEST_F(NodeTransformTest, every_geometry_setter_refreshes_the_cached_transform) {
  struct Setter {
    const char* name;
    void (*apply)(Node&);
  };
  const Setter setters[] = {
      {"position", [](Node& n) { n.setPosition(Vec2(7, 9)); }},
      {"positionX", [](Node& n) { n.setPositionX(7); }},
      {"positionY", [](Node& n) { n.setPositionY(9); }},
      {"anchor", [](Node& n) { n.setAnchorPoint(Vec2(1, 1)); }},
      {"content size", [](Node& n) { n.setContentSize(Size(50, 50)); }},
      {"scale", [](Node& n) { n.setScale(3); }},
      {"scaleX", [](Node& n) { n.setScaleX(3); }},
      {"scaleY", [](Node& n) { n.setScaleY(3); }},
      {"rotation", [](Node& n) { n.setRotation(45); }},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.name);
    RefPtr<Node> node = Node::create();
    node->setContentSize(Size(10, 10));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // This read comes before the setter so that there is a cached transform to go stale. The
    // corner (10,10) is used because the anchor point (5,5) would stay put under scale and
    // rotation, hiding a missed refresh.
    const Vec2 before = node->getNodeToParentTransform().apply(Vec2(10, 10));
    s.apply(*node);
    // A twin that has its setter applied before its first read cannot hold an old mapping, so it
    // supplies the right answer.
    RefPtr<Node> fresh = Node::create();
    fresh->setContentSize(Size(10, 10));
    fresh->setAnchorPoint(Vec2(0.5f, 0.5f));
    s.apply(*fresh);
    const Vec2 after = node->getNodeToParentTransform().apply(Vec2(10, 10));
    // Guards against a setter that changes nothing, where the comparison with the twin alone could
    // pass.
    EXPECT_FALSE(stagetest::near(before, after));
    EXPECT_VEC_NEAR(after, fresh->getNodeToParentTransform().apply(Vec2(10, 10)));
  }
}

TEST_F(NodeTransformTest, world_transform_follows_an_ancestor_moving) {
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  scene()->addChild(parent);
  // Reads the child's world mapping before the parent moves; the second read must not reuse it.
  EXPECT_VEC_NEAR(child->convertToWorldSpace(Vec2(1, 1)), Vec2(1, 1));
  parent->setPosition(Vec2(50, 60));
  EXPECT_VEC_NEAR(child->convertToWorldSpace(Vec2(1, 1)), Vec2(51, 61));
}

}  // namespace
