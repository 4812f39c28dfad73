/*
 * Tests the scene manager at the centre of the frame loop: how it maps frame pixels to design
 * units, what a frame does and in what order, when scenes change and how everything is torn down.
 * Most tests build a TestApp without an application, run a scene, post input or schedule work, and
 * then step frames by hand. A frame delivers queued input, steps timers and actions, swaps in a
 * waiting scene, and draws and presents last. Lambdas write what they saw into locals, which shows
 * the order of these stages. Tests that expect an error first stop the log from failing on it.
 */
#include "engine/app/SceneManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AppTestNodes.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/MoveBy.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Widget.h"
#include "support/TestApp.h"

using engine::SceneManager;
using engine::Size;
using engine::Vec2;
using harness::TestApp;

namespace {

TestApp::Options frame(int w, int h) {
  TestApp::Options o;
  o.width = w;
  o.height = h;
  // An unexpected error line fails the test by default; tests of refused calls switch this off
  // through the log.
  o.failOnError = true;
  return o;
}

// The scene is entered at once, so listeners, schedules and actions can be attached to the
// returned pointer straight away.
engine::Scene* runEmptyScene(TestApp& t) {
  engine::Scene* scene = engine::Scene::create();
  t.manager().runWithScene(scene);
  return scene;
}

struct PolicyCase {
  int frameW, frameH;
  float designW, designH;
  Size win;
  // Frame pixels per design unit: a frame 1080 wide with a design width of 720 gives 1.5.
  float scale;
  float minHeight = 0;  // design units; 0: no bound
};

class FixedWidthPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(FixedWidthPolicy, WindowKeepsDesignWidthAndFollowsFrameAspect) {
  const PolicyCase c = GetParam();
  TestApp t(nullptr, frame(c.frameW, c.frameH));
  SceneManager& m = t.manager();
  m.setDesignResolutionSize(c.designW, c.designH);
  // The bound wins over the design width. A 2400 x 1000 frame at width 1280 would be only 533
  // units high; with a minimum of 600 the scale becomes 1000 / 600 and the width grows to 2400 /
  // 1.6667 = 1440.
  m.setMinimumWinHeight(c.minHeight);

  EXPECT_FLOAT_EQ(m.getWinSize().width, c.win.width);
  EXPECT_FLOAT_EQ(m.getWinSize().height, c.win.height);
  EXPECT_EQ(m.getVisibleSize(), m.getWinSize());
  EXPECT_EQ(m.getVisibleOrigin(), Vec2(0, 0));
  EXPECT_EQ(m.getFrameSize(), Size(static_cast<float>(c.frameW), static_cast<float>(c.frameH)));
  EXPECT_FLOAT_EQ(m.getScale(), c.scale);
  // New scenes take the window size.
  EXPECT_EQ(engine::Scene::create()->getContentSize(), m.getWinSize());

