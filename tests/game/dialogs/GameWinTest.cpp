/*
 * Wins the fixed deal on the real table, or adds a win dialog with chosen figures straight to the
 * scene, then checks what it shows and how it goes away. Tests that look at the table's score,
 * state or cards take the first way; those about the dialog alone take the second. Pressing a
 * button of the win dialog may also raise the unlock notice, and the last tests follow that from
 * one dialog to the other. Time moves only when a test advances it, so a check made straight after
 * a tap sees what the tap did at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/GameWin.h"
#include "game/dialogs/StyleDialog.h"
#include "game/dialogs/UnlocktipsDialog.h"
#include "game/table/FixedDeal.h"

namespace {

using dialogtest::DialogTest;
using engine::Vec2;

class GameWinTest : public DialogTest {
 protected:
  explicit GameWinTest(int width = 1280, int height = 720) : DialogTest(width, height) {}

  // A missing dialog, a missing node and a node that is no Text all give the same marker, so a
  // failed comparison names what was looked for instead of crashing on null.
  std::string text(const std::string& dialogName, const std::string& name) {
    auto* label = dynamic_cast<engine::ui::Text*>(under(dialogName, name));
    return label != nullptr ? label->getString() : "<missing " + name + ">";
  }
  // Cards lying in the down cells: 0 after a fresh deal, 52 once the game is won.
  size_t collected() const {
    size_t n = 0;
    for (const auto& cell : table_->downCells) n += cell.size();
    return n;
  }
  // The texture name itself is the settings key; a key never written reads as false, that is, not
  // yet told.
  static bool told(const std::string& texture) {
    return engine::SettingsStore::getInstance().getBoolForKey(texture, false);
  }
  // Looks at the scene's direct children only. A lookup by name yields a single node and could not
  // reveal a second dialog of the same name.
  size_t count(const std::string& name) {
    size_t n = 0;
    for (engine::Node* child : scene()->getChildren()) n += child->getName() == name;
    return n;
  }
};

TEST_F(GameWinTest, WonGameShowsItsFiguresAndTheRecords) {
  // Set well above what this game scores, so the record row must keep 100000 while today's best
  // shows the new score.
  UserData::getInstance()->setBestScore(100000);
  winByTouches();
  GameWin* d = dialog<GameWin>("GameWin");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count("GameWin"), 1u);
  EXPECT_EQ(d->getScore(), static_cast<int>(table_->gameScore));
  EXPECT_EQ(text("GameWin", "score"), std::to_string(table_->gameScore));
  // The steps add up to 54: one tap, one drag, and 46 + 6 = 52 cards that collect themselves after
  // each, which therefore count as moves too.
  EXPECT_EQ(text("GameWin", "move"), std::to_string(1 + 46 + 1 + 6));
  EXPECT_EQ(text("GameWin", "time"), GameScene::formatGameTime(table_->gameTime));
  EXPECT_EQ(text("GameWin", "todaybest"), std::to_string(table_->gameScore));
  EXPECT_EQ(text("GameWin", "record"), "100000");
  EXPECT_EQ(text("GameWin", "move_label"), languageText(3));
  EXPECT_EQ(text("GameWin", "time_label"), languageText(2));
  EXPECT_EQ(text("GameWin", "todaybest_label"), languageText(20));
  EXPECT_EQ(text("GameWin", "record_label"), languageText(21));
  EXPECT_EQ(text("GameWin", "Label"), languageText(22));

  // In landscape the panel rests 100 above the bottom edge; the halo turns
  // 50 degrees a second.
  const float h = d->getLayoutRoot()->getChildByName("back")->getContentSize().height;
  EXPECT_EQ(d->getLayoutRoot()->getPosition(), Vec2(win().width / 2, h / 2 + GameWin::LANDSCAPE_BOTTOM));
  engine::Node* quan = d->getLayoutRoot()->getChildByName("quan");
  ASSERT_NE(quan, nullptr);
  const float before = quan->getRotation();
  app().advance(1.0f);
  // Adding 360 before the remainder keeps the difference positive when the angle wraps: from 340
  // to 30 is -310, which becomes 50. The tolerance equals about a tenth of a second of turning.
  EXPECT_NEAR(std::fmod(quan->getRotation() - before + 360.0f, 360.0f), 50.0f, 5.01f);

  // Another win while this one is open opens no second dialog.
  table_->sucess();
  EXPECT_EQ(count("GameWin"), 1u);
  // The count alone would also hold if the old dialog had been swapped for a new one.
  EXPECT_EQ(dialog("GameWin"), d);
}

TEST_F(GameWinTest, NewGameDealsAFreshTableAndRemovesTheDialogAtOnce) {
  winByTouches();
  ASSERT_NE(dialog("GameWin"), nullptr);
  // Read after the win, so that only the new deal could change it before the comparison below.
  const uint64_t games = UserData::getInstance()->gameTimes;
  ASSERT_TRUE(tapIn("GameWin", "btn_new"));
  EXPECT_EQ(dialog("GameWin"), nullptr);
  EXPECT_EQ(table_->gameState, GameScene::STATE_DEALING);
  app().advance(2.5f);
  EXPECT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  EXPECT_EQ(collected(), 0u);
  size_t onTable = 0;
  for (const auto& cell : table_->moveCells) onTable += cell.size();
  EXPECT_EQ(onTable, 52u);
  EXPECT_EQ(table_->gameScore, 0u);
  EXPECT_EQ(table_->gameSteps, 0u);
  EXPECT_EQ(UserData::getInstance()->gameTimes, games) << "the clock starts with the first move";
}

TEST_F(GameWinTest, CloseAndBackKeyLeaveTheFinishedTable) {
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "close button");
    winByTouches();
    ASSERT_NE(dialog("GameWin"), nullptr);
    // The winning tap and drag may have left sounds in the record; clicks() below must count the
    // close button alone.
    app().sounds().clearRecord();
    if (byKey) {
      app().backKey();
    } else {
      ASSERT_TRUE(tapIn("GameWin", "btn_close"));
      EXPECT_EQ(clicks(), 1u);
    }
    // Closing takes time: the dialog stays in the scene, marked as closing, until its way out has
    // been played.
    ASSERT_NE(dialog<GameWin>("GameWin"), nullptr);
    EXPECT_TRUE(dialog<GameWin>("GameWin")->isClosing());
    app().advance(0.55f);
    EXPECT_EQ(dialog("GameWin"), nullptr);
    EXPECT_EQ(table_->gameState, GameScene::STATE_FINISHED);
    EXPECT_EQ(collected(), 52u);
    // The first win unlocked back 3 and background 3: the close button told
    // of them; once told, the next win is quiet.
    if (auto* notice = dialog("UnlocktipsDialog")) notice->removeFromParent();
  }
}

TEST_F(GameWinTest, TimeIsMinutesAndSecondsAfterABlank) {
  // Minutes are padded to two digits and never turn into hours: 75 is 1 * 60 + 15, while 6000
  // seconds run to three digits of minutes.
  const struct {
    int seconds;
    const char* shown;
  } cases[] = {{0, " 00:00"}, {59, " 00:59"}, {75, " 01:15"}, {600, " 10:00"}, {3600, " 60:00"}, {6000, " 100:00"}};
  for (const auto& c : cases) {
    GameWin* win = GameWin::create(SCREEN_LANDSCAPE, 10, 20, c.seconds);
    ASSERT_NE(win, nullptr);
    scene()->addChild(win);
    EXPECT_EQ(text("GameWin", "time"), c.shown) << c.seconds;
    // Taken away before the next round, as text() finds the dialog by name and could read the
    // older one.
    win->removeFromParent();
  }
}

TEST_F(GameWinTest, ClosingDialogLeavesAtOnceOnATurnAndDoesNotComeBack) {
  scene()->addChild(GameWin::create(SCREEN_LANDSCAPE, 500, 80, 120));
  app().advance(0.35f);
  // An open one is rebuilt for portrait with its figures.
  app().resize(720, 1280);
  // Looked up again after the turn, because the rebuilt dialog is a new object and an earlier
  // pointer would be stale.
  GameWin* turned = dialog<GameWin>("GameWin");
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_EQ(text("GameWin", "score"), "500");
  EXPECT_EQ(text("GameWin", "move"), "80");
  EXPECT_EQ(text("GameWin", "time"), " 02:00");
  app().advance(0.35f);
  EXPECT_EQ(turned->getLayoutRoot()->getPosition(), Vec2(win().width / 2, win().height / 2));

  // The window turns before any time passes, so the dialog is caught in the middle of closing.
  turned->animationClose();
  app().resize(1280, 720);
  EXPECT_EQ(dialog("GameWin"), nullptr);
}

// Unlock rows of the asset set: backs and backgrounds 3, 4 and 5 need 1, 3 and
// 5 lifetime wins.
TEST_F(GameWinTest, UnlockNoticeTellsOfOneBackAndOneBackgroundPerPressAndNeverTwice) {
  // All three pairs are unlocked before the first press, yet each press may tell of one pair only,
  // the lowest first.
  UserData::getInstance()->setForeverWinTimes(5);
  const struct {
    const char* back;
    const char* desk;
  } presses[] = {
      {"back_3.png", "desk/desk_3.jpg"}, {"back_4.png", "desk/desk_4.jpg"}, {"back_5.png", "desk/desk_5.jpg"}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.back);
    EXPECT_FALSE(told(p.back));
    scene()->addChild(GameWin::create(SCREEN_LANDSCAPE, 1, 1, 1));
    app().advance(0.35f);
    ASSERT_TRUE(tapIn("GameWin", "btn_close"));
    EXPECT_TRUE(told(p.back));
    EXPECT_TRUE(told(p.desk));
    EXPECT_EQ(count("UnlocktipsDialog"), 1u);
    app().advance(0.6f);
    ASSERT_TRUE(tapIn("UnlocktipsDialog", "btn_close"));
    app().advance(0.6f);
    EXPECT_EQ(dialog("UnlocktipsDialog"), nullptr);
  }
  EXPECT_FALSE(told("back_6.png"));
  scene()->addChild(GameWin::create(SCREEN_LANDSCAPE, 1, 1, 1));
  app().advance(0.35f);
  ASSERT_TRUE(tapIn("GameWin", "btn_close"));
  EXPECT_EQ(dialog("UnlocktipsDialog"), nullptr);
  EXPECT_FALSE(told("back_6.png"));
}

TEST_F(GameWinTest, NewGameDealsEvenWhileTheNoticeOpens) {
  winByTouches();
  // The notice opens only for a style not told of before, so this must hold for the rest to mean
  // anything.
  ASSERT_FALSE(told("back_3.png"));
  ASSERT_TRUE(tapIn("GameWin", "btn_new"));
  EXPECT_EQ(dialog("GameWin"), nullptr);
  ASSERT_NE(dialog("UnlocktipsDialog"), nullptr);
  EXPECT_EQ(text("UnlocktipsDialog", "text"), languageText(60));
  EXPECT_EQ(table_->gameState, GameScene::STATE_DEALING);
}

TEST_F(GameWinTest, NoticeOpenButtonShowsTheStylesAboveItAndDropsOut) {
  UserData::getInstance()->setForeverWinTimes(1);
  scene()->addChild(GameWin::create(SCREEN_LANDSCAPE, 1, 1, 1));
  app().advance(0.35f);
  ASSERT_TRUE(tapIn("GameWin", "btn_close"));
  app().advance(0.6f);
  ASSERT_NE(dialog("UnlocktipsDialog"), nullptr);
  ASSERT_TRUE(tapIn("UnlocktipsDialog", "btn_open"));
  StyleDialog* styles = dialog<StyleDialog>("StyleDialog");
  ASSERT_NE(styles, nullptr);
  const auto& children = scene()->getChildren();
  // Place in the scene's child list, or the list's size if the name is absent. An absent
  // StyleDialog would pass the comparison below, which is why its pointer is asserted first.
  const auto at = [&](const char* name) {
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i]->getName() == name) return i;
    }
    return children.size();
  };
  EXPECT_GT(at("StyleDialog"), at("UnlocktipsDialog"));
  EXPECT_TRUE(dialog("UnlocktipsDialog")->isClosing());
  app().advance(0.55f);
  EXPECT_EQ(dialog("UnlocktipsDialog"), nullptr);
  EXPECT_NE(dialog("StyleDialog"), nullptr);
}

}  // namespace
