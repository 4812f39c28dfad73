#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/SettingsStore.h"
#include "game/record/UserData.h"
#include "support/TestApp.h"

namespace {

std::time_t fakeNow = 0;
std::time_t fakeClock() { return fakeNow; }

std::time_t localTime(int year, int month, int day, int hour = 12) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class UserDataTest : public ::testing::Test {
 protected:
  void SetUp() override { UserData::setClock(&fakeClock); }
  void TearDown() override {
    UserData::destroyInstance();
    UserData::setClock(nullptr);
  }
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
  // A new process: the record is built again from the store.
  UserData* restart() {
    UserData::destroyInstance();
    UserData* u = UserData::getInstance();
    u->init();
    return u;
  }

  harness::TestApp app_;
};

TEST_F(UserDataTest, FirstStartGivesTheDefaultsAndClearsTheBannerFlag) {
  store().setBoolForKey("_banner_show", true);
  fakeNow = localTime(2026, 5, 2);
  UserData* u = restart();
  EXPECT_EQ(u->propNum, 5u);
  EXPECT_TRUE(u->musicSwitch && u->tipsSwitch && u->autoCompeleteSwitch && u->errorTipsSwitch);
  EXPECT_EQ(u->orientationType, SCREEN_AUTO);
  EXPECT_EQ(u->operateMode, OPERATE_RIGHT);
  EXPECT_EQ(u->cardStyle, 1);
  EXPECT_EQ(u->cardBackStyle, 1);
  EXPECT_EQ(u->desktopBackStyle, 1);
  EXPECT_FALSE(store().getBoolForKey("_banner_show", true));
  EXPECT_EQ(store().getIntegerForKey("last_login_time", 0), static_cast<int>(fakeNow));
}

TEST_F(UserDataTest, EverySetterWritesItsKeyAtOnce) {
  UserData* u = restart();
  u->setMusicSwitch(false);
  u->setPropNum(100000005);
  u->setBestWinStreak(7);
  u->setRefreshWinTimes(2);
  u->setCustomBack(4);
  u->setOrientationType(SCREEN_PORTRAIT);
  u->setOperateMode(OPERATE_LEFT);
  u->setDesktopBackStyle(9);
  u->setGameTimes(0xFFFFFFFFull + 3);  // only the low 32 bits are stored

  EXPECT_EQ(u->propNum, UserData::MAX_PROP_NUM);
  const struct {
    const char* key;
    int value;
  } stored[] = {{"prop_num", 99999999},        {"last_win_streak", 7},     {"refresh_win_time", 2},
                {"custom_back_index", 4},      {"screen_oritation_type", 2}, {"operate_mode", 2},
                {"deskback_style", 9},         {"game_times", 2}};
  for (const auto& s : stored) EXPECT_EQ(store().getIntegerForKey(s.key, -1), s.value) << s.key;
  EXPECT_FALSE(store().getBoolForKey("music_switch", true));

  UserData* again = restart();
  EXPECT_FALSE(again->musicSwitch);
  EXPECT_EQ(again->bestWinStreak, 7u);
  EXPECT_EQ(again->operateMode, OPERATE_LEFT);
  EXPECT_EQ(again->gameTimes, 2u);
}

// Regression: the day rule compared only month and day, so a best score made
// on the same date a year earlier counted as today's.
TEST_F(UserDataTest, DayRuleComparesTheWholeDate) {
  struct Case {
    std::time_t earlier, later;
    bool keeps;
  } cases[] = {
      {localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 23), true},
      {localTime(2026, 3, 2, 23), localTime(2026, 3, 3, 1), false},
      {localTime(2025, 3, 2), localTime(2026, 3, 2), false},
  };
  for (const auto& c : cases) {
    fakeNow = c.earlier;
    UserData* u = restart();
    u->setTodayBestScore(900);
    fakeNow = c.later;
    EXPECT_EQ(restart()->todayBestScore, c.keeps ? 900u : 0u);  // at start-up
    fakeNow = c.earlier;
    u = restart();
    u->setTodayBestScore(900);
    fakeNow = c.later;
    EXPECT_EQ(u->getTodayBestScore(), c.keeps ? 900u : 0u);  // while running
    EXPECT_EQ(u->lastLoginTime, static_cast<uint64_t>(c.keeps ? c.earlier : c.later));
  }
}

TEST_F(UserDataTest, SoundsObeyTheMusicSwitch) {
  UserData* u = restart();
  u->playEffectSound("sound/Button.mp3", 1);
  u->playBackgroundSound("sound/background.mp3");
  u->setMusicSwitch(false);
  u->stopBackgroundSound();
  u->playEffectSound("sound/Wrong.mp3", 1);
  u->playBackgroundSound("sound/background.mp3");

  const auto& played = app_.sounds().played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].path, "sound/Button.mp3");
  EXPECT_FALSE(played[0].loop);
  EXPECT_FLOAT_EQ(played[0].gain, 1.0f);
  EXPECT_EQ(played[1].path, "sound/background.mp3");
  EXPECT_TRUE(played[1].music && played[1].loop);
  EXPECT_FALSE(app_.sounds().isBackgroundMusicPlaying());
}

TEST_F(UserDataTest, AddCustomBackTakesTheFirstFreeSlot) {
  UserData* u = restart();
  auto touchSlot = [&](int n) {
    std::ofstream(app_.writablePath() + "custom_back_" + std::to_string(n) + ".jpg") << "x";
  };
  for (int n = 1; n <= 3; ++n) touchSlot(n);
  touchSlot(5);
  EXPECT_EQ(u->addCustomBack(), 4);
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 4);
  for (int n = 1; n <= 10; ++n) touchSlot(n);
  EXPECT_EQ(u->addCustomBack(), 0);
  EXPECT_EQ(u->customBack, 4u);
}

}  // namespace
