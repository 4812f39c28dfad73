/*
 * Checks the statistics page by writing known figures into the shared UserData object, opening the
 * page and reading the row texts back out of its list. Figures go in before the page is built, and
 * the reset test reads the rows again from the page still open beneath the confirmation. Some
 * tests put the page straight on the scene, while others reach it through the settings page,
 * because where it came from decides what stands there after it closes. Results are checked on
 * screen, in UserData and in the settings store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/ResetDialog.h"
#include "game/dialogs/StatisticsDialog.h"

namespace {

using dialogtest::DialogTest;

class StatisticsDialogTest : public DialogTest {
 protected:
  // Adds the page without passing through the settings page, so closing it leads back to the
  // table. The 0.35 s lets it slide in before a test taps on it.
  StatisticsDialog* openPage() {
    StatisticsDialog* page = StatisticsDialog::create(table_->screenOrientation);
    scene()->addChild(page);
    app().advance(0.35f);
    return page;
  }
  // Each row's title and value, in list order.
  std::vector<std::pair<std::string, std::string>> rows() {
    std::vector<std::pair<std::string, std::string>> out;
    auto* list = dynamic_cast<engine::ui::ListView*>(under("StatisticsDialog", "list"));
    // With no page open the result is empty, so a size or value comparison fails instead of a null
    // list being read.
    if (list == nullptr) return out;
    for (engine::ui::Widget* item : list->getItems()) {
      auto* title = engine::ui::childByName<engine::ui::Text>(item, "title");
      auto* value = engine::ui::childByName<engine::ui::Text>(item, "value");
      // A missing label becomes "?", which matches no expected text and so shows up as a failed
      // comparison.
      out.emplace_back(title != nullptr ? title->getString() : "?", value != nullptr ? value->getString() : "?");
    }
    return out;
  }
  std::vector<std::string> values() {
    std::vector<std::string> out;
    for (const auto& r : rows()) out.push_back(r.second);
    return out;
  }
  // The lifetime wins, today's best score and the props are not among these figures; the reset
  // test sets them itself, because they must outlive a reset.
  static void setFigures(uint64_t games, uint64_t wins, uint64_t streak, uint64_t best, uint64_t step, uint64_t time,
                         uint64_t score, uint64_t total) {
    UserData* u = UserData::getInstance();
    u->setGameTimes(games);
    u->setWinTimes(wins);
    u->setWinStreak(streak);
    u->setBestWinStreak(best);
    u->setBestStep(step);
    u->setBestTime(time);
    u->setBestScore(score);
    u->setTotalScore(total);
  }
};

// With no games played the rate is 0.00%, not a division by zero; 2 of 3 rounds up to 66.67%.
// Times are in seconds: 125 is 2 x 60 + 5, shown as 02:05, and 6000 shows as 100:00, since minutes
// do not roll over into hours. The space in front of the time is part of the text.
TEST_F(StatisticsDialogTest, NineFiguresInTheirFormats) {
  const struct {
    const char* name;
    uint64_t games, wins, time;
    std::vector<std::string> expected;
  } cases[] = {
      {"none played", 0, 0, 0, {"0", "0", "4", "6", "0.00%", "88", " 00:00", "1260", "5000"}},
      {"a third won", 3, 1, 125, {"3", "1", "4", "6", "33.33%", "88", " 02:05", "1260", "5000"}},
      {"two of three", 3, 2, 6000, {"3", "2", "4", "6", "66.67%", "88", " 100:00", "1260", "5000"}},
      {"all won", 7, 7, 59, {"7", "7", "4", "6", "100.00%", "88", " 00:59", "1260", "5000"}},
  };
  // Text ids in row order. They are not consecutive: 82, the title of the best streak, stands
  // fourth, between 73 and 74.
  const int titles[] = {71, 72, 73, 82, 74, 75, 76, 77, 78};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setFigures(c.games, c.wins, 4, 6, 88, c.time, 1260, 5000);
    StatisticsDialog* page = openPage();
    ASSERT_NE(page, nullptr);
    const auto shown = rows();
    // Stops here on a wrong count, as the loop below indexes nine rows.
    ASSERT_EQ(shown.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(shown[i].first, languageText(titles[i])) << i;
    EXPECT_EQ(values(), c.expected);
    app().backKey();
    // The page must be gone before the next case, or the lookup by name could find the old page
    // with the old figures.
    ASSERT_EQ(dialog("StatisticsDialog"), nullptr);
  }
}

TEST_F(StatisticsDialogTest, PageLayoutAndButtons) {
  StatisticsDialog* page = openPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getStyle(), DialogFrame::Style::FullPage);
  for (const auto& [name, text] : std::vector<std::pair<const char*, int>>{{"btn_reset", 79}, {"btn_ok", 80}}) {
    engine::Node* button = under("StatisticsDialog", name);
    ASSERT_NE(button, nullptr) << name;
    // The button's own origin, its lower left corner, lies 120 above the bottom of the window.
    EXPECT_NEAR(button->convertToWorldSpace(engine::Vec2(0, 0)).y, 120.0f, 0.01f) << name;
    auto* caption = engine::ui::childByName<engine::ui::Text>(button, "Label");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), languageText(text));
  }
  // OK closes the page at once and clicks.
  app().sounds().clearRecord();
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_ok"));
  EXPECT_EQ(dialog("StatisticsDialog"), nullptr);
  EXPECT_EQ(clicks(), 1u);
}

// On the confirmation btn_close is the button that resets and btn_open the one that cancels,
// whatever the names suggest.
TEST_F(StatisticsDialogTest, ResetAsksOnceThenZeroesAllButTheLifetimeWins) {
  setFigures(9, 5, 2, 4, 70, 200, 1500, 9000);
  UserData* u = UserData::getInstance();
  u->setForeverWinTimes(12);
  u->setTodayBestScore(1400);
  u->setPropNum(8);
  ASSERT_NE(openPage(), nullptr);

  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_reset"));
  // Comes with no frame in between, so the second tap must not put a second confirmation on the
  // scene.
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_reset"));
  size_t confirmations = 0;
  // Each match adds one, as true counts as 1. Looking up by name would not reveal a duplicate.
  for (engine::Node* child : scene()->getChildren()) confirmations += child->getName() == "ResetDialog";
  ASSERT_EQ(confirmations, 1u);
  app().advance(0.35f);

  // Cancel changes nothing.
  ASSERT_TRUE(tapIn("ResetDialog", "btn_open"));
  // Gives the cancelled confirmation time to leave, so that the next tap on reset can bring up a
  // new one.
  app().advance(0.55f);
  EXPECT_EQ(dialog("ResetDialog"), nullptr);
  EXPECT_EQ(u->gameTimes, 9u);

  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_reset"));
  app().advance(0.35f);
  auto* text = dynamic_cast<engine::ui::Text*>(under("ResetDialog", "text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), languageText(81));
  ASSERT_TRUE(tapIn("ResetDialog", "btn_close"));
  // Read with no time passing after the tap: the open page shows the zeroes at once, without being
  // opened again.
  EXPECT_EQ(values(), (std::vector<std::string>{"0", "0", "0", "0", "0.00%", "0", " 00:00", "0", "0"}));
  auto& store = engine::SettingsStore::getInstance();
  for (const char* key : {"game_times", "win_times", "win_streak", "last_win_streak", "best_step", "best_time",
                          "best_score", "total_score"}) {
    // The default of -1 tells a stored zero from a key that was never written or was removed.
    EXPECT_EQ(store.getIntegerForKey(key, -1), 0) << key;
  }
  EXPECT_EQ(store.getIntegerForKey("forever_win_times", 0), 12);
  EXPECT_EQ(u->foreverWinTimes, 12u);
  EXPECT_EQ(u->getTodayBestScore(), 1400u);
  EXPECT_EQ(u->propNum, 8u);
  // The confirmation drops out; the page stays.
  app().advance(0.55f);
  EXPECT_EQ(dialog("ResetDialog"), nullptr);
  EXPECT_NE(dialog("StatisticsDialog"), nullptr);
}

TEST_F(StatisticsDialogTest, ConfirmingAfterThePageHasGoneResetsNothing) {
  setFigures(4, 2, 1, 2, 60, 90, 800, 2000);
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_reset"));
  // Lets the confirmation arrive, so that it stays on screen when the back key takes the page from
  // under it.
  app().advance(0.35f);
  app().backKey();  // the page goes before the confirmation in the back key's order
  ASSERT_EQ(dialog("StatisticsDialog"), nullptr);
  ASSERT_TRUE(tapIn("ResetDialog", "btn_close"));
  app().advance(0.55f);
  EXPECT_EQ(dialog("ResetDialog"), nullptr);
  // The confirm button still closes its own dialog, but with the page gone the stored figures keep
  // their values.
  EXPECT_EQ(UserData::getInstance()->gameTimes, 4u);
  EXPECT_EQ(UserData::getInstance()->bestScore, 800u);
}

// Opened from the settings page, the statistics page is a step deeper:
// whichever way it is left, the settings page stands there again, at once.
TEST_F(StatisticsDialogTest, LeavingThePageReturnsToTheSettingsItCameFrom) {
  engine::Node* menu = table_->menuRoot->getChildByName("menu");
  const struct {
    const char* name;
    bool viaBackKey;
    const char* button;
  } ways[] = {{"OK", false, "btn_ok"}, {"close button", false, "btn_close"}, {"back key", true, ""}};
  // Each pass starts and ends at the bare table; the close at the end of the loop is what lets the
  // next pass tap the menu again.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(app().tap(menu->getChildByName("seting")));
    app().advance(0.35f);
    ASSERT_TRUE(tapIn("Setting", "btn_count"));
    app().advance(0.35f);
    ASSERT_NE(dialog("StatisticsDialog"), nullptr);
    ASSERT_EQ(dialog("Setting"), nullptr);
    // Drops the clicks made while opening, so the count below covers just the button that leaves
    // the page.
    app().sounds().clearRecord();
    if (way.viaBackKey) {
      app().backKey();
    } else {
      ASSERT_TRUE(tapIn("StatisticsDialog", way.button));
      EXPECT_EQ(clicks(), 1u);
    }
    EXPECT_EQ(dialog("StatisticsDialog"), nullptr);
    auto* settings = dialog("Setting");
    ASSERT_NE(settings, nullptr);
    // Standing where it was, not sliding in again.
    EXPECT_EQ(settings->getLayoutRoot()->getPosition(), engine::Vec2(win().width / 2, win().height / 2));
    // No frame has run since the page closed, so a slide would still be pending here as a running
    // action.
    EXPECT_EQ(settings->getLayoutRoot()->getNumberOfRunningActions(), 0u);
    // The settings page's own close goes back to the table.
    ASSERT_TRUE(tapIn("Setting", "btn_close"));
    EXPECT_EQ(dialog("Setting"), nullptr);
    EXPECT_EQ(dialog("StatisticsDialog"), nullptr);
  }
}

TEST_F(StatisticsDialogTest, APageNotOpenedFromSettingsClosesToTheTableAndATurnKeepsWhereItReturns) {
  ASSERT_NE(openPage(), nullptr);
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_ok"));
  EXPECT_EQ(dialog("StatisticsDialog"), nullptr);
  EXPECT_EQ(dialog("Setting"), nullptr);

  // Turned while open, the page still knows it came from the settings.
  engine::Node* menu = table_->menuRoot->getChildByName("menu");
  ASSERT_TRUE(app().tap(menu->getChildByName("seting")));
  app().advance(0.35f);
  ASSERT_TRUE(tapIn("Setting", "btn_count"));
  app().advance(0.35f);
  // Turns the window to portrait. The dialog is looked up again afterwards, because the turn may
  // replace the object.
  app().resize(720, 1280);
  app().advance(0.35f);
  auto* turned = dialog<StatisticsDialog>("StatisticsDialog");
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_TRUE(turned->isFromSettings());
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_ok"));
  ASSERT_NE(dialog("Setting"), nullptr);
  // The settings page that comes back takes the new orientation, not the one it had when it was
  // left.
  EXPECT_EQ(dialog("Setting")->getOrientation(), SCREEN_PORTRAIT);
}

}  // namespace
