/*
 * Plays small laid-out tables in simulated time and checks what moves do to the score, the combo
 * and its display, the clock and the automatic hints. A typical test lays columns with tableOf,
 * taps a card, lets frames pass through app(), then reads the table's fields and labels. Expected
 * frames and seconds follow from the 0.3 s flight and the durations of the display, clock and
 * hints. Tests that need single collections switch autoCompeleteSwitch off before laying, since
 * one tap could otherwise set off a chain. Loops that reuse the table put back what the previous
 * case changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/ScoreTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using scoretest::kFlight;
using tabletest::tableOf;

constexpr int kFramesPerFlight = 18;  // 0.3 s at 60 frames a second

class GameSceneScoreTest : public scoretest::ScoreTableTest {
 protected:
  std::string label(engine::ui::Text* text) const { return text != nullptr ? text->getString() : "<none>"; }
};

// The counts sit on both sides of each change: the first collection pays 10, the second to fifth
// 15, and from the sixth on 20.
TEST(GameSceneComboPoints, TenThenFifteenThenTwenty) {
  const std::pair<int, int> cases[] = {{1, 10}, {2, 15}, {5, 15}, {6, 20}, {11, 20}};
  for (const auto& [count, points] : cases) EXPECT_EQ(GameScene::comboPoints(count), points) << count;
}

// One tap on the Ace starts the whole chain: each landing uncovers the next spade, which then
// flies up by itself. The King of hearts in column 8 stays out of it.
TEST_F(GameSceneScoreTest, SixCollectionsInARowScoreByTheComboEveryFlightApart) {
  lay(tableOf({"6s 5s 4s 3s 2s As", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Kh"}));
  ASSERT_TRUE(user()->autoCompeleteSwitch);
  tapCard(card(1, 1));
  std::vector<std::string> digits;
  std::vector<std::string> frames;
  std::vector<uint64_t> scores;
  uint64_t last = table_->gameScore;
  std::vector<int> at;
  // Six flights take about 108 frames. The loop runs 144, so a seventh, unwanted collection would
  // still be caught as an extra entry.
  for (int f = 1; f <= 8 * kFramesPerFlight; ++f) {
    app().step(harness::TestApp::kFrame);
    // A landing is recognised by the score changing, so the vectors get one entry per scoring
    // frame and stay aligned with each other.
    if (table_->gameScore == last) continue;
    last = table_->gameScore;
    scores.push_back(last);
    at.push_back(f);
    digits.push_back(table_->comboNode != nullptr ? comboDigits() : "");
    frames.push_back(table_->comboNode != nullptr ? comboFrame() : "");
  }
  // 10 for the Ace, then four times 15 up to 70, then 20 for the sixth card.
  EXPECT_EQ(scores, (std::vector<uint64_t>{10, 25, 40, 55, 70, 90}));
  // The number shown is one less than the combo, and the first collection shows no display at all;
  // hence "5" on the sixth.
  EXPECT_EQ(digits, (std::vector<std::string>{"", "1", "2", "3", "4", "5"}));
  // The picture names the bonus over the basic 10 points: 15 gives combo_5, 20 gives combo_10.
  EXPECT_EQ(frames, (std::vector<std::string>{"", "combo_5_points.png", "combo_5_points.png", "combo_5_points.png",
                                              "combo_5_points.png", "combo_10_points.png"}));
  ASSERT_EQ(at.size(), 6u);
  // One frame of tolerance, because summed frame times may pass 0.3 s a frame early or late.
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], kFramesPerFlight, 1) << "flight " << i + 1;
  EXPECT_EQ(table_->combo, 6);
  EXPECT_EQ(table_->gameSteps, 6u);
  EXPECT_EQ(label(table_->scoreText), "Score 90");
  EXPECT_EQ(label(table_->stepText), "Moves 6");
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(app().sounds().effectCount("sound/score_collect_" + std::to_string(k) + ".mp3"), 1u) << k;
  }
  // Spades go to down cell 4.
  EXPECT_EQ(table_->downCells[3].size(), 6u);
}

// Collects the Ace, moves the 9 of clubs that covers the 2 of hearts, then collects the 2. Both
// kinds of ordinary move must end the combo.
TEST_F(GameSceneScoreTest, AMoveBetweenTwoCollectionsStartsTheComboAgain) {
  struct Case {
    const char* name;
    bool toHelp;  // else a tap onto the emptied column
  };
  for (const Case& c : {Case{"help cell", true}, Case{"move cell", false}}) {
    SCOPED_TRACE(c.name);
    user()->setAutoCompeleteSwitch(false);
    lay(tableOf({"Ah", "2h 9c", nullptr, nullptr, nullptr, nullptr, nullptr, "Kd"}));
    // The expected totals count from zero, so points from the previous case must not remain.
    table_->gameScore = 0;
    tapAndLand(1, 2);
    ASSERT_EQ(table_->gameScore, 10u);
    if (c.toHelp) {
      dragCardTo(card(9, 3), cellCentre(table_->helpNode, 1));
      ASSERT_EQ(table_->helpCells[0].size(), 1u);
    } else {
      tapAndLand(9, 3);
      ASSERT_EQ(table_->moveCells[0].size(), 1u);
    }
    EXPECT_EQ(table_->combo, 0);
    tapAndLand(2, 2);
    // 10 + 10. Had the combo survived the move, the 2 would have paid 15 and the total would be
    // 25.
    EXPECT_EQ(table_->gameScore, 20u);
    EXPECT_EQ(table_->combo, 1);
    EXPECT_EQ(table_->comboNode, nullptr);
  }
}

TEST_F(GameSceneScoreTest, ComboDisplaySlidesInFromTheRightAndGoesAfterTwoSeconds) {
  user()->setAutoCompeleteSwitch(false);
  lay(tableOf({"Ah", "2h", "3h", nullptr, nullptr, nullptr, nullptr, "Kd"}));
  tapAndLand(1, 2);
  ASSERT_EQ(table_->comboNode, nullptr);
  tapCard(card(2, 2));
  int frames = 0;
  // Stops on the very frame the display appears, so its starting position can be checked. The
  // limit of two flights keeps a display that never comes from looping forever.
  while (table_->comboNode == nullptr && frames < 2 * kFramesPerFlight) {
    app().step(harness::TestApp::kFrame);
    ++frames;
  }
  engine::Node* combo = table_->comboNode;
  ASSERT_NE(combo, nullptr);
  // Held so its removal can be checked.
  engine::RefPtr<engine::Node> keep(combo);
  EXPECT_EQ(combo->getParent(), table_);
  // Landed this frame; the slide has had at most one frame.
  EXPECT_GT(combo->getPositionX(), 1280.0f);
  EXPECT_NEAR(combo->getPositionY(), 360.0f, 1e-3);
  // Integer division makes the limit 63: the display has barely begun to fade in.
  EXPECT_LT(combo->getOpacity(), 255 / 4);
  EXPECT_TRUE(combo->isCascadeOpacityEnabled());

  app().advance(0.25f);
  EXPECT_NEAR(combo->getPositionX(), 640.0f, 1e-3);
  EXPECT_EQ(combo->getOpacity(), 255);

  // A collection while it is up refreshes the same display.
  tapCard(card(3, 2));
  app().advance(kFlight);
  ASSERT_EQ(table_->comboNode, combo);
  EXPECT_EQ(comboDigits(), "2");
  EXPECT_EQ(table_->gameScore, 40u);
  // 0.1 s back to the middle and 0.5 s at rest, counted from the landing.
  app().advance(0.4f);
  // 0.4 s is inside the 0.6 s left after the refresh; the further 0.3 s brings it to 0.7 s, past
  // the end. A refresh thus shortens the rest from two seconds to half a second.
  EXPECT_EQ(table_->comboNode, combo);
  app().advance(0.3f);
  EXPECT_EQ(table_->comboNode, nullptr);
  EXPECT_EQ(combo->getParent(), nullptr);
}

TEST_F(GameSceneScoreTest, UnrefreshedComboDisplayStaysTwoSecondsAfterItsSlide) {
  user()->setAutoCompeleteSwitch(false);
  lay(tableOf({"Ah", "2h", nullptr, nullptr, nullptr, nullptr, nullptr, "Kd"}));
  tapAndLand(1, 2);
  tapAndLand(2, 2);
  ASSERT_NE(table_->comboNode, nullptr);
  // The slide comes before the two seconds of rest, so the display is still up 2.0 s after the
  // landing and gone by 2.3 s.
  app().advance(2.0f);
  EXPECT_NE(table_->comboNode, nullptr);
  app().advance(0.3f);
  EXPECT_EQ(table_->comboNode, nullptr);
}

// Waiting on a fresh deal costs no time and counts no game; the first move starts both. Later
// moves leave the count alone, and stopAddTime freezes gameTime at its value.
TEST_F(GameSceneScoreTest, ClockStartsWithTheFirstMoveAndCountsOneGame) {
  lay(tableOf({"9c", "10h", nullptr, nullptr, nullptr, nullptr, nullptr, "Kd"}));
  // Compared as a difference, so the test does not depend on how many games the user data already
  // holds.
  const uint64_t games = user()->gameTimes;
  app().advance(5.0f);
  EXPECT_FALSE(table_->isScheduled(GameScene::kClockKey));
  EXPECT_EQ(table_->gameTime, 0u);
  EXPECT_FALSE(table_->gameStarted);

  tapAndLand(9, 3);
  EXPECT_TRUE(table_->clockRunning);
  EXPECT_TRUE(table_->gameStarted);
  EXPECT_TRUE(table_->isScheduled(GameScene::kClockKey));
  EXPECT_EQ(user()->gameTimes, games + 1);
  app().advance(3.0f);
  EXPECT_EQ(table_->gameTime, 3u);
  EXPECT_EQ(label(table_->timeText), "Time 00:03");

  // The next move finds the clock running and counts no other game.
  tapAndLand(9, 3);
  EXPECT_EQ(user()->gameTimes, games + 1);

  table_->stopAddTime();
  EXPECT_FALSE(table_->isScheduled(GameScene::kClockKey));
  app().advance(2.0f);
  EXPECT_EQ(table_->gameTime, 3u);
}

TEST_F(GameSceneScoreTest, LateTickAddsTheWholeSecondsItReports) {
  struct Case {
    uint64_t before;
    float dt;
    uint64_t after;
  };
  // The fraction is dropped, not carried: 10 + 2.5 gives 12. A tick of 0 s leaves 59 unchanged.
  const Case cases[] = {{0, 1.0f, 1}, {0, 1.5f, 1}, {10, 2.5f, 12}, {59, 0.0f, 59}, {599, 1.0f, 600}};
  for (const Case& c : cases) {
    table_->gameTime = c.before;
    table_->updateSomething(c.dt);
    EXPECT_EQ(table_->gameTime, c.after) << c.before << " + " << c.dt;
    // formatGameTime brings its own leading space, which is why "Time" has none here.
    EXPECT_EQ(label(table_->timeText), "Time" + GameScene::formatGameTime(c.after));
  }
}

TEST_F(GameSceneScoreTest, AutomaticHintsStartAfterEightIdleSecondsAndStopAtATouch) {
  struct Case {
    const char* name;
    bool hints;
  };
  for (const Case& c : {Case{"hints on", true}, Case{"hints off", false}}) {
    SCOPED_TRACE(c.name);
    user()->setTipsSwitch(c.hints);
    lay(tableOf({"9c", "10h", "5s", nullptr, nullptr, nullptr, nullptr, "Kd"}));
    // The clock and idle time of the previous case would otherwise run on into the new deal, which
    // must start as if no move had been made.
    table_->stopAddTime();
    table_->resetIdelTime();
    // Never before the first move of a deal.
    app().advance(12.0f);
    EXPECT_FALSE(table_->isScheduled(GameScene::kAutoTipsKey));

    tapAndLand(9, 3);
    app().advance(7.5f);
    EXPECT_FALSE(table_->isScheduled(GameScene::kAutoTipsKey));
    // Idle time grows in whole seconds, so 7.5 s read as 7. With hints off it is not counted at
    // all.
    EXPECT_NEAR(table_->idleTime, c.hints ? 7.0f : 0.0f, 1e-4);
    app().advance(1.0f);
    EXPECT_EQ(table_->isScheduled(GameScene::kAutoTipsKey), c.hints);
    if (!c.hints) continue;
    EXPECT_TRUE(table_->tipsShowing);
    EXPECT_FLOAT_EQ(table_->idleTime, 0.0f);

    // The touch-down alone must stop the hints; the release comes only after the checks.
    app().touch(engine::TouchPhase::Began, centreOfCard(card(5, 1)));
    EXPECT_FALSE(table_->isScheduled(GameScene::kAutoTipsKey));
    EXPECT_FLOAT_EQ(table_->idleTime, 0.0f);
    app().touch(engine::TouchPhase::Ended, centreOfCard(card(5, 1)));
    // Lets the tapped card finish its flight before the next case lays its table.
    app().advance(1.0f);
  }
}

}  // namespace