  // The frame's corners land on the window's corners (y flips).
  const Vec2 topLeft = m.convertToGL(Vec2(0, 0));
  const Vec2 bottomRight = m.convertToGL(Vec2(static_cast<float>(c.frameW), static_cast<float>(c.frameH)));
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, c.win.height);
  EXPECT_FLOAT_EQ(bottomRight.x, c.win.width);
  // Scaling and flipping can leave a tiny remainder here, and a relative comparison has almost no
  // tolerance around zero.
  EXPECT_NEAR(bottomRight.y, 0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FixedWidthPolicy,
    ::testing::Values(PolicyCase{720, 1280, 720, 1280, {720, 1280}, 1.0f},          // same size
                      PolicyCase{1080, 1920, 720, 1280, {720, 1280}, 1.5f},         // same aspect, denser
                      PolicyCase{1080, 2340, 720, 1280, {720, 1560}, 1.5f},         // taller phone
                      PolicyCase{768, 1024, 720, 1280, {720, 960}, 768.0f / 720},   // tablet: shorter
                      PolicyCase{1280, 720, 720, 1280, {720, 405}, 1280.0f / 720},  // landscape
                      PolicyCase{360, 640, 720, 1280, {720, 1280}, 0.5f},           // smaller than design
                      // A minimum height that the window's shape leaves alone...
                      PolicyCase{1280, 720, 1280, 720, {1280, 720}, 1.0f, 600},
                      // ...and one that a very wide window would go below: the width grows.
                      PolicyCase{2400, 1000, 1280, 720, {1440, 600}, 1000.0f / 600, 600},
                      PolicyCase{3000, 500, 1280, 720, {3600, 600}, 500.0f / 600, 600}));

TEST(SceneManagerView, OnePixelIsOneUnitUntilADesignResolutionIsSet) {
  TestApp t(nullptr, frame(500, 300));
  EXPECT_EQ(t.manager().getWinSize(), Size(500, 300));
  // The y axis is flipped without any scaling: 300 - 20 = 280.
  EXPECT_EQ(t.manager().convertToGL(Vec2(10, 20)), Vec2(10, 280));
}

TEST(SceneManagerView, ConvertToGLAndBackRoundTrip) {
  TestApp t(nullptr, frame(1080, 2340));
  SceneManager& m = t.manager();
  m.setDesignResolutionSize(720, 1280);
  // Pixel (540, 1170) is the frame's centre, so the window's centre.
  const Vec2 centre = m.convertToGL(Vec2(540, 1170));
  EXPECT_FLOAT_EQ(centre.x, 360);
  // The window is 1560 units high and the scale is 1.5, so y is 1560 - 1170 / 1.5 = 780.
  EXPECT_FLOAT_EQ(centre.y, 780);
  // The last point lies outside the window: the conversions must not clamp, or it would not come
  // back unchanged.
  for (Vec2 design : {Vec2(0, 0), Vec2(720, 1560), Vec2(13.5f, 1000.25f), Vec2(-20, 1600)}) {
    const Vec2 back = m.convertToGL(m.convertToUI(design));
    EXPECT_NEAR(back.x, design.x, 1e-3) << design.x << "," << design.y;
    EXPECT_NEAR(back.y, design.y, 1e-3) << design.x << "," << design.y;
  }
}

TEST(SceneManagerView, SetFrameSizeReappliesThePolicyToTheRunningSceneAndTheBackend) {
  TestApp t(nullptr, frame(720, 1280));
  SceneManager& m = t.manager();
  m.setDesignResolutionSize(720, 1280);
  engine::Scene* scene = runEmptyScene(t);

  m.setFrameSize(1280, 720);
  EXPECT_EQ(m.getWinSize(), Size(720, 405));
  EXPECT_EQ(scene->getContentSize(), Size(720, 405));
  // The call works in both directions: the scene takes the new window size and the backend takes
  // the new frame size.
  EXPECT_EQ(t.backend().getFrameSize(), Size(1280, 720));
}

TEST(SceneManagerView, NonPositiveSizesAreRefusedWithOneLogLine) {
  TestApp t(nullptr, frame(720, 1280));
  SceneManager& m = t.manager();
  m.setDesignResolutionSize(720, 1280);
  t.log().setFailOnError(false);
  // One zero and one negative side are tried. Each call is refused as a whole, so the window keeps
  // its earlier size and two errors are logged.
  m.setDesignResolutionSize(0, 1280);
  m.setFrameSize(720, -1);
  EXPECT_EQ(m.getWinSize(), Size(720, 1280));
  EXPECT_EQ(t.log().errors().size(), 2u);
}

// The frame's order: input first (it sees the state the last frame left),
// then the scheduler; objects autoreleased during the frame live to its end.
TEST(SceneManagerLoop, InputIsDeliveredBeforeTheSchedulerStepAndAutoreleasedObjectsLiveToTheFrameEnd) {
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);

  int ticks = 0;
  float lastDt = 0;
  scene->schedule(
      [&](float dt) {
        ++ticks;
        lastDt = dt;
      },
      "tick");

  int ticksSeenByInput = -1;
  bool probeGone = false;
  // Starts as true so that the test also fails if the "watch" schedule never runs.
  bool probeGoneDuringStep = true;
  engine::EventDispatcher::getInstance().addKeyboardListener(scene, [&](engine::KeyCode, bool released) {
    if (!released) return;
    ticksSeenByInput = ticks;
    (new apptest::Probe(&probeGone))->autorelease();
  });
  // Runs in the scheduler step, after the key handler has released its probe to the pool, and
  // notes whether the probe is already gone.
  scene->schedule([&](float) { probeGoneDuringStep = probeGone; }, "watch");

