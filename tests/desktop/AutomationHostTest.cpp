/*
 * Drives the running game with JSON commands and compares its answers with the table, the settings
 * store and the sprite cache, which the tests also read directly. The phone tests register a small
 * host on the bridge before the game is built, then call native entry points through the "host"
 * command; the desktop tests put a DesktopHost in that place and record the addresses it would
 * open. Game time moves when a test sends "advance", so checks on animations and deferred work
 * follow one. The bridge, settings and user data are process-wide singletons, hence the reset
 * around each test and the fixed order of teardown: session, app, then singletons.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/Automation.h"
#include "desktop/AutomationRunner.h"
#include "desktop/DesktopHost.h"
#include "engine/events/EventDispatcher.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/data/TextIds.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/DialogFrame.h"
#include "game/dialogs/ExitDialog.h"
#include "game/host/HostBridge.h"
#include "game/host/NativeEntryPoints.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

// The host's part played through the automation "host" command, on the real
// program and asset set: what each native entry point does to the table, and
// the app wall as a phone host and as the desktop host show it.
namespace {

using nlohmann::json;

// What a phone's host answers and remembers: an app wall with a count, and
// the texts sent to its log.
struct PhoneHost {
  // Read by the getNum lambda at each call, so a test can change it mid-run and see when the game
  // asks again.
  int count = 0;
  int opened = 0;
  std::vector<std::string> log;

  // The lambdas capture this, so the PhoneHost must stay at the same address for as long as the
  // bridge may call them. The signature strings are part of the registration: "()I" takes nothing
  // and returns an int, "()V" returns nothing.
  void install() {
    auto& bridge = host::HostBridge::getInstance();
    bridge.registerMethod(host::kAppWallClass, "getNum", "()I",
                          [this](const std::vector<host::HostValue>&) -> host::HostValue { return count; });
    bridge.registerMethod(host::kAppWallClass, "IntentActivity", "()V",
                          [this](const std::vector<host::HostValue>&) -> host::HostValue {
                            ++opened;
                            return {};
                          });
    bridge.registerMethod(host::kActivityClass, "cclog", "(Ljava/lang/String;)I",
                          [this](const std::vector<host::HostValue>& a) -> host::HostValue {
                            // A call without arguments, or with a first value that is not a
                            // string, is answered like the others but leaves no entry in the log.
                            if (!a.empty()) {
                              if (auto* s = std::get_if<std::string>(&a[0])) log.push_back(*s);
                            }
                            return 0;
                          });
  }
  // Compares whole lines: a text that is merely part of a longer entry does not count.
  bool logged(const std::string& text) const {
    for (const std::string& line : log) {
      if (line == text) return true;
    }
    return false;
  }
};

// One automation session on a running TestApp. The runner is built on the app's backend, so this
// object has to go before the app does.
class HostSession {
 public:
  explicit HostSession(harness::TestApp& app) : runner_(app.backend(), true, nullptr), session_(runner_) {}

  // Sends the command as a single line and parses the reply. A reply that is not ok fails the test
  // but does not stop it, and the reply is still returned. A "find" without a match is an ok
  // answer with "found" false, so callers check that field themselves.
  json send(const json& command) {
    const json answer = json::parse(session_.handleLine(command.dump()));
    EXPECT_EQ(answer["ok"], true) << command.dump() << " -> " << answer.dump();
    return answer;
  }
  // The args array holds the entry point's parameters in order, so even a single value is passed
  // in braces, as in host("Gameexit", {2}).
  json host(const std::string& entry, const json& args = json::array()) {
    return send({{"cmd", "host"}, {"entry", entry}, {"args", args}});
  }
  void advance(double seconds) { send({{"cmd", "advance"}, {"seconds", seconds}}); }
  json state() { return send({{"cmd", "state"}}); }
  // The optional keys are sent only when asked for. Names are not unique in the tree, so under
  // narrows the search to the subtree of a named node, and shown skips hidden copies.
  json find(const std::string& name, const std::string& under = "", bool shown = false) {
    json command = {{"cmd", "find"}, {"name", name}};
    if (!under.empty()) command["under"] = under;
    if (shown) command["shown"] = true;
    return send(command);
  }
  void tap(double x, double y) { send({{"cmd", "tap"}, {"x", x}, {"y", y}}); }
  // A box is x, y, width, height with y growing upwards, and the tap goes to its centre: {20, 114,
  // 100, 80} is tapped at (70, 154).
  void tapBox(const json& box) {
    tap(box[0].get<double>() + box[2].get<double>() / 2, box[1].get<double>() + box[3].get<double>() / 2);
  }

 private:
  // Declared before session_, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  desktop::AutomationRunner runner_;
  desktop::AutomationSession session_;
};

// A height of 720 pixels gives one game unit per pixel, so banner heights in pixels and boxes in
// units can be compared directly.
harness::TestApp::Options landscape(bool launch = true) {
  harness::TestApp::Options o;
  o.width = 1280;
  o.height = 720;
  o.launch = launch;
  return o;
}

class AutomationHostTest : public ::testing::Test {
 protected:
  // The phone's methods are registered after the reset and before the game starts, so the game
  // finds them from its first frame.
  void SetUp() override {
    harness::resetGameSingletons();
    phone_.install();
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, landscape());
    session_ = std::make_unique<HostSession>(*app_);
  }
  void TearDown() override {
    // The session works on the app's backend and goes first; the singletons are reset once no game
    // object is left to use them.
    session_.reset();
    app_.reset();
    harness::resetGameSingletons();
  }

  // Through the splash and the deal.
  void dealt() {
    // The splash is gone by 6 s, and the rest lets the deal finish. The ASSERT below leaves this
    // helper alone: the calling test is marked failed but carries on.
    session_->advance(6.5);
    ASSERT_EQ(session_->state()["gameState"], GameScene::STATE_PLAYING);
  }
  // Null while the splash has not yet handed over, so tests that stop early check it before use.
  GameScene* table() { return app_->findAs<GameScene>("GameScene"); }
  engine::Scene* scene() { return app_->manager().getRunningScene(); }
  // Counts the running scene's direct children by name. table() returns a single match and could
  // not reveal a second table.
  size_t tables() {
    size_t n = 0;
    for (engine::Node* child : scene()->getChildren()) {
      if (child->getName() == "GameScene") ++n;
    }
    return n;
  }
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
  // A point where only the table's background takes the touch.
  engine::Vec2 bareTable() {
    // Scans rows from mid-window downwards, each from left to right in steps of 10, and takes the
    // first point whose touch target is the background image. In a 720-unit window the rows run
    // from 360 to 110, which stays above the menu bar's top at 20 + 84 = 104.
    const engine::Size win = app_->manager().getWinSize();
    for (float y = win.height / 2; y > 100; y -= 10) {
      for (float x = 10; x < win.width; x += 10) {
        const engine::Node* target = engine::EventDispatcher::getInstance().findTouchTarget({x, y});
        if (target == table()->backImage) return {x, y};
      }
    }
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and the origin returned.
    ADD_FAILURE() << "no bare table";
    return {};
  }
  // Cards of every column, bottom first.
  static std::string board(const json& state) {
    // Each card becomes "face/suit " and each column ends in "| ", so an empty column still shows
    // and a card that changes column changes the text. A column of 3/1 and 12/0 followed by an
    // empty one gives "3/1 12/0 | | ".
    std::string text;
    for (const auto& cell : state["move"]) {
      for (const auto& card : cell["cards"])
        text += std::to_string(card["face"].get<int>()) + "/" + std::to_string(card["suit"].get<int>()) + " ";
      text += "| ";
    }
    return text;
  }
  // The lower edge of the menu bar, which is negative once the bar has slid out below the window.
  double menuY() { return session_->find("menu", "GameScene")["box"][1].get<double>(); }

  PhoneHost phone_;
  std::unique_ptr<harness::TestApp> app_;
  std::unique_ptr<HostSession> session_;
};

TEST_F(AutomationHostTest, DuringTheSplashBannerShowOnlyStoresTheFlagAndFullAdvFunDoesNothing) {
  EXPECT_EQ(session_->state()["scene"], json::array({"LoadingScene"}));
  // The flag has to start unset, or finding it true after BannerShow would prove nothing.
  ASSERT_FALSE(store().getBoolForKey("_banner_show", false));
  session_->host("BannerShow", {120.0});
  EXPECT_TRUE(store().getBoolForKey("_banner_show", false));
  EXPECT_TRUE(phone_.logged("BannerShow"));
  // With a table on screen, 1 would start a new deal. The short advance gives any deferred work
  // the chance to run before the scene is checked.
  session_->host("FullAdvFun", {1});
  session_->advance(0.1);
  EXPECT_EQ(session_->state()["scene"], json::array({"LoadingScene"}));
  EXPECT_TRUE(store().getBoolForKey("_banner_show", false));
}

TEST_F(AutomationHostTest, BannerShownWhileTheBarIsHiddenIsRecordedAndTheBarComesBackOnTopOfIt) {
  dealt();
  const engine::Vec2 bare = bareTable();
  // A tap on the bare background toggles the menu bar: this one hides it, the same tap further
  // down brings it back.
  session_->tap(static_cast<double>(bare.x), static_cast<double>(bare.y));
  session_->advance(0.4);
  const double hidden = menuY();
  ASSERT_LT(hidden, 0);

  // 90 pixels on a 720-pixel-high window of 720 units.
  session_->host("BannerShow", {90});
  session_->advance(0.4);
  EXPECT_TRUE(store().getBoolForKey("_banner_show", false));
  // The height is kept while the bar is hidden, without moving the bar; it is used when the bar
  // next slides in, to rest at 90 instead of 20.
  EXPECT_FLOAT_EQ(table()->bannerHeight, 90);
  EXPECT_DOUBLE_EQ(menuY(), hidden);

  session_->tap(static_cast<double>(bare.x), static_cast<double>(bare.y));
  session_->advance(0.4);
  EXPECT_NEAR(menuY(), 90, 1e-3);

  session_->host("BannerHide");
  session_->advance(0.4);
  // The default is true here, so a false answer can only come from a stored value.
  EXPECT_FALSE(store().getBoolForKey("_banner_show", true));
  EXPECT_TRUE(phone_.logged("BannerHide"));
  EXPECT_NEAR(menuY(), 20, 1e-3);
}

// The entry point acts as a toggle: with no exit dialog it opens one, with one open it starts
// closing it. Neither ends the engine.
TEST_F(AutomationHostTest, GameexitTwiceOpensThenClosesTheExitDialog) {
  dealt();
  session_->host("Gameexit", {2});
  EXPECT_EQ(session_->state()["dialogs"], json::array({"ExitDialog"}));
  auto* exit = dynamic_cast<DialogFrame*>(scene()->getChildByName("ExitDialog"));
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->getOrientation(), SCREEN_PORTRAIT);  // as the host gave it
  session_->advance(0.4);

  session_->host("Gameexit", {2});
  // Closing begins within the call, but the dialog stays in the scene until its animation is over,
  // so the list of dialogs is checked after an advance.
  EXPECT_TRUE(exit->isClosing());
  session_->advance(0.6);
  EXPECT_EQ(session_->state()["dialogs"], json::array());
  EXPECT_FALSE(app_->manager().isEnded());

  // An orientation the game has no name for takes the window's shape.
  session_->host("Gameexit", {7});
  // Looked up again because the first dialog has left the scene and its pointer must not be used.
  // The 1280x720 window is wider than high, hence landscape.
  exit = dynamic_cast<DialogFrame*>(scene()->getChildByName("ExitDialog"));
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->getOrientation(), SCREEN_LANDSCAPE);
}

// A host whose game cannot end itself (a browser tab): the exit dialog says
// how to leave, keeps only the button back to the game, and nothing in it
// ends the engine.
TEST_F(AutomationHostTest, WithoutAQuitTheExitDialogSaysHowToLeaveAndCannotEndTheGame) {
  // Set before the dialog is opened, so that the dialog is built for a host without a quit.
  host::HostBridge::getInstance().setQuitOffered(false);
  dealt();
  session_->host("Gameexit", {3});
  session_->advance(0.6);
  EXPECT_EQ(session_->find("text", "ExitDialog")["text"], languageText(textid::EXIT_NO_QUIT));
  // The hidden button is still found and still has a box, which gives the place to tap further
  // down.
  const json quit = session_->find("btn_cancel", "ExitDialog");
  EXPECT_EQ(quit["visible"], false);
  const json stay = session_->find("btn_use", "ExitDialog");
  EXPECT_EQ(stay["text"], languageText(textid::KEEP_PLAYING));
  const json panel = session_->find("back", "ExitDialog");
  // Compares the horizontal centres, x + width / 2, of the remaining button and the panel, with
  // one unit of tolerance.
  EXPECT_NEAR(stay["box"][0].get<double>() + stay["box"][2].get<double>() / 2,
              panel["box"][0].get<double>() + panel["box"][2].get<double>() / 2, 1.0);
  // Where the quit button would be, and Tab then Enter: the dialog stays
  // or closes, the game goes on.
  session_->tapBox(quit["box"]);
  session_->advance(0.3);
  EXPECT_FALSE(app_->manager().isEnded());
  // The keyboard is tried as well, since focus could reach a button that a tap cannot. Enter lands
  // on the remaining button, which closes the dialog.
  session_->send({{"cmd", "key"}, {"key", "tab"}});
  session_->send({{"cmd", "key"}, {"key", "enter"}});
  session_->advance(0.6);
  EXPECT_FALSE(app_->manager().isEnded());
  EXPECT_EQ(session_->state()["dialogs"], json::array());
  host::HostBridge::getInstance().setQuitOffered(true);
}

// The style page's three rows are copies of one layout, each item with an
// "add" button that only the backgrounds row's last item shows.
TEST_F(AutomationHostTest, FindShownTakesTheFirstShownCopyOfANameOverHiddenOnes) {
  dealt();
  session_->tapBox(session_->find("theme", "GameScene")["box"]);
  session_->advance(0.6);
  ASSERT_EQ(session_->state()["dialogs"], json::array({"StyleDialog"}));
  // Without "shown" the first node of that name is returned, visible or not, and here that is a
  // hidden copy.
  EXPECT_EQ(session_->find("add", "StyleDialog")["visible"], false);
  const json shown = session_->find("add", "StyleDialog", true);
  EXPECT_EQ(shown["found"], true);
  EXPECT_EQ(shown["visible"], true);
  EXPECT_EQ(session_->find("no such node", "StyleDialog", true)["found"], false);
}

// The steps build on each other: one move is made so that an untouched game, a replay and a new
// deal can be told apart by step count and board.
TEST_F(AutomationHostTest, FullAdvFunClosesTheOptionsAndWinDialogsAndDealsOnlyForOneAndTwo) {
  dealt();
  auto openDialogs = [&] {
    session_->tapBox(session_->find("start", "menu")["box"]);
    // The entry point finds the win dialog by its name: a stand-in under it serves.
    engine::ui::Widget* win = engine::ui::Widget::create();
    // The scene owns the widget once it is added; FullAdvFun is expected to remove it along with
    // the options dialog, so each call of openDialogs adds a new one.
    win->setName("GameWin");
    scene()->addChild(win);
    session_->advance(0.3);
    ASSERT_EQ(session_->state()["dialogs"], json::array({"StartOpitionDialog", "GameWin"}));
  };
  // The last card of the first column goes somewhere: a free cell at worst.
  auto move = [&] {
    const json before = session_->state();
    // Cards are listed bottom first, so back() is the one on top of the column.
    session_->tapBox(before["move"][0]["cards"].back()["box"]);
    // Until the automatic collection it may set off has run its course.
    json last = before;
    // Waits in half-second steps, at most 40 of them or 20 s, until the game is not busy and the
    // step count has stood still for a whole step. Idle alone is not enough, as collection could
    // go on between two cards.
    for (int i = 0; i < 40; ++i) {
      session_->advance(0.5);
      const json now = session_->state();
      if (!now["busy"].get<bool>() && now["steps"] == last["steps"]) break;
      last = now;
    }
    // Greater, not plus one: automatically collected cards may add steps of their own.
    ASSERT_GT(session_->state()["steps"].get<int>(), before["steps"].get<int>());
  };

  // This snapshot hides the fixture's dealt() for the rest of the test.
  const json dealt = session_->state();
  move();
  const json moved = session_->state();

  // Any other value closes the dialogs and leaves the game as it is; the
  // work waits for the action system.
  openDialogs();
  // Called directly, so the state can be read before any game time passes: both dialogs are still
  // open, and they are gone after the next 0.05 s.
  host::FullAdvFun(3);
  EXPECT_EQ(session_->state()["dialogs"].size(), 2u);
  session_->advance(0.05);
  json now = session_->state();
  EXPECT_EQ(now["dialogs"], json::array());
  EXPECT_EQ(board(now), board(moved));
  EXPECT_EQ(now["steps"], moved["steps"]);
  EXPECT_EQ(now["gameState"], GameScene::STATE_PLAYING);

  // 2 replays the deal.
  openDialogs();
  session_->host("FullAdvFun", {2});
  session_->advance(2.5);
  now = session_->state();
  EXPECT_EQ(now["dialogs"], json::array());
  EXPECT_EQ(now["steps"], 0);
  EXPECT_EQ(board(now), board(dealt));

  // 1 deals anew.
  move();
  openDialogs();
  // A fixed seed makes the numbers drawn from std::rand repeat on each run, because the last check
  // needs a board that differs from the first deal.
  std::srand(5);
  session_->host("FullAdvFun", {1});
  session_->advance(0.05);
  // The new deal is caught while still under way; after another 2.5 s it is over.
  EXPECT_EQ(session_->state()["gameState"], GameScene::STATE_DEALING);
  session_->advance(2.5);
  now = session_->state();
  EXPECT_EQ(now["dialogs"], json::array());
  EXPECT_EQ(now["steps"], 0);
  EXPECT_EQ(now["gameState"], GameScene::STATE_PLAYING);
  EXPECT_NE(board(now), board(dealt));
}

TEST_F(AutomationHostTest, ImageByPhoteCompleteWithAMissingFileChangesNothing) {
  dealt();
  const int style = UserData::getInstance()->desktopBackStyle;
  const std::string picture = table()->backTexture;
  session_->host("ImageByPhoteComplete", {""});
  EXPECT_FALSE(phone_.logged("GetStringUTFChars"));
  // Nothing in this test creates the file. The entry point logs that it has read the path but not
  // that the file exists, which shows how far it got.
  session_->host("ImageByPhoteComplete", {app_->writablePath() + "custom_back_1.jpg"});
  session_->advance(0.1);
  EXPECT_TRUE(phone_.logged("GetStringUTFChars"));
  EXPECT_FALSE(phone_.logged("isFileExist"));
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, style);
  EXPECT_EQ(table()->backTexture, picture);
}

TEST_F(AutomationHostTest, GameShowBringsTheTableOnceWhenEverItComes) {
  // Cut short at once, the table still has every sheet the splash loads.
  session_->advance(0.1);
  session_->host("GameShow");
  EXPECT_EQ(session_->state()["scene"], json::array({"GameScene"}));
  // Frames from different parts of the game; a sheet skipped by the early hand-over would leave a
  // null here or a line in the log.
  for (const char* frame : {"cell_move.png", "menu_bar.png", "back_1.png", "appwall_button.png"}) {
    EXPECT_NE(engine::SpriteFrameCache::getInstance().getSpriteFrameByName(frame), nullptr) << frame;
  }
  EXPECT_FALSE(app_->log().contains("(sprite frame) not found")) << app_->log().all();
  session_->advance(2.5);
  EXPECT_EQ(session_->state()["gameState"], GameScene::STATE_PLAYING);

  GameScene* first = table();
  // A second call must keep the very same table, so the pointer is compared as well as the number.
  session_->host("GameShow");
  EXPECT_EQ(tables(), 1u);
  EXPECT_EQ(table(), first);
}

TEST_F(AutomationHostTest, GameShowAfterTheHandOverAddsNoSecondTable) {
  // 3.7 s: the splash has handed over and is still fading; 6 s: it is gone.
  for (double at : {3.7, 2.3}) {
    // The values are steps, not clock times: 3.7, then 3.7 + 2.3 = 6.0 s since the start.
    session_->advance(at);
    ASSERT_NE(table(), nullptr);
    GameScene* first = table();
    // Emptied in each round, so the line found below comes from this call and not from the earlier
    // one.
    phone_.log.clear();
    session_->host("GameShow");
    EXPECT_EQ(tables(), 1u) << at;
    EXPECT_EQ(table(), first);
    EXPECT_TRUE(phone_.logged("GameShow: the table is already shown"));
  }
  session_->advance(0.2);
  EXPECT_EQ(session_->state()["scene"], json::array({"GameScene"}));
}

TEST_F(AutomationHostTest, AppWallDropsOntoTheBarWithTheHostsCountAndOpensTheHostsWall) {
  phone_.count = 4;
  session_->advance(3.7);
  ASSERT_NE(table(), nullptr);
  json back = session_->find("back", "appwall");
  ASSERT_EQ(back["found"], true);
  EXPECT_EQ(back["visible"], true);
  EXPECT_EQ(session_->find("num", "appwall")["text"], "4");
  // Kept to work out the right edge in portrait and to show that the resize does not scale the
  // button.
  const double w = back["box"][2], h = back["box"][3];
  ASSERT_GT(w, 0);

  // Landscape, right hand: the left corner, 10 units over the 84-unit bar.
  session_->advance(1.6);
  back = session_->find("back", "appwall");
  EXPECT_NEAR(back["box"][0].get<double>(), 20, 1e-3);
  EXPECT_NEAR(back["box"][1].get<double>(), 20 + 84 + 10, 1e-3);

  app_->sounds().clearRecord();
  session_->tapBox(back["box"]);
  EXPECT_EQ(phone_.opened, 1);
  EXPECT_EQ(app_->sounds().effectCount("sound/Button.mp3"), 1u);

  // The count comes back with the foreground, and with every new menu layout.
  phone_.count = 9;
  // The game asks the host for the number again on return, so the changed count appears without a
  // new table.
  session_->send({{"cmd", "background"}});
  session_->send({{"cmd", "foreground"}});
  session_->advance(0.05);
  EXPECT_EQ(session_->find("num", "appwall")["text"], "9");

  phone_.count = 12;
  session_->send({{"cmd", "resize"}, {"width", 720}, {"height", 1280}});
  // Checked before any advance: the new layout puts the badge above the 1280-unit window, and it
  // falls into place during the next 1.6 s.
  EXPECT_GT(session_->find("back", "appwall")["box"][1].get<double>(), 1280) << "drops from above the window";
  session_->advance(1.6);
  EXPECT_EQ(session_->find("num", "appwall")["text"], "12");
  // Portrait: the right corner.
  back = session_->find("back", "appwall");
  // In portrait the right edge, x + width, sits 20 units from the window's side, at 700.
  EXPECT_NEAR(back["box"][0].get<double>() + w, 720 - 20, 1e-3);
  EXPECT_NEAR(back["box"][1].get<double>(), 20 + 84 + 10, 1e-3);
  EXPECT_EQ(back["box"][3], h);
}

// No host method at all: the badge still shows, with 0.
class AutomationNoHostTest : public AutomationHostTest {
 protected:
  // Replaces the base SetUp without calling it, so phone_ exists but is never registered. TearDown
  // is inherited.
  void SetUp() override {
    harness::resetGameSingletons();
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, landscape());
    session_ = std::make_unique<HostSession>(*app_);
  }
};

TEST_F(AutomationNoHostTest, MissingGetNumShowsZero) {
  session_->advance(4);
  const json num = session_->find("num", "appwall");
  ASSERT_EQ(num["found"], true);
  EXPECT_EQ(num["text"], "0");
  EXPECT_EQ(num["visible"], true);
  // The log names the method with its signature, as the bridge looks it up by both.
  EXPECT_TRUE(app_->log().contains("getNum()I not found"));
}

// The desktop host: the app wall is the configured web page, or hidden.
class DesktopAppWallTest : public ::testing::Test {
 protected:
  // The host is made before the game, and the game is left to boot() so that a test can set the
  // address first.
  void SetUp() override {
    harness::resetGameSingletons();
    dataDir_ = harness::makeTempDir("fc-desktop-host");
    desktop::DesktopOptions options;
    options.dataDir = dataDir_;
    options.language = "en";
    host_ = std::make_unique<desktop::DesktopHost>(options, nullptr);
    // Stands in for the system's browser: records the address and reports success, so no page is
    // opened by a tap.
    host_->setUrlOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // Reverse order of creation: the game goes before the host whose methods it calls.
    session_.reset();
    app_.reset();
    host_.reset();
    harness::resetGameSingletons();
    // With an error code remove_all reports a failure instead of throwing, so a leftover file
    // cannot break the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  // Runs past the splash, so that the table and its app wall button exist on return.
  void boot() {
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, landscape());
    session_ = std::make_unique<HostSession>(*app_);
    session_->advance(6);
  }

  std::string dataDir_;
  std::unique_ptr<desktop::DesktopHost> host_;
  std::unique_ptr<harness::TestApp> app_;
  std::unique_ptr<HostSession> session_;
  std::vector<std::string> opened_;
};

TEST_F(DesktopAppWallTest, ShippedConfigHasNoAddressSoTheButtonIsHidden) {
  // Set before readConfig, so the configuration is looked up in the source tree's assets and not
  // in the working directory.
  engine::FileUtils::getInstance().setSearchPaths({FREECELL_SOURCE_DIR "/assets"});
  host_->readConfig();
  EXPECT_EQ(host_->moreGamesUrl(), "");
  boot();
  const json back = session_->find("back", "appwall");
  ASSERT_EQ(back["found"], true);
  EXPECT_EQ(back["visible"], false);
  // A hidden button takes no touch: no click, no call.
  app_->sounds().clearRecord();
  session_->tapBox(back["box"]);
  EXPECT_EQ(app_->sounds().effectCount("sound/Button.mp3"), 0u);
  // The entry point is also called directly, past the hidden button: without an address it opens
  // nothing.
  host::IntentActivity();
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(host::getNum(), 0);
}

TEST_F(DesktopAppWallTest, OnlyAWebAddressShowsTheButtonWhichOpensIt) {
  struct Case {
    const char* url;
    bool shown;
  };
  // An address counts when its scheme is http or https in either case, something follows the
  // slashes, and it holds no space or line break. Shell characters in the query, as in the first
  // case, do not rule it out.
  const Case cases[] = {
      {"https://example.org/more-games?from=freecell&x=$(id)", true},
      {"HTTP://example.org/", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"https://", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opened_.clear();
    host_->setMoreGamesUrl(c.url);
    boot();
    const json back = session_->find("back", "appwall");
    ASSERT_EQ(back["found"], true);
    EXPECT_EQ(back["visible"], c.shown);
    EXPECT_EQ(session_->find("num", "appwall")["text"], "0");
    app_->sounds().clearRecord();
    session_->tapBox(back["box"]);
    EXPECT_EQ(app_->sounds().effectCount("sound/Button.mp3"), c.shown ? 1u : 0u);
    // The opener gets the address character for character, once per tap; a refused one never
    // reaches it.
    EXPECT_EQ(opened_, c.shown ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    // Each case needs a fresh game, as boot() builds a new one. The host stays and takes the next
    // address, while the user data and tables are dropped after the app that uses them.
    session_.reset();
    app_.reset();
    UserData::destroyInstance();
    swCsvMgr::destroyInstance();
  }
}

// The address goes to xdg-open as one argument, with no shell to read it.
TEST_F(DesktopAppWallTest, XdgOpenGetsTheAddressAsOneArgument) {
  const std::filesystem::path bin = std::filesystem::path(dataDir_) / "bin";
  std::filesystem::create_directories(bin);
  {
    // The inner block closes the stream before the script is run: its text is flushed, and a file
    // still open for writing could not be executed.
    std::ofstream script(bin / "xdg-open");
    // Writes the argument count and the first argument to a temporary file and then renames it, so
    // args.txt is complete as soon as it appears.
    script << "#!/bin/sh\n"
              "dir=$(dirname \"$0\")\n"
              "printf '%s\\n' \"$#\" \"$1\" > \"$dir/args.tmp\" && mv \"$dir/args.tmp\" \"$dir/args.txt\"\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  // Copied, because the pointer from getenv may no longer be valid after setenv.
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

  // Would be created if a shell expanded the address, so its absence shows that the text was
  // passed on as it is.
  const std::filesystem::path injected = bin / "injected";
  const std::string url = "https://example.org/more?a=1&b=$(touch${IFS}" + injected.string() + ");c=`id`";
  const bool started = desktop::DesktopHost::openWithXdgOpen(url);
  std::string args;
  // The script runs as a separate process in real time, so its result is polled for up to 1000 x
  // 10 ms = 10 s. If the start failed, there is nothing to wait for.
  for (int i = 0; i < 1000 && started; ++i) {
    std::ifstream in(bin / "args.txt");
    if (in) {
      args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(started);
  // The first line is the script's argument count: 1 means the address was not split.
  EXPECT_EQ(args, "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(injected));

  // Without xdg-open the call says so.
  setenv("PATH", (std::filesystem::path(dataDir_) / "nothing").c_str(), 1);
  EXPECT_FALSE(desktop::DesktopHost::openWithXdgOpen(url));
  // The environment belongs to the whole process, so later tests get the old path back.
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
