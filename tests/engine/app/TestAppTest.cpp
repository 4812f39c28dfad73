/*
 * Tests the test harness itself: TestApp runs a small scene without a real window event source,
 * and LogCapture swaps in for the engine's log sink. The fixture builds one button inside an
 * offset layer, and its listeners record what reaches them, so taps and drags are judged by their
 * effects. Frame totals and the virtual clock show how much engine time each call used. Tests of
 * expected failures run the failing code inside EXPECT_NONFATAL_FAILURE, which keeps it from
 * failing the suite.
 */
#include "support/TestApp.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

using engine::Size;
using engine::Vec2;
using engine::ui::TouchEventType;
using engine::ui::Widget;
using harness::TestApp;

namespace {

// A 1.5x denser frame than the design, so a wrong pixel conversion misses.
struct HarnessFixture : ::testing::Test {
  HarnessFixture() : t(nullptr, options()) {
    t.manager().setDesignResolutionSize(720, 1280);
    scene = engine::Scene::create();
    scene->setName("Table");
    t.manager().runWithScene(scene);

    engine::Node* layer = engine::Node::create();
    layer->setName("layer");
    layer->setPosition(100, 200);
    scene->addChild(layer);
    button = Widget::create();
    button->setName("button");
    button->setTouchEnabled(true);
    button->setContentSize(Size(80, 40));
    button->setPosition(Vec2(60, 30));  // centre, in the layer: world (160, 230)
    layer->addChild(button);
    button->addTouchEventListener([this](engine::Ref*, TouchEventType type) { events.push_back(type); });
    button->addClickEventListener([this](engine::Ref*) { ++clicks; });
  }
  // Static because the constructor calls it to build t, before the other members exist. 1080 over
  // 720 and 1920 over 1280 both give the factor 1.5.
  static TestApp::Options options() {
    TestApp::Options o;
    o.width = 1080;
    o.height = 1920;
    o.failOnError = true;
    return o;
  }

  TestApp t;
  engine::Scene* scene = nullptr;
  Widget* button = nullptr;
  std::vector<TouchEventType> events;
  int clicks = 0;
};

TEST_F(HarnessFixture, TapOnAWidgetReachesItsHandlersThroughTheDispatcher) {
  EXPECT_EQ(TestApp::centreOf(button), Vec2(160, 230));
  ASSERT_TRUE(t.tap(button));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events, (std::vector<TouchEventType>{TouchEventType::BEGAN, TouchEventType::ENDED}));

  // Just outside its right edge (edges count as inside): nothing.
  t.tap(Vec2(201, 230));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(HarnessFixture, DragOffAWidgetCancelsInsteadOfClicking) {
  ASSERT_TRUE(t.drag(button, Vec2(400, 600), 4));
  EXPECT_EQ(clicks, 0);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), TouchEventType::BEGAN);
  EXPECT_EQ(events.back(), TouchEventType::CANCELED);
  // Began, four moves, ended: six frames.
  EXPECT_EQ(t.manager().getTotalFrames(), 6u);
}

TEST_F(HarnessFixture, FindFollowsDirectChildNamesFromTheRunningScene) {
  EXPECT_EQ(t.find("layer/button"), button);
  EXPECT_EQ(t.find("Table/layer/button"), button);
  EXPECT_EQ(t.findAs<Widget>("layer/button"), button);
  EXPECT_EQ(t.find("layer"), button->getParent());
  EXPECT_EQ(t.find("button"), nullptr) << "only direct children at each step";
  EXPECT_EQ(t.find("layer/missing"), nullptr);
  EXPECT_EQ(t.find(""), scene);
}

TEST_F(HarnessFixture, TapOnAMissingNodeFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(t.tap(t.find("layer/missing")), "the node is null");
  // The tap gives up before running a frame, so a bad lookup costs no engine time.
  EXPECT_EQ(t.manager().getTotalFrames(), 0u);
}

TEST_F(HarnessFixture, AdvanceRunsWholeSixtiethFramesOnTheVirtualClock) {
  t.advance(0.5f);
  EXPECT_EQ(t.manager().getTotalFrames(), 30u);
  EXPECT_NEAR(t.backend().now(), 0.5, 1e-6);
  // A millisecond is far less than a sixtieth, yet it costs a whole frame: the count is rounded
  // up, from 30 to 31.
  t.advance(0.001f);
  EXPECT_EQ(t.manager().getTotalFrames(), 31u);
}

// A function of its own, so that the capture is both created and destroyed inside the statement
// whose failures are being watched.
void logOneError() {
  harness::LogCapture capture(true);
  engine::logError("texture.png: bad header");
}

// EXPECT_NONFATAL_FAILURE wants exactly one failure. The first check must therefore accept the
// warning, and only the second, after the error, may fail.
void expectNoErrorsAfterOne() {
  harness::LogCapture capture;
  engine::logWarning("only a warning");
  capture.expectNoErrors();
  engine::logError("settings.sqlite: locked");
  capture.expectNoErrors();
}

TEST(LogCapture, FailsTheTestOnErrorLinesWhenAsked) {
  EXPECT_NONFATAL_FAILURE(logOneError(), "texture.png: bad header");
  EXPECT_NONFATAL_FAILURE(expectNoErrorsAfterOne(), "settings.sqlite: locked");
}

TEST(LogCapture, RecordsLinesAndRestoresThePreviousSink) {
  std::vector<std::string> outer;
  // The sink refers to the local vector, so the previous one has to be put back before the test
  // returns.
  engine::LogSink before = engine::setLogSink([&](engine::LogLevel, const std::string& s) { outer.push_back(s); });
  {
    harness::LogCapture capture;
    engine::logInfo("a %d", 1);
    engine::logWarning("b");
    EXPECT_EQ(capture.count(engine::LogLevel::Info), 1u);
    EXPECT_EQ(capture.count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(capture.contains("a 1"));
    EXPECT_TRUE(outer.empty());
  }
  engine::logInfo("c");
  EXPECT_EQ(outer, (std::vector<std::string>{"c"}));
  engine::setLogSink(std::move(before));
}

TEST(TestAppTeardown, LeavesNoEngineAndNoWritableDirectoryBehind) {
  std::string writable;
  {
    TestApp t;
    writable = t.writablePath();
    EXPECT_EQ(engine::FileUtils::getInstance().getWritablePath(), writable);
    // Leaves a file in the directory, so teardown has to remove one that isn't empty.
    ASSERT_TRUE(engine::FileUtils::getInstance().writeStringToFile("x", "probe.txt"));
    EXPECT_TRUE(std::filesystem::exists(writable + "probe.txt"));
  }
  EXPECT_FALSE(std::filesystem::exists(writable));
  EXPECT_EQ(engine::SceneManager::existingInstance(), nullptr);
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

}  // namespace