  // The flag in KeyInput means pressed and the listener's means released, so false here arrives as
  // true there.
  t.manager().postInput(engine::KeyInput{engine::KeyCode::Back, false});
  t.manager().mainLoop(0.25f);

  // The handler saw no ticks, so input came before the scheduler step of the same frame.
  EXPECT_EQ(ticksSeenByInput, 0);
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(lastDt, 0.25f);
  EXPECT_FALSE(probeGoneDuringStep);
  EXPECT_TRUE(probeGone);
  EXPECT_EQ(t.manager().getTotalFrames(), 1u);
}

TEST(SceneManagerLoop, InputPostedByAHandlerWaitsForTheNextFrame) {
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);
  int keys = 0;
  engine::EventDispatcher::getInstance().addKeyboardListener(scene, [&](engine::KeyCode, bool released) {
    // Only the first key posts another one. If the queue were emptied until nothing was left, that
    // one would arrive in the same frame and the count after it would be 2.
    if (released && ++keys == 1) t.manager().postInput(engine::KeyInput{engine::KeyCode::Back, false});
  });
  t.manager().postInput(engine::KeyInput{engine::KeyCode::Back, false});
  // A step of zero time still delivers input, so the test needs no clock.
  t.manager().mainLoop(0);
  EXPECT_EQ(keys, 1);
  t.manager().mainLoop(0);
  EXPECT_EQ(keys, 2);
}

TEST(SceneManagerLoop, MainThreadCallbacksOfTheTaskPoolRunInTheFrame) {
  TestApp t(nullptr, frame(720, 1280));
  runEmptyScene(t);
  std::atomic<bool> worked{false};
  bool delivered = false;
  // The second function copies what the first one set, so delivered is true only if the work was
  // done before the call-back ran.
  engine::TaskPool::getInstance().enqueue([&] { worked = true; }, [&] { delivered = worked.load(); });
  // Draining waits for the worker, but the call-back is held for the main thread until a frame
  // runs.
  engine::TaskPool::getInstance().drain();
  EXPECT_FALSE(delivered);
  t.frames(1);
  EXPECT_TRUE(delivered);
}

// The loop sleeps only when a frame would have nothing to do.
TEST(SceneManagerLoop, IdleTimeIsZeroWhileAnythingIsPendingAndTheNextTimerOtherwise) {
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "no frame drawn yet";
  t.frames(1);
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "the first frame counts as a change";
  t.frames(1);
  EXPECT_EQ(t.manager().getIdleTime(), std::numeric_limits<double>::infinity()) << "nothing scheduled or moving";

  scene->schedule([](float) {}, 1.0f, "clock");
  t.frames(1);
  // The margin of 0.02 covers the one frame of 0.0167 s that has passed since the timer was set.
  EXPECT_NEAR(t.manager().getIdleTime(), 1.0, 0.02);

  engine::Node* mover = engine::Node::create();
  scene->addChild(mover);
  // Lets the change made by adding the node pass, so that the zero checked next comes from the
  // action.
  t.frames(2);
  mover->runAction(engine::MoveBy::create(0.1f, Vec2(100, 0)));
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "an action runs";
  t.frames(8);  // a node that draws nothing: no frame changed the picture
  // The move took 6 frames, and the clock has used about 0.2 s of its second by now, so roughly
  // 0.8 s is left until the next timer.
  EXPECT_GT(t.manager().getIdleTime(), 0.5) << "the action has ended";

  t.manager().postInput(engine::KeyInput{engine::KeyCode::Back, false});
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "input waits";
  t.frames(2);
  t.manager().requestRedraw();
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "a redraw was asked for";
  t.frames(1);
  engine::TaskPool::getInstance().enqueue([] {}, [] {});
  EXPECT_EQ(t.manager().getIdleTime(), 0.0) << "an I/O completion is on its way";
  engine::TaskPool::getInstance().drain();
  t.frames(1);
  t.manager().stopAnimation();
  // The "clock" timer is still scheduled, but a stopped manager does not step it, so it no longer
  // limits the wait.
  EXPECT_EQ(t.manager().getIdleTime(), std::numeric_limits<double>::infinity()) << "stopped: only input wakes it";
}

