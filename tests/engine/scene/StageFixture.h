#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/Vec2.h"
#include "support/Stage.h"

namespace stagetest {

constexpr float kFrame = harness::Stage::kFrame;

// The harness's stage as a fixture. An error line fails the test by
// default, because the code under test should not log errors on its good
// paths; a test that provokes one says so with log().setFailOnError(false).
class StageTest : public ::testing::Test, public harness::Stage {
 protected:
  StageTest() : harness::Stage(true) {}
  void TearDown() override { end(); }
};

inline bool near(engine::Vec2 a, engine::Vec2 b, float tol = 1e-3f) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

inline std::string str(engine::Vec2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }

#define EXPECT_VEC_NEAR(actual, expected)              \
  EXPECT_TRUE(::stagetest::near((actual), (expected))) \
      << "actual " << ::stagetest::str(actual) << ", expected " << ::stagetest::str(expected)

}  // namespace stagetest
