#include <gtest/gtest.h>

#include <string>

#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"

// The clock counts play: a full page over the table (settings, themes,
// statistics) stops it, and it goes on when the table shows again.
namespace {

class ClockUnderPagesTest : public dialogtest::DialogTest {
 protected:
  engine::Node* menuButton(const char* name) { return table_->menuRoot->getChildByName("menu")->getChildByName(name); }
  // The clock of a game under way, one second in.
  void startClock() {
    table_->startAddTime();
    app().advance(1.05f);
    ASSERT_EQ(table_->gameTime, 1u);
  }
};

TEST_F(ClockUnderPagesTest, EachFullPageStopsTheClockUntilItCloses) {
  startClock();
  const struct {
    const char* button;
    const char* page;
  } pages[] = {{"seting", "Setting"}, {"theme", "StyleDialog"}};
  uint64_t expected = table_->gameTime;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    ASSERT_TRUE(app().tap(menuButton(p.button)));
    ASSERT_NE(dialog(p.page), nullptr);
    app().advance(191.0f);
    EXPECT_EQ(table_->gameTime, expected) << "the clock ran under the page";
    EXPECT_EQ(table_->timeText->getString(), languageText(2) + GameScene::formatGameTime(expected));
    ASSERT_TRUE(tapIn(p.page, "btn_close"));
    ASSERT_EQ(dialog(p.page), nullptr);
    app().advance(2.05f);
    expected += 2;
    EXPECT_EQ(table_->gameTime, expected) << "the clock goes on with the table";
  }
}

TEST_F(ClockUnderPagesTest, FromSettingsToStatisticsAndBackTheClockStaysStopped) {
  startClock();
  ASSERT_TRUE(app().tap(menuButton("seting")));
  app().advance(5.0f);
  ASSERT_TRUE(tapIn("Setting", "btn_count"));
  app().advance(5.0f);
  ASSERT_TRUE(tapIn("StatisticsDialog", "btn_ok"));
  app().advance(5.0f);
  EXPECT_EQ(table_->gameTime, 1u);
  // The back key closes the settings page: the clock goes on.
  app().backKey();
  ASSERT_EQ(dialog("Setting"), nullptr);
  app().advance(3.05f);
  EXPECT_EQ(table_->gameTime, 4u);
}

TEST_F(ClockUnderPagesTest, AGameStartedUnderAPageCountsFromWhenThePageCloses) {
  ASSERT_FALSE(table_->clockRunning);
  ASSERT_TRUE(app().tap(menuButton("theme")));
  table_->startAddTime();
  EXPECT_TRUE(table_->gameStarted);
  app().advance(10.0f);
  EXPECT_EQ(table_->gameTime, 0u);
  app().backKey();
  app().advance(1.05f);
  EXPECT_EQ(table_->gameTime, 1u);
  // A dimmed dialog over the table is not a page: play goes on under it.
  app().backKey();
  ASSERT_NE(dialog("ExitDialog"), nullptr);
  app().advance(2.05f);
  EXPECT_EQ(table_->gameTime, 3u);
}

}  // namespace