// With quiet turns skipped, a turn in which nothing reached the scene does
// not visit it; anything that could change it does: input, a worker's
// answer, a timer, an action, a scene change.
TEST(SceneManagerLoop, AQuietTurnPresentsWithoutVisitingTheScene) {
  struct Counted : engine::Node {
    // Has to be set before the first frame, because draw writes through it without a check.
    int* visits = nullptr;
    void draw(engine::DrawList&, const engine::AffineTransform&) override { ++*visits; }
  };
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);
  int visits = 0;
  // Built by hand because the local type has no create of its own: init first, then autorelease,
  // and the scene takes it over when it is added.
  auto* counted = new Counted();
  counted->init();
  counted->autorelease();
  counted->visits = &visits;
  scene->addChild(counted);
  // Gets the changes of the first frames out of the way before visits are compared.
  t.frames(2);
  struct Case {
    const char* name;
    std::function<void()> poke;
    // Whether a visit is expected while quiet turns are skipped; with skipping off, every case
    // expects one.
    bool visits;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"input",
       [&] {
         t.manager().postInput(engine::KeyInput{engine::KeyCode::Left, true});
       },
       true},
      {"an answer",
       [] {
         engine::TaskPool::getInstance().enqueue([] {}, [] {});
         // Without this wait the worker might finish after the next frame, and whether that frame
         // visits the scene would be left to chance.
         engine::TaskPool::getInstance().drain();
       },
       true},
      {"a timer due", [&] { scene->scheduleOnce([](float) {}, 0.0f, "once"); }, true},
      {"an action", [&] { counted->runAction(engine::MoveBy::create(0.05f, Vec2(1, 0))); }, true},
      {"a redraw asked for", [&] { t.manager().requestRedraw(); }, true},
  };
  for (bool skipping : {true, false}) {
    t.manager().setSkipQuietTurns(skipping);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (skipping ? ", skipping" : ", visiting every turn"));
      t.frames(6);  // whatever the last case started is over
      // Only the growth during the single frame after the poke counts, since the frames in between
      // may have visited the scene too.
      const int before = visits;
      c.poke();
      t.frames(1);
      EXPECT_EQ(visits > before, c.visits || !skipping);
    }
  }
  t.manager().setSkipQuietTurns(false);
}

TEST(SceneManagerLoop, StoppedAnimationFreezesActionsAndSchedulesButStillTakesInput) {
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);
  engine::Node* mover = engine::Node::create();
  scene->addChild(mover);
  mover->runAction(engine::MoveBy::create(1.0f, Vec2(100, 0)));
  int ticks = 0;
  scene->schedule([&](float) { ++ticks; }, "tick");
  int keys = 0;
  engine::EventDispatcher::getInstance().addKeyboardListener(scene, [&](engine::KeyCode, bool) { ++keys; });

  t.frames(3);
  const float x = mover->getPositionX();
  // Turns made while stopped do not count as frames, so this number must still hold after the half
  // second below.
  const uint64_t framesBefore = t.manager().getTotalFrames();
  ASSERT_GT(x, 0);

  t.manager().stopAnimation();
  EXPECT_FALSE(t.manager().isAnimating());
  t.backKey();
  t.advance(0.5f);
  EXPECT_EQ(mover->getPositionX(), x);
  EXPECT_EQ(ticks, 3);
  // The back key is a press and a release, and both arrive although no timer or action moves.
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(t.manager().getTotalFrames(), framesBefore);

  t.manager().startAnimation();
  t.frames(1);
  EXPECT_GT(mover->getPositionX(), x);
  // Exactly one more tick: the half second spent stopped is not made up for after the restart.
  EXPECT_EQ(ticks, 4);
}

// A 100 × 100 list at (100, 100) with two 100 × 50 touch-enabled rows, and
// a button beside it that puts a new row at the top of the list.
struct ListOnStage {
  engine::ui::ListView* list = nullptr;
  std::vector<std::string> taps;

