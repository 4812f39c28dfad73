/*
 * Drives the application's life from launch to end and checks which call-backs arrive, in what
 * order and with what time steps. One group of tests goes through TestApp, which builds the app
 * from a factory and sends it lifecycle and resize events. The other calls run() on headless
 * backends whose clock moves only when a frame is presented or a wait is passed, so no real time
 * goes by. Apps and tests share journals, tick lists and backends through plain pointers or
 * references, so these must outlive the app. After run() the ended scene manager still exists and
 * each test destroys it.
 */
#include "engine/app/Application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "support/TestApp.h"

using engine::Size;
using harness::TestApp;

namespace {

// Writes every call-back into a journal, with the window size the scene
// manager reports at that moment.
class JournalApp : public engine::Application {
 public:
  explicit JournalApp(std::vector<std::string>* journal, bool launchOk = true)
      : journal_(journal), launchOk_(launchOk) {}

  void initGLContextAttrs() override {
    journal_->push_back("initGLContextAttrs");
    // The last three numbers are alpha 0, depth 16 and stencil 8, which the attributes test reads
    // back.
    setGLContextAttrs(engine::GLContextAttrs{8, 8, 8, 0, 16, 8});
  }
  bool applicationDidFinishLaunching() override {
    journal_->push_back("launch");
    // A refused launch leaves before any scene is set, so the run that follows has nothing to
    // show.
    if (!launchOk_) return false;
    engine::SceneManager& m = engine::SceneManager::getInstance();
    m.setDesignResolutionSize(720, 1280);
    m.runWithScene(engine::Scene::create());
    return true;
  }
  void applicationDidEnterBackground() override { journal_->push_back("background"); }
  void applicationWillEnterForeground() override { journal_->push_back("foreground"); }
  void applicationScreenSizeChanged(int w, int h) override {
    // Reading the window size here, inside the call-back, is what proves that the view was updated
    // before the app was told.
    const Size win = engine::SceneManager::getInstance().getWinSize();
    journal_->push_back("size " + std::to_string(w) + "x" + std::to_string(h) + " win " +
                        std::to_string(static_cast<int>(win.width)) + "x" +
                        std::to_string(static_cast<int>(win.height)));
  }

