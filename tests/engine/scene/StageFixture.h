#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace stagetest {

constexpr float kFrame = 1.0f / 60.0f;

// Collects log lines; by default an error line fails the test, because the
// code under test should not log errors on its good paths.
class LogRecorder {
 public:
  explicit LogRecorder(bool failOnError = true) : failOnError_(failOnError) {
    previous_ = engine::setLogSink([this](engine::LogLevel level, const std::string& line) {
      if (failOnError_ && level == engine::LogLevel::Error) ADD_FAILURE() << "unexpected error log: " << line;
      lines_.emplace_back(level, line);
    });
  }
  ~LogRecorder() { engine::setLogSink(std::move(previous_)); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  void expectErrors() { failOnError_ = false; }
  size_t count(engine::LogLevel level) const {
    size_t n = 0;
    for (const auto& l : lines_) n += l.first == level;
    return n;
  }
  bool contains(const std::string& text) const {
    for (const auto& l : lines_) {
      if (l.second.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  bool failOnError_;
  engine::LogSink previous_;
  std::vector<std::pair<engine::LogLevel, std::string>> lines_;
};

// A running scene, as the scene manager would have it, and a frame clock
// that steps the scheduler (and through it the actions) in 1/60 s frames and
// drains the autorelease pool after each, like the frame loop.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = engine::Scene::createWithSize(engine::Size(800, 600));
    scene_->onEnter();
    scene_->onEnterTransitionDidFinish();
  }

  void TearDown() override {
    scene_->onExit();
    scene_->cleanup();
    scene_.reset();
    engine::AutoreleasePool::instance().drain();
    engine::ActionManager::destroyInstance();
    engine::Scheduler::destroyInstance();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::Scheduler::getInstance().update(kFrame);
      engine::AutoreleasePool::instance().drain();
    }
  }
  // Whole frames covering `seconds`.
  void advance(float seconds) { frames(static_cast<int>(std::lround(seconds / kFrame))); }

  engine::DrawList drawScene() {
    engine::DrawList list;
    scene_->visit(list, engine::AffineTransform::identity());
    return list;
  }

  engine::Scene* scene() { return scene_.get(); }

  LogRecorder log_;
  engine::RefPtr<engine::Scene> scene_;
};

inline bool near(engine::Vec2 a, engine::Vec2 b, float tol = 1e-3f) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

inline std::string str(engine::Vec2 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}

#define EXPECT_VEC_NEAR(actual, expected)                                                      \
  EXPECT_TRUE(::stagetest::near((actual), (expected))) << "actual " << ::stagetest::str(actual) \
                                                       << ", expected " << ::stagetest::str(expected)

}  // namespace stagetest