  explicit ListOnStage(engine::Scene* scene) {
    list = engine::ui::ListView::create();
    list->setContentSize(Size(100, 100));
    list->setPosition(Vec2(100, 100));
    scene->addChild(list);
    for (const char* name : {"first", "second"}) list->pushBackCustomItem(row(name));
    engine::ui::Widget* add = engine::ui::Widget::create();
    add->setContentSize(Size(50, 50));
    add->setPosition(Vec2(300, 150));
    add->setTouchEnabled(true);
    // The handler captures this, so the object must stay where it was built for as long as taps
    // can arrive.
    add->addClickEventListener([this](engine::Ref*) { list->insertCustomItem(row("new"), 0); });
    scene->addChild(add);
  }
  engine::ui::Widget* row(const std::string& name) {
    engine::ui::Widget* w = engine::ui::Widget::create();
    w->setName(name);
    w->setContentSize(Size(100, 50));
    w->setTouchEnabled(true);
    // The name is captured by value because the argument is gone by the time a tap comes.
    w->addClickEventListener([this, name](engine::Ref*) { taps.push_back(name); });
    return w;
  }
  static constexpr Vec2 kAdd{300, 150};
  // The list spans y 100 to 200 and its rows are 50 high, so the top row's centre is at 175, and x
  // is 100 + 50.
  static constexpr Vec2 kTopRow{150, 175};
};

TEST(SceneManagerLoop, ListChangedByAHandlerIsLaidOutBeforeTheNextTouchIsRouted) {
  struct Case {
    const char* what;
    bool stopped;   // the app is in the background: frames neither step nor draw
    bool oneFrame;  // both taps delivered by the same frame
  };
  for (const Case c :
       {Case{"the next touch in the same frame", false, true}, Case{"while the animation is stopped", true, false}}) {
    SCOPED_TRACE(c.what);
    TestApp t(nullptr, frame(720, 1280));
    ListOnStage stage(runEmptyScene(t));
    t.frames(1);
    if (c.stopped) t.manager().stopAnimation();
    auto tapAt = [&](Vec2 p) {
      for (engine::TouchPhase phase : {engine::TouchPhase::Began, engine::TouchPhase::Ended}) {
        // Touch input is given in frame pixels with y pointing down, so the design point is
        // converted first.
        t.manager().postInput(engine::TouchInput{phase, 0, t.manager().convertToUI(p)});
      }
      // Without this step both taps wait in the queue and the later frame delivers them together.
      if (!c.oneFrame) t.frames(1);
    };
    tapAt(ListOnStage::kAdd);
    // Before the insert this spot belonged to "first". Hitting "new" proves that the list was laid
    // out between the two taps, even without a scheduler step.
    tapAt(ListOnStage::kTopRow);
    t.frames(1);
    EXPECT_EQ(stage.taps, (std::vector<std::string>{"new"}));
  }
}

TEST(SceneManagerLoop, ListChangedInTheSchedulerStepIsLaidOutBeforeTheFrameIsDrawn) {
  TestApp t(nullptr, frame(720, 1280));
  engine::Scene* scene = runEmptyScene(t);
  ListOnStage stage(scene);
  t.frames(1);
  // A delay of zero makes it due in the next step, so the list changes after that frame's input
  // has been handled but before it is drawn.
  scene->scheduleOnce([&](float) { stage.list->insertCustomItem(stage.row("new"), 0); }, 0, "add");
  t.frames(1);
  engine::Node* added = stage.list->getItem(0);
  ASSERT_EQ(added->getName(), "new");
  EXPECT_EQ(TestApp::centreOf(added), ListOnStage::kTopRow);
  // The old first row has moved down by one row height, from 175 to 125.
  EXPECT_EQ(TestApp::centreOf(stage.list->getItem(1)).y, ListOnStage::kTopRow.y - 50);
}