 private:
  std::vector<std::string>* journal_;
  bool launchOk_;
};

TestApp::Factory journalFactory(std::vector<std::string>* journal) {
  // Only the pointer is captured; the app is built when TestApp calls the factory, and the journal
  // has to live as long as that app.
  return [journal] { return std::make_unique<JournalApp>(journal); };
}

TEST(Application, IsTheLiveInstanceOnlyWhileItExists) {
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
  std::vector<std::string> journal;
  {
    // The inner scope ends the app before the last check, which expects the instance to be null
    // again.
    TestApp t(journalFactory(&journal));
    EXPECT_EQ(engine::Application::getInstance(), &t.app());
    EXPECT_TRUE(t.launched());
  }
  EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST(Application, ContextAttributesAskedForBeforeLaunchAreWhatTheBackendReads) {
  std::vector<std::string> journal;
  TestApp t(journalFactory(&journal));
  EXPECT_EQ(journal, (std::vector<std::string>{"initGLContextAttrs", "launch"}));
  const engine::GLContextAttrs a = engine::Application::getGLContextAttrs();
  EXPECT_EQ(a.alpha, 0);
  EXPECT_EQ(a.depth, 16);
  EXPECT_EQ(a.stencil, 8);
  // The attributes are static and outlive the app, so they are put back to defaults for the tests
  // that follow.
  engine::Application::setGLContextAttrs({});
}

TEST(Application, LifecycleAndResizeEventsReachTheCallbacksAfterTheViewIsUpdated) {
  std::vector<std::string> journal;
  TestApp t(journalFactory(&journal));
  // Drops the launch entries, so that the comparison below sees only what the three events caused.
  journal.clear();
  t.background();
  t.foreground();
  t.resize(1280, 720);
  // The design width of 720 is kept and the height follows the frame, 720 * 720 / 1280 = 405.
  EXPECT_EQ(journal, (std::vector<std::string>{"background", "foreground", "size 1280x720 win 720x405"}));
  EXPECT_EQ(t.manager().getRunningScene()->getContentSize(), Size(720, 405));
}

// Presents advance the virtual clock by one frame, so run() never sleeps.
class SteppingBackend : public engine::HeadlessBackend {
 public:
  void present() override {
    // The base class counts and presents first; the clock moves afterwards, so the next frame
    // measures 1/60 s.
    HeadlessBackend::present();
    advance(1.0 / 60.0);
  }
};

// Records the dt of every frame and asks the backend to quit after three.
class QuittingApp : public engine::Application {
 public:
  explicit QuittingApp(SteppingBackend* backend) : backend_(backend) {}
  bool applicationDidFinishLaunching() override {
    engine::Scene* scene = engine::Scene::create();
    engine::SceneManager::getInstance().runWithScene(scene);
    scene->schedule(
        [this](float dt) {
          dts.push_back(dt);
          // The request goes into the backend's queue during frame three, so the loop first sees
          // it when it polls for the next frame.
          if (dts.size() == 3) backend_->queueInput(engine::LifecycleInput{engine::LifecycleKind::QuitRequested});
        },
        "frame");
    return true;
  }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  std::vector<float> dts;

 private:
  SteppingBackend* backend_;
};

TEST(ApplicationRun, LoopsOnTheBackendClockAndInputUntilTheSceneManagerEnds) {
  harness::LogCapture log(true);
  SteppingBackend backend;
  QuittingApp app(&backend);
  EXPECT_EQ(app.run(backend), 0);
  EXPECT_TRUE(engine::SceneManager::getInstance().isEnded());
  // The quit polled before the fourth frame ends it after that frame.
  ASSERT_EQ(app.dts.size(), 4u);
  // The first frame has no earlier one to measure from, so its step is zero.
  EXPECT_FLOAT_EQ(app.dts[0], 0.0f);
  for (size_t i = 1; i < app.dts.size(); ++i) EXPECT_NEAR(app.dts[i], 1.0f / 60, 1e-6) << i;
  // run() leaves the ended manager in place so that it can be inspected; without this call the
  // next test would start with it.
  engine::SceneManager::destroyInstance();
}

// A backend whose waits pass on the virtual clock, recorded. With
// `keyAfter` set, the first wait is cut short that far in by a key press.
class WaitingBackend : public SteppingBackend {
 public:
  void waitForInput(double seconds) override {
    waits.push_back(seconds);
    if (keyAfter > 0 && keyAfter < seconds) {
      advance(keyAfter);
      // Cleared so that only one wait is cut short; later waits pass in full.
      keyAfter = 0;
      queueInput(engine::KeyInput{engine::KeyCode::Back, true});
      return;
    }
    advance(seconds);
  }
  std::vector<double> waits;
  double keyAfter = 0;
};

// A one-second clock and nothing else: the loop sleeps between the ticks.
class ClockApp : public engine::Application {
 public:
  ClockApp() = default;
  bool applicationDidFinishLaunching() override {
    engine::Scene* scene = engine::Scene::create();
    engine::SceneManager::getInstance().runWithScene(scene);
    scene->schedule(
        [this](float dt) {
          ticks.push_back(dt);
          // Straight into the scene manager's queue: pending input is no time to sleep.
          if (ticks.size() == 3)
            engine::SceneManager::getInstance().postInput(engine::LifecycleInput{engine::LifecycleKind::QuitRequested});
        },
        1.0f, "clock");
    // Called once the scene is running, so the hook can add nodes and listeners to it.
    if (onLaunch) onLaunch(scene);
    return true;
  }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  std::vector<float> ticks;
  std::function<void(engine::Scene*)> onLaunch;
};

TEST(ApplicationRun, WithNothingRunningTheLoopWaitsForTheNextTimerAndPassesTheRealTime) {
  harness::LogCapture log(true);
  WaitingBackend backend;
  ClockApp app;
  EXPECT_EQ(app.run(backend), 0);
  ASSERT_EQ(app.ticks.size(), 3u) << "the waits add up to the clock's seconds";
  for (float dt : app.ticks) EXPECT_FLOAT_EQ(dt, 1.0f);
  ASSERT_FALSE(backend.waits.empty());
  // No wait may be longer than the clock's interval, or a tick would come late.
  for (double w : backend.waits) EXPECT_LE(w, 1.0);
  EXPECT_LT(engine::SceneManager::getInstance().getTotalFrames(), 20u)
      << "three seconds in a handful of frames, not 180";
  engine::SceneManager::destroyInstance();
}

// The key that ends a wait starts a flight; its first step is a frame, not
// the time spent waiting. The timers still get that time.
TEST(ApplicationRun, InputThatEndsAWaitStartsItsAnimationsWithAFrameNotTheWait) {
  harness::LogCapture log(true);
  WaitingBackend backend;
  // The press comes 0.6 s into a wait, twice the length of the flight it starts. If that time were
  // given to the new action, the card would land in its very first step.
  backend.keyAfter = 0.6;
  ClockApp app;
  double keyAt = -1, landedAt = -1;
  app.onLaunch = [&](engine::Scene* scene) {
    engine::Node* card = engine::Node::create();
    scene->addChild(card);
    engine::EventDispatcher::getInstance().addKeyboardListener(
        scene, [&backend, &keyAt, &landedAt, card](engine::KeyCode, bool released) {
          // Only the press counts; a release would otherwise start a second flight and overwrite
          // the recorded time.
          if (released) return;
          keyAt = backend.now();
          card->runAction(engine::Sequence::create({engine::MoveBy::create(0.3f, engine::Vec2(300, 0)),
                                                    engine::CallFunc::create([&] { landedAt = backend.now(); })}));
        });
  };
  EXPECT_EQ(app.run(backend), 0);
  ASSERT_EQ(app.ticks.size(), 3u);
  // The ticks stay at one second although a wait was broken off in the middle, so the time waited
  // does reach the timers.
  for (float dt : app.ticks) EXPECT_FLOAT_EQ(dt, 1.0f) << "the clock keeps its seconds";
  ASSERT_GE(keyAt, 0);
  ASSERT_GE(landedAt, 0);
  // The bound is a little under 0.3 s, which leaves room for the first step, while a flight
  // swallowed by the wait would give almost zero.
  EXPECT_GE(landedAt - keyAt, 0.25) << "the 0.3 s flight took its time, not the 0.6 s waited before the key";
  engine::SceneManager::destroyInstance();
}

TEST(ApplicationRun, AFailedLaunchReturnsOneWithoutRunningFrames) {
  // Built without the true that the other runs pass, because the failed launch is expected to log
  // one error.
  harness::LogCapture log;
  std::vector<std::string> journal;
  SteppingBackend backend;
  JournalApp app(&journal, false);
  EXPECT_EQ(app.run(backend), 1);
  EXPECT_TRUE(engine::SceneManager::getInstance().isEnded());
  // The manager is marked as ended without a single frame, so a refused launch does not fall
  // through into the loop.
  EXPECT_EQ(engine::SceneManager::getInstance().getTotalFrames(), 0u);
  EXPECT_EQ(log.errors().size(), 1u);
  engine::SceneManager::destroyInstance();
}

}  // namespace
