/*
 * Checks 2D affine transforms by sending known points, vectors and rectangles through them. A
 * table covers the basic transforms and the order of composition; the other tests cover inverses,
 * vectors and bounding boxes. Results that involve rotation are compared with a small tolerance,
 * while simple whole-number rectangles are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/AffineTransform.h"

namespace {

using engine::AffineTransform;
using engine::Rect;
using engine::Vec2;

// Sines and cosines of floats are rounded, so a quarter turn may miss zero by a tiny amount.
void expectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << "x";
  EXPECT_NEAR(a.y, b.y, 1e-4) << "y";
}

struct ApplyCase {
  const char* name;
  AffineTransform t;
  Vec2 in, out;
};

// The two composed rows differ only in order: 1 * 2 + 10 = 12, but (1 + 10) * 2 = 22.
const ApplyCase kApply[] = {
    {"identity", AffineTransform::identity(), {3, 4}, {3, 4}},
    {"translation", AffineTransform::translation(10, -2), {3, 4}, {13, 2}},
    {"scaling", AffineTransform::scaling(2, -3), {3, 4}, {6, -12}},
    // Positive degrees turn clockwise with y up.
    {"rotation 90 cw", AffineTransform::rotation(90), {1, 0}, {0, -1}},
    {"rotation 90 cw of up", AffineTransform::rotation(90), {0, 1}, {1, 0}},
    {"rotation -90", AffineTransform::rotation(-90), {1, 0}, {0, 1}},
    {"rotation 180", AffineTransform::rotation(180), {2, 3}, {-2, -3}},
    // (T * S) applies S first.
    {"translate after scale", AffineTransform::translation(10, 0) * AffineTransform::scaling(2, 2), {1, 1}, {12, 2}},
    {"scale after translate", AffineTransform::scaling(2, 2) * AffineTransform::translation(10, 0), {1, 1}, {22, 2}},
};

TEST(AffineTransformTest, apply_and_compose) {
  for (const ApplyCase& c : kApply) {
    SCOPED_TRACE(c.name);
    expectNear(c.t.apply(c.in), c.out);
  }
}

TEST(AffineTransformTest, vectors_ignore_translation) {
  const AffineTransform t = AffineTransform::translation(100, 100) * AffineTransform::scaling(2, 3);
  // As a point, (1, 1) would land on (102, 103); a vector takes only the scaling.
  expectNear(t.applyVector(Vec2(1, 1)), Vec2(2, 3));
}

TEST(AffineTransformTest, inverse_undoes_a_general_transform) {
  const AffineTransform t = AffineTransform::translation(7, -3) * AffineTransform::rotation(33) *
                            AffineTransform::scaling(1.5f, 0.25f) * AffineTransform::translation(-2, 5);
  const AffineTransform inv = t.inverse();
  // Tried in both orders, since an inverse has to undo the transform from either side.
  for (Vec2 p : {Vec2(0, 0), Vec2(10, -4), Vec2(-123, 456)}) {
    expectNear(inv.apply(t.apply(p)), p);
    expectNear(t.apply(inv.apply(p)), p);
  }
}

TEST(AffineTransformTest, singular_inverse_is_identity) {
  // Scaling x by 0 loses that coordinate, so no inverse exists and identity is returned in its
  // place.
  EXPECT_EQ(AffineTransform::scaling(0, 1).inverse(), AffineTransform::identity());
}

TEST(AffineTransformTest, rect_maps_to_its_bounding_box) {
  const Rect r(0, 0, 40, 20);
  EXPECT_EQ(AffineTransform::translation(5, 6).apply(r), Rect(5, 6, 40, 20));
  // The corner (40, 0) turns to (0, -40) and (0, 20) to (20, 0), so the box spans 0 to 20 across
  // and -40 to 0 up.
  const Rect turned = AffineTransform::rotation(90).apply(r);
  EXPECT_NEAR(turned.getMinX(), 0, 1e-4);
  EXPECT_NEAR(turned.getMinY(), -40, 1e-4);
  EXPECT_NEAR(turned.size.width, 20, 1e-4);
  EXPECT_NEAR(turned.size.height, 40, 1e-4);
  // Mirroring moves the origin to -40 so that the width stays positive.
  const Rect mirrored = AffineTransform::scaling(-1, 1).apply(r);
  EXPECT_EQ(mirrored, Rect(-40, 0, 40, 20));
}

}  // namespace
