/*
 * Tests what surrounds the cards on the table: the clock text, the undo and redo buttons, the prop
 * badge, the menu bar's answer to a banner, and the app wall that hangs over the bar. Most tests
 * create a table in the scene, set its fields or call one of its handlers, then read the widgets.
 * The stored banner height and app count change at once, while the bar's slide, the wall's drop
 * and the count on its label need the app advanced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

// Minutes are not carried into hours and simply grow past two digits: 6000 s is 100 x 60, so "
// 100:00", and 60009 s leaves 9 over 1000 minutes. The leading blank belongs to the result.
TEST(GameSceneClock, TimeLabelPrintsMinutesAndSeconds) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, " 00:00"},   {9, " 00:09"},   {59, " 00:59"},   {61, " 01:01"},    {600, " 10:00"},
      {609, " 10:09"}, {659, " 10:59"}, {5999, " 99:59"}, {6000, " 100:00"}, {60009, " 1000:09"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(GameScene::formatGameTime(seconds), text) << seconds;
}

class GameSceneBarsTest : public tabletest::TableTest {
 protected:
  // Two seconds pass so that opening movements such as the app wall's drop are over before a test
  // measures anything.
  GameScene* dealtTable() {
    GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    scene()->addChild(t);
    app().advance(2.0f);
    return t;
  }
  static engine::Node* menuButton(GameScene* t, const char* name) {
    return t->menuRoot->getChildByName("menu")->getChildByName(name);
  }
};

// A button is lit when the state is 3 and its own list has a move; states 2 and 5 keep it dark
// even with one. A row's move is tried first in the undo list, then in the redo list.
TEST_F(GameSceneBarsTest, UndoAndRedoButtonsAreLitOnlyWhilePlayingWithMovesToTakeBackOrMakeAgain) {
  struct UndoCase {
    const char* name;
    int state;
    bool records;
    bool lit;
  };
  const UndoCase cases[] = {
      {"playingWithRecords", 3, true, true},
      {"playingWithoutRecords", 3, false, false},
      {"dealingWithRecords", 2, true, false},
      {"finishedWithRecords", 5, true, false},
  };
  GameScene* t = dealtTable();
  auto* button = dynamic_cast<engine::ui::Button*>(menuButton(t, "back"));
  ASSERT_NE(button, nullptr);
  auto* label = engine::ui::childByName<engine::ui::Text>(button, "Label");
  auto* redo = dynamic_cast<engine::ui::Button*>(menuButton(t, "redo"));
  ASSERT_NE(redo, nullptr);
  auto* redoLabel = engine::ui::childByName<engine::ui::Text>(redo, "Label");
  const engine::Color4B white(255, 255, 255, 255);
  const engine::Color4B grey(74, 74, 74, 255);
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    t->gameState = c.state;
    // The rows share one table, so a record left from the last row would light a button in this
    // one.
    t->operationList.clear();
    t->redoList.clear();
    if (c.records) t->operationList.push_back({7, 5, 6, 0, 0, 0, 0, 0, 1, 0});
    t->updataBtnBackStatu();
    EXPECT_EQ(button->isTouchEnabled(), c.lit);
    EXPECT_EQ(button->getNormalFile(), c.lit ? "undo_button.png" : "undo_button_grey.png");
    EXPECT_EQ(label->getTextColor(), c.lit ? white : grey);
    EXPECT_FALSE(redo->isTouchEnabled()) << "nothing undone";

    // The same with the moves undone: only redo can act.
    if (c.records) t->redoList.push_back({t->operationList.back(), 0});
    // Cleared only after the redo entry was made from its last record, since back() on an empty
    // list is undefined.
    t->operationList.clear();
    t->updataBtnBackStatu();
    EXPECT_FALSE(button->isTouchEnabled());
    EXPECT_EQ(redo->isTouchEnabled(), c.lit);
    EXPECT_EQ(redo->getNormalFile(), c.lit ? "redo_button.png" : "redo_button_grey.png");
    EXPECT_EQ(redoLabel->getTextColor(), c.lit ? white : grey);
    EXPECT_EQ(redoLabel->getString(), "Redo");
  }
}

TEST_F(GameSceneBarsTest, PropBadgeShowsTheCountAndShrinksLongOnesIntoIt) {
  GameScene* t = dealtTable();
  engine::Node* prop = menuButton(t, "prop");
  auto* num = engine::ui::childByName<engine::ui::Text>(prop->getChildByName("red"), "num");
  ASSERT_NE(num, nullptr);
  UserData* user = UserData::getInstance();

  user->setPropNum(99999999);
  t->updataPropNum();
  EXPECT_EQ(num->getString(), "99999999");
  // The content width leaves the scale out, so this makes sure the text really is too wide; a text
  // 50 units wide would have to be drawn at 25 / 50 = 0.5.
  ASSERT_GT(num->getContentSize().width, 25);
  EXPECT_NEAR(num->getScale() * num->getContentSize().width, 25, 1e-3);

  // The short count comes after the long one, so the shrunken scale has to be set back to 1.
  user->setPropNum(3);
  t->updataPropNum();
  EXPECT_EQ(num->getString(), "3");
  ASSERT_LE(num->getContentSize().width, 25);
  EXPECT_FLOAT_EQ(num->getScale(), 1.0f);
  auto* button = dynamic_cast<engine::ui::Button*>(prop);
  EXPECT_TRUE(button->isBright());
  EXPECT_TRUE(button->isTouchEnabled());
}

TEST_F(GameSceneBarsTest, ShowlogPassesTheTextToTheHost) {
  GameScene::showlog("applicationScreenSizeChanged++ :width = 1 height = 2");
  ASSERT_FALSE(calls_.log.empty());
  EXPECT_EQ(calls_.log.back(), "applicationScreenSizeChanged++ :width = 1 height = 2");
}

TEST_F(GameSceneBarsTest, BannerRaisesAShownMenuBarAndLeavesAHiddenOne) {
  GameScene* t = dealtTable();
  engine::Node* menu = t->menuRoot->getChildByName("menu");
  // A 60-pixel banner on a 1280 x 720 window is 60 design units high.
  t->bannerShow(true, 60);
  EXPECT_FLOAT_EQ(t->bannerHeight, 60);
  app().advance(0.35f);
  EXPECT_NEAR(menu->getPositionY(), 60, 1e-3);
  t->bannerShow(false, 0);
  app().advance(0.35f);
  EXPECT_NEAR(menu->getPositionY(), 20, 1e-3);

  // Only the flag changes and the bar itself stays where it is, so the test shows that menuShown
  // decides whether the bar moves. The new height is still kept.
  t->menuShown = false;
  t->bannerShow(true, 90);
  EXPECT_FLOAT_EQ(t->bannerHeight, 90);
  app().advance(0.35f);
  EXPECT_NEAR(menu->getPositionY(), 20, 1e-3);
}

class GameSceneWideBannerTest : public tabletest::TableTest {
 protected:
  GameSceneWideBannerTest() : TableTest(1920, 1080) {}
};

TEST_F(GameSceneWideBannerTest, BannerHeightIsConvertedToDesignUnits) {
  GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
  scene()->addChild(t);
  // 1.5 pixels per design unit on a 1920-pixel-wide window.
  t->bannerShow(true, 150);
  EXPECT_NEAR(t->bannerHeight, 100, 1e-3);
}

TEST_F(GameSceneBarsTest, AppCountReachesTheBadgeOnALaterFrame) {
  GameScene* t = dealtTable();
  // The count is set before the label is swapped in, yet the label gets it, because the text is
  // written on a later frame to whatever appwallText points to then.
  t->setAppNum(7);
  EXPECT_EQ(t->appwall.appNum, 7);
  auto* label = engine::ui::Text::create("0", "", 17);
  t->addChild(label);
  t->appwall.appwallText = label;
  EXPECT_EQ(label->getString(), "0");
  app().advance(0.05f);
  EXPECT_EQ(label->getString(), "7");
}

}  // namespace

namespace {

class AppWallPlaceTest : public tabletest::TableTest {
 protected:
  // The wall's picture is 76 units square, the bar 84 high at y = 20.
  static constexpr float kWall = 76;
};

TEST_F(AppWallPlaceTest, WallRestsOverTheBarInTheWindowsCornerAwayFromTheHand) {
  struct Case {
    const char* name;
    ScreenOrientation o;
    Operate_Mode hand;
    int frameW, frameH;
    float minWinH;
    float x;  // world centre
  };
  // The sums: 20 + 38 = 58 in the left corner, 1280 - 58 = 1222 in the right. In portrait both
  // hands give the right corner. In the last row 1000 pixels are 600 units high, so 2400 pixels
  // are 1440 units wide and the wall is at 1382.
  const Case cases[] = {
      {"landscape right hand", SCREEN_LANDSCAPE, OPERATE_RIGHT, 1280, 720, 0, 20 + kWall / 2},
      {"landscape left hand", SCREEN_LANDSCAPE, OPERATE_LEFT, 1280, 720, 0, 1280 - 20 - kWall / 2},
      {"portrait right hand", SCREEN_PORTRAIT, OPERATE_RIGHT, 1280, 720, 0, 1280 - 20 - kWall / 2},
      {"portrait left hand", SCREEN_PORTRAIT, OPERATE_LEFT, 1280, 720, 0, 1280 - 20 - kWall / 2},
      // 1440 units wide, the bar still 1280: the corner is the window's.
      {"wide window, left hand", SCREEN_LANDSCAPE, OPERATE_LEFT, 2400, 1000, 600, 1440 - 20 - kWall / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().manager().setMinimumWinHeight(c.minWinH);
    resizeWindow(c.frameW, c.frameH);
    GameScene* t = GameScene::create(c.o, c.hand);
    scene()->addChild(t);
    ASSERT_NE(t->appwall.appwallButton, nullptr);
    EXPECT_EQ(t->appwall.appwallButton->getParent(), t->menuRoot->getChildByName("menu"));
    const engine::Size win = app().manager().getWinSize();
    // The wall starts above the window and drops into place, so its resting point is only read
    // after 1.6 s.
    EXPECT_GT(harness::TestApp::centreOf(t->appwall.appwallButton->getChildByName("back")).y, win.height);
    app().advance(1.6f);
    const engine::Vec2 at = harness::TestApp::centreOf(t->appwall.appwallButton->getChildByName("back"));
    EXPECT_NEAR(at.x, c.x, 1e-3);
    EXPECT_NEAR(at.y, 20 + tabletest::kMenuH + 10 + kWall / 2, 1e-3);
    t->removeFromParent();
    app().advance(0.1f);
  }
}

TEST_F(AppWallPlaceTest, WindowWidenedWithoutTurningMovesTheWallToItsNewCorner) {
  app().manager().setMinimumWinHeight(600);
  GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_LEFT);
  scene()->addChild(t);
  app().advance(1.6f);
  engine::ui::Widget* wall = t->appwall.appwallButton;
  EXPECT_NEAR(harness::TestApp::centreOf(wall->getChildByName("back")).x, 1280 - 20 - kWall / 2, 1e-3);

  // 1440 units wide now: the same wall, put straight at the new corner.
  resizeWindow(2400, 1000);
  // No frame runs between this call and the reading below, so a wall still sliding would be
  // caught.
  t->screenSizeChanged(SCREEN_LANDSCAPE);
  EXPECT_EQ(t->appwall.appwallButton, wall);
  const engine::Vec2 at = harness::TestApp::centreOf(wall->getChildByName("back"));
  EXPECT_NEAR(at.x, 1440 - 20 - kWall / 2, 1e-3);
  EXPECT_NEAR(at.y, 20 + tabletest::kMenuH + 10 + kWall / 2, 1e-3);
}

TEST_F(AppWallPlaceTest, MenuLayoutWithoutItsBarKeepsNoWallToUpdate) {
  // Written before the table is created, as creation reads the layout. Its root has no child named
  // "menu", the node the wall otherwise hangs on.
  tabletest::writeText(dir_ / "GameScene/Menu_H_R.csb",
                       R"({"version":1,"root":{"type":"Node","name":"menuRoot","children":[]}})");
  GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
  scene()->addChild(t);
  EXPECT_EQ(t->appwall.appwallButton, nullptr);
  EXPECT_EQ(t->appwall.appwallText, nullptr);
  // The pool has run; the count still has nowhere to go and goes nowhere.
  app().advance(0.1f);
  t->setAppNum(5);
  app().advance(0.1f);
  EXPECT_EQ(t->appwall.appNum, 5);
}

}  // namespace
