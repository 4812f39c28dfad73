/*
 * Boots the real GameApp in the test harness and checks start-up: the design size, the stored
 * settings, the splash and its hand-over to the table. Simulated time is moved on by seconds or by
 * frames, and the results are read from the scene tree, the recorded sound calls, the log and the
 * texture cache. The host bridge and the data tables outlive a single TestApp, so the tests that
 * change them must also reset them. Where a setting or a file has to exist before start-up, the
 * app is built unlaunched, prepared, and then launched by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/LoadingScene.h"
#include "game/dialogs/SplashTitle.h"
#include "game/host/HostBridge.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

namespace {

using harness::TestApp;

TestApp::Factory gameApp() {
  return [] { return std::make_unique<GameApp>(); };
}

// Counts lines, not occurrences, at whatever log level: each comparison adds 0 or 1. The cast is
// there because log() is called on a non-const app.
size_t linesMentioning(const TestApp& app, const std::string& text) {
  size_t n = 0;
  for (const auto& line : const_cast<TestApp&>(app).log().lines()) n += line.text.find(text) != std::string::npos;
  return n;
}

// With launch false the app is built but not started, which leaves room to write files or settings
// that start-up will read.
TestApp::Options window(int w, int h, bool launch = true) {
  TestApp::Options o;
  o.width = w;
  o.height = h;
  o.launch = launch;
  return o;
}

class GameAppTest : public ::testing::Test {
 protected:
  // The handler from watchOrientation captures this fixture, so the bridge holding it must go
  // before the fixture does.
  void TearDown() override { host::HostBridge::destroyInstance(); }
  // Records the orientations start-up asks the host to hold.
  void watchOrientation() {
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "setScreenOrientarion", "(I)V",
                                                   [this](const std::vector<host::HostValue>& a) -> host::HostValue {
                                                     // at() and std::get throw when the argument is
                                                     // absent or not an int, so nothing but a real int is
                                                     // recorded.
                                                     orientations_.push_back(std::get<int>(a.at(0)));
                                                     return {};
                                                   });
  }
  std::vector<int> orientations_;
};

TEST_F(GameAppTest, DesignWidthFollowsTheWindowShape) {
  // The design width is 1280 for a landscape window and 720 for portrait or square, and the height
  // follows the window's shape. 1920x1080 shrinks by 1.5 to 1280x720, 1000x1000 becomes 720x720,
  // and 1280x600 keeps its 600.
  struct Case {
    int w, h;
    float designW, designH;
  } cases[] = {{1080, 1920, 720, 1280}, {1920, 1080, 1280, 720}, {1000, 1000, 720, 720}, {1280, 600, 1280, 600}};
  for (const auto& c : cases) {
    TestApp app(gameApp(), window(c.w, c.h));
    EXPECT_FLOAT_EQ(app.manager().getWinSize().width, c.designW) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(app.manager().getWinSize().height, c.designH) << c.w << "x" << c.h;
  }
}

TEST_F(GameAppTest, StartUpPreloadsMusicPassesTheStoredOrientationAndQueuesPhotos) {
  // Must come before launch, as the orientation is passed to the host during start-up.
  watchOrientation();
  TestApp app(gameApp(), window(1920, 1080, false));
  for (int n : {2, 7}) {
    std::ofstream(app.writablePath() + "custom_back_" + std::to_string(n) + ".jpg") << "not a picture";
  }
  ASSERT_TRUE(app.launch());
  // Nothing was stored in this run, so the value passed on is the default, 3.
  EXPECT_EQ(orientations_, std::vector<int>{3});
  const auto& calls = app.sounds().calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "preloadBackgroundMusic sound/background.mp3"), calls.end());

  auto* loading = app.findAs<LoadingScene>("LoadingScene");
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->getOrientation(), SCREEN_LANDSCAPE);  // 3 resolved by the window's shape
  // The photos were queued (they fail to decode, which start-up does not report).
  engine::TextureCache::getInstance().waitForAsyncLoads();
  app.frames(1);
  // One line for each file written above, and none for number 1, which has no file.
  EXPECT_EQ(linesMentioning(app, "custom_back_2.jpg"), 1u);
  EXPECT_EQ(linesMentioning(app, "custom_back_7.jpg"), 1u);
  EXPECT_EQ(linesMentioning(app, "custom_back_1.jpg"), 0u);
}

TEST_F(GameAppTest, OutOfRangeStoredOrientationStartsAsAutomatic) {
  for (int stored : {0, 4, -1, 1000}) {
    SCOPED_TRACE(stored);
    // The fixture's list outlives each pass, so it is emptied to keep one pass's value from
    // counting in the next.
    orientations_.clear();
    watchOrientation();
    TestApp app(gameApp(), window(1920, 1080, false));
    // Stored after the app is built and before launch, which is when start-up reads it.
    engine::SettingsStore::getInstance().setIntegerForKey("screen_oritation_type", stored);
    ASSERT_TRUE(app.launch());
    EXPECT_EQ(orientations_, std::vector<int>{3});
    auto* loading = app.findAs<LoadingScene>("LoadingScene");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getOrientation(), SCREEN_LANDSCAPE);
    // Drops this pass's handler, so the next pass registers on a fresh bridge.
    host::HostBridge::destroyInstance();
  }
}

TEST_F(GameAppTest, SplashHandsOverOnTheFirstFrameAfterThreeAndAHalfSeconds) {
  TestApp app(gameApp(), window(1280, 720));
  app.advance(3.5f);
  ASSERT_NE(app.find("LoadingScene"), nullptr);
  EXPECT_EQ(app.find("GameScene"), nullptr);
  // Shows that the picture is cached while the splash is up; without this, the null checks after
  // the fade could pass for a picture that was never loaded.
  EXPECT_NE(engine::TextureCache::getInstance().getTextureForKey("set_background.jpg"), nullptr);
  // At exactly 3.5 s the splash is still alone. One more frame adds the table, and the two overlap
  // during the fade.
  app.frames(1);
  EXPECT_NE(app.find("GameScene"), nullptr);
  // The splash fades for 0.1 s, then leaves, and its pictures with it.
  app.advance(0.2f);
  EXPECT_EQ(app.find("LoadingScene"), nullptr);
  for (const char* picture : {"set_background.jpg", "pile_of_gold.png", "gold_animation.png", "logo_solitaire.png",
                              "splash_title_1", "splash_title_2"}) {
    EXPECT_EQ(engine::TextureCache::getInstance().getTextureForKey(picture), nullptr) << picture;
  }
  // Every sound and both sheets were asked for, one a frame.
  EXPECT_EQ(std::count_if(app.sounds().calls().begin(), app.sounds().calls().end(),
                          [](const std::string& c) { return c.rfind("preloadEffect", 0) == 0; }),
            21);
}

// A click or a key during the splash brings the table at once, with
// everything the splash was still to load, and dealt at once; the click
// itself acts on nothing on the table.
TEST_F(GameAppTest, AClickOrAKeyDuringTheSplashBringsTheDealtTableAtOnce) {
  struct Case {
    const char* name;
    std::function<void(TestApp&)> input;
  };
  const Case cases[] = {
      {"a click", [](TestApp& app) { app.tap(engine::Vec2(640, 600)); }},
      {"a key", [](TestApp& app) { app.key(engine::KeyCode::Space); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp app(gameApp(), window(1280, 720));
    // Far short of 3.5 s, so the table that appears below is brought by the input and not by the
    // timer.
    app.advance(0.3f);
    ASSERT_NE(app.find("LoadingScene"), nullptr);
    c.input(app);
    // A single frame has to do it all: remove the splash, create the table and finish the deal of
    // 52 cards.
    app.frames(1);
    EXPECT_EQ(app.find("LoadingScene"), nullptr);
    auto* table = app.findAs<GameScene>("GameScene");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->gameState, 3);
    size_t dealt = 0;
    for (const auto& column : table->moveCells) dealt += column.size();
    EXPECT_EQ(dealt, 52u);
    EXPECT_TRUE(table->menuShown);
    EXPECT_EQ(std::count_if(app.sounds().calls().begin(), app.sounds().calls().end(),
                            [](const std::string& call) { return call.rfind("preloadEffect", 0) == 0; }),
              21);
    EXPECT_NE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("back_1.png"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName("btn_blue.png"), nullptr);
    // Two more frames give an error caused by the shortened start a chance to reach the log before
    // it is checked.
    app.frames(2);
    app.expectNoErrors();
  }
}

TEST_F(GameAppTest, SplashTitleIsInTheInterfacesLanguage) {
  // The last two rows share the language zh, so it is the country that chooses between their
  // titles.
  const struct {
    const char* language;
    const char* country;
    const char* title;
    const char* subtitle;
  } cases[] = {{"en", "US", "FreeCell", "Solitaire"},
               {"zh", "CN", "空当接龙", "FreeCell Solitaire"},
               {"zh", "TW", "新接龍", "FreeCell Solitaire"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language + std::string("/") + c.country);
    // Both singletons would carry the previous row's language into this one, so they are dropped
    // before the new language is set and the app is built.
    host::HostBridge::destroyInstance();
    swCsvMgr::destroyInstance();
    host::HostBridge::getInstance().setDeviceLanguage(c.language);
    // A string of its own, captured by value, so the handler does not depend on the loop's row.
    const std::string country = c.country;
    host::HostBridge::getInstance().registerMethod(
        host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
        [country](const std::vector<host::HostValue>&) -> host::HostValue { return country; });
    TestApp app(gameApp(), window(1280, 720));
    app.advance(0.5f);
    auto* loading = app.findAs<LoadingScene>("LoadingScene");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getTitleLines(), (std::vector<std::string>{c.title, c.subtitle}));
    // Each line is one picture, the big line no wider than its room (420
    // units and the rim and shadow round it) nor than the logo.
    const engine::Texture2D* line = engine::TextureCache::getInstance().getTextureForKey("splash_title_1");
    ASSERT_NE(line, nullptr);
    // The picture's pixels divided by its content scale give design units, the unit the 420 limit
    // is in.
    const float width = static_cast<float>(line->getPixelsWide()) / line->getContentScale();
    // The lower bound catches an empty or nearly empty picture, which would meet the upper limit
    // without showing a title.
    EXPECT_GT(width, 100.0f);
    EXPECT_LE(width, 420.0f + 2 * (splashtitle::kShadowRim + splashtitle::kShadowDrop) + 4.0f);
  }
  // Keeps tables loaded for the last row's language from reaching a later test; the bridge goes in
  // TearDown.
  swCsvMgr::destroyInstance();
}

TEST_F(GameAppTest, TurningDuringTheSplashRefitsItWithoutRestarting) {
  TestApp app(gameApp(), window(1280, 720));
  app.advance(1.0f);
  auto* loading = app.findAs<LoadingScene>("LoadingScene");
  ASSERT_NE(loading, nullptr);
  const float elapsed = loading->getElapsed();
  app.resize(1000, 1000);  // square counts as portrait
  EXPECT_EQ(loading->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_FLOAT_EQ(app.manager().getWinSize().width, 720);
  // A restart would put the clock back near zero. It must instead have moved on from its earlier
  // value while staying under 1.1 s, and the scene is still the same object.
  EXPECT_GT(loading->getElapsed(), elapsed);
  EXPECT_LT(loading->getElapsed(), 1.1f);
}

TEST_F(GameAppTest, ResizingWithoutTurningRefitsTheSplashToo) {
  TestApp app(gameApp(), window(1280, 720));
  app.advance(1.0f);
  auto* loading = app.findAs<LoadingScene>("LoadingScene");
  ASSERT_NE(loading, nullptr);
  ASSERT_FALSE(loading->getChildren().empty());
  // Relies on the background being the splash's first child.
  engine::Node* background = loading->getChildren().front();
  // One shape wider than the 16:9 start (about 2.37 to 1) and one narrower (about 1.33 to 1), so a
  // background fitted along one side alone would leave a gap in one of them.
  for (const auto& size : {std::pair{2560, 1080}, std::pair{1024, 768}}) {
    app.resize(size.first, size.second);
    EXPECT_EQ(loading->getOrientation(), SCREEN_LANDSCAPE);
    const engine::Size win = app.manager().getWinSize();
    const engine::Rect box = background->getBoundingBox();
    EXPECT_LE(box.getMinX(), 0.01f) << size.first;
    EXPECT_GE(box.getMaxX(), win.width - 0.01f) << size.first;
    EXPECT_LE(box.getMinY(), 0.01f) << size.first;
    EXPECT_GE(box.getMaxY(), win.height - 0.01f) << size.first;
    // Covering the window is not enough: the picture must also be centred vertically, so that any
    // overhang is equal above and below.
    EXPECT_NEAR(box.getMidY(), win.height / 2, 0.01f) << size.first;
  }
}

TEST_F(GameAppTest, BackgroundDuringTheSplashStopsTheLoopAndPausesMusic) {
  TestApp app(gameApp(), window(1280, 720));
  app.advance(0.5f);
  auto* loading = app.findAs<LoadingScene>("LoadingScene");
  ASSERT_NE(loading, nullptr);
  app.background();
  EXPECT_FALSE(app.manager().isAnimating());
  const float elapsed = loading->getElapsed();
  // A second passes with the loop stopped, and the splash's clock must not move.
  app.advance(1.0f);
  EXPECT_FLOAT_EQ(loading->getElapsed(), elapsed);
  // A reference to the live list, so the resume call made by foreground() below shows up as its
  // last entry.
  const auto& calls = app.sounds().calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "pauseBackgroundMusic"), calls.end());
  app.foreground();
  EXPECT_TRUE(app.manager().isAnimating());
  EXPECT_EQ(calls.back(), "resumeBackgroundMusic");
}

}  // namespace