TEST(SceneManagerScenes, RunWithSceneEntersAtOnceAndReplaceSceneSwapsAfterTheNextSchedulerStep) {
  std::vector<std::string> journal;
  {
    TestApp t(nullptr, frame(720, 1280));
    SceneManager& m = t.manager();
    auto* first = apptest::JournalScene::create("first", &journal);
    m.runWithScene(first);
    EXPECT_EQ(journal, (std::vector<std::string>{"first.onEnter"}));
    EXPECT_TRUE(first->isRunning());

    int firstTicks = 0;
    first->schedule([&](float) { ++firstTicks; }, "tick");
    auto* second = apptest::JournalScene::create("second", &journal);
    m.replaceScene(second);
    // The replacement is only noted here; the old scene keeps running until the next frame reaches
    // the swap.
    EXPECT_EQ(m.getRunningScene(), first);
    EXPECT_EQ(m.getNextScene(), second);

    t.frames(1);
    // The old scene still got this frame's step, then left before drawing.
    EXPECT_EQ(firstTicks, 1);
    EXPECT_EQ(m.getRunningScene(), second);
    EXPECT_EQ(m.getNextScene(), nullptr);
    // The old scene has fully left before the new one enters, but it is destroyed only after that.
    EXPECT_EQ(journal, (std::vector<std::string>{"first.onEnter", "first.onExit", "first.cleanup", "second.onEnter",
                                                 "first.destroyed"}));
    t.frames(2);
    // The schedule went with its scene; two more frames do not tick it again.
    EXPECT_EQ(firstTicks, 1);
    // Cleared so that the check after the scope sees only what tearing down the manager does to
    // the running scene.
    journal.clear();
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"second.onExit", "second.cleanup", "second.destroyed"}));
}

TEST(SceneManagerScenes, ReplaceSceneWithNothingRunningRunsItAtOnce) {
  std::vector<std::string> journal;
  TestApp t(nullptr, frame(720, 1280));
  auto* only = apptest::JournalScene::create("only", &journal);
  // With no running scene there is no step to wait for, so the new scene enters inside the call
  // and no frame is needed.
  t.manager().replaceScene(only);
  EXPECT_EQ(t.manager().getRunningScene(), only);
  EXPECT_EQ(journal, (std::vector<std::string>{"only.onEnter"}));
}

TEST(SceneManagerEnd, EndInsideAFrameFinishesTheFrameThenTearsEverythingDown) {
  std::vector<std::string> journal;
  TestApp t(nullptr, frame(720, 1280));
  SceneManager& m = t.manager();
  auto* scene = apptest::JournalScene::create("scene", &journal);
  m.runWithScene(scene);
  engine::Node* mover = engine::Node::create();
  scene->addChild(mover);
  mover->runAction(engine::MoveBy::create(1.0f, Vec2(100, 0)));

  bool stepAfterEnd = false;
  engine::EventDispatcher::getInstance().addKeyboardListener(scene, [&](engine::KeyCode, bool released) {
    // Called while input is being delivered, so the manager can only mark the end as pending;
    // tearing down here would destroy the dispatcher that is calling.
    if (released) m.end();
  });
  // Holds true only if this step runs after the key handler and before the teardown.
  scene->schedule([&](float) { stepAfterEnd = m.isEndPending(); }, "tick");
  std::atomic<bool> saved{false};
  engine::TaskPool::getInstance().enqueue([&] { saved = true; });
  // The host's last word comes after the scene has gone and while the
  // services still stand: what it queues is still carried out.
  int endings = 0;
  std::atomic<bool> endingWritten{false};
  m.setEndingHandler([&] {
    // Counted because a second call to end() further down must not bring the host's last word
    // again.
    ++endings;
    journal.push_back("ending");
    // This task is queued during the teardown itself, so the pool has to be drained after the
    // handler has returned.
    engine::TaskPool::getInstance().enqueue([&] { endingWritten = true; });
  });

  m.postInput(engine::KeyInput{engine::KeyCode::Back, false});
  m.mainLoop(TestApp::kFrame);

  EXPECT_TRUE(stepAfterEnd) << "the frame that asked to end still runs its scheduler step";
  EXPECT_TRUE(m.isEnded());
  EXPECT_TRUE(saved) << "queued tasks finish before the pool goes";
  EXPECT_TRUE(endingWritten);
  EXPECT_EQ(endings, 1);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"scene.onEnter", "scene.onExit", "scene.cleanup", "scene.destroyed", "ending"}));
  EXPECT_EQ(m.getRunningScene(), nullptr);
  // existingInstance can answer null, so asking does not bring the service back.
  EXPECT_EQ(engine::Scheduler::existingInstance(), nullptr);
  EXPECT_EQ(engine::ActionManager::existingInstance(), nullptr);
  EXPECT_EQ(engine::EventDispatcher::existingInstance(), nullptr);
  // Nothing may be left in the pool, since its objects could belong to services that are gone by
  // now.
  EXPECT_EQ(engine::AutoreleasePool::instance().size(), 0u);

  // An ended manager runs no more frames (nothing comes back to life).
  m.mainLoop(TestApp::kFrame);
  m.end();
  EXPECT_EQ(endings, 1);
  EXPECT_EQ(engine::Scheduler::existingInstance(), nullptr);
}

TEST(SceneManagerEnd, QuitRequestEndsByDefaultOrCallsTheHandler) {
  {
    TestApp t(nullptr, frame(720, 1280));
    runEmptyScene(t);
    // With no handler set, the request alone is enough to end the manager.
    t.quitRequest();
    EXPECT_TRUE(t.manager().isEnded());
  }
  {
    TestApp t(nullptr, frame(720, 1280));
    runEmptyScene(t);
    int asked = 0;
    // Once a handler is set, the decision is its own: it is asked once and the manager goes on
    // running.
    t.manager().setQuitRequestHandler([&] { ++asked; });
    t.quitRequest();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(t.manager().isEnded());
  }
}

// Counts the render calls and keeps the size of the last command list, so a test can tell a drawn
// frame from a skipped one without a screen.
class CountingRenderer : public engine::Renderer {
 public:
  void render(const engine::DrawList& list, Size designSize) override {
    ++renders;
    lastCommands = list.commands.size();
    lastSize = designSize;
  }
  bool readPixels(int& w, int& h, std::vector<unsigned char>& rgba) override {
    w = 2, h = 1;
    // Two pixels by one with four bytes each make 8 bytes, the size the capture check expects.
    rgba.assign(8, 7);
    return true;
  }
  int renders = 0;
  size_t lastCommands = 0;
  Size lastSize;
};

TEST(SceneManagerDraw, RendersOnlyFramesThatChangedOrWereAskedFor) {
  TestApp t(nullptr, frame(1080, 1920));
  SceneManager& m = t.manager();
  m.setDesignResolutionSize(720, 1280);
  CountingRenderer renderer;
  m.setRenderer(&renderer);
  engine::Scene* scene = runEmptyScene(t);
  apptest::Block* block = apptest::Block::create(Size(10, 10));
  scene->addChild(block);

  t.frames(1);
  EXPECT_TRUE(m.frameChanged());
  EXPECT_EQ(renderer.renders, 1);
  EXPECT_EQ(renderer.lastCommands, 1u);
  EXPECT_EQ(renderer.lastSize, Size(720, 1280));
  ASSERT_EQ(m.getLastDrawList().commands.size(), 1u);

  t.frames(2);
  EXPECT_FALSE(m.frameChanged());
  // Two frames with an unchanged picture went by and neither of them reached the renderer.
  EXPECT_EQ(renderer.renders, 1);

  block->setPosition(5, 0);
  t.frames(1);
  EXPECT_TRUE(m.frameChanged());
  EXPECT_EQ(renderer.renders, 2);
  const auto& quad = std::get<engine::QuadCommand>(m.getLastDrawList().commands[0]);
  // The moved block gives a different draw list, and its first corner follows the new position.
  EXPECT_EQ(quad.corners[0], Vec2(5, 0));

  m.requestRedraw();
  t.frames(1);
  // A requested redraw renders the same picture again: frameChanged reports a difference in
  // content, not whether anything was drawn.
  EXPECT_FALSE(m.frameChanged());
  EXPECT_EQ(renderer.renders, 3);
  // The backend presents every frame, drawn or not (it paces the loop).
  EXPECT_EQ(t.backend().presentCount(), 5u);

  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  EXPECT_TRUE(m.capturePixels(w, h, rgba));
  // Capturing renders once more before it reads the pixels, so the count goes up without a frame.
  EXPECT_EQ(renderer.renders, 4);
  EXPECT_EQ(rgba.size(), 8u);
}

TEST(SceneManagerDraw, CaptureWithoutARendererFailsWithOneLogLine) {
  TestApp t(nullptr, frame(720, 1280));
  t.log().setFailOnError(false);
  runEmptyScene(t);
  t.frames(1);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // No renderer was set, so there is nothing to read from: the call returns false and its one
  // error line must mention "headless".
  EXPECT_FALSE(t.manager().capturePixels(w, h, rgba));
  ASSERT_EQ(t.log().errors().size(), 1u);
  EXPECT_NE(t.log().errors()[0].find("headless"), std::string::npos);
}

}  // namespace
