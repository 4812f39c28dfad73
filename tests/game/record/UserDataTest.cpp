/*
 * Drives UserData through its settings store, log, sounds and writable folder, with a clock the
 * tests set by hand. A test puts values in the store or sets fakeNow, calls restart() so that init
 * reads the store again, and then compares the record's fields, the stored text and the log. What
 * passes from one restart to the next is the store and the files on disk, not the record. The last
 * test stands apart from the fixture and compares the record's key table with its document.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "game/record/UserData.h"
#include "support/TestApp.h"

namespace {

// Shared by the whole program, because setClock takes a plain function pointer and fakeClock can
// capture nothing. It is not reset between tests, so a test that depends on the date sets it
// before its first restart().
std::time_t fakeNow = 0;
std::time_t fakeClock() { return fakeNow; }

// Reads the date in the machine's own time zone. The tm fields count years from 1900 and months
// from 0, so May 2026 goes in as 126 and 4. The default hour is noon, far enough from midnight
// that an hour's shift cannot change the day.
std::time_t localTime(int year, int month, int day, int hour = 12) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  // A negative value lets mktime work out whether summer time applies. With 0, a summer date would
  // come out an hour off in zones that have it.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// app_ is a member, so it is built before SetUp and destroyed after TearDown, and the record comes
// and goes while the app is alive.
class UserDataTest : public ::testing::Test {
 protected:
  void SetUp() override { UserData::setClock(&fakeClock); }
  // The record goes first, while app_ still exists. The clock outlives the fixture, so it is set
  // back here or later tests in the same program would run on fakeNow.
  void TearDown() override {
    UserData::destroyInstance();
    UserData::setClock(nullptr);
  }
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
  // A new process: the record is built again from the store.
  UserData* restart() {
    // A pointer from an earlier call must not be used after this, so callers that go on take the
    // returned one. init is a step of its own after getInstance, and it is what loads the stored
    // values.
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
  // The fallback is true, so a key that was merely removed would fail here: init has to leave an
  // explicit false in the store.
  EXPECT_FALSE(store().getBoolForKey("_banner_show", true));
  EXPECT_EQ(store().getIntegerForKey("last_login_time", 0), static_cast<int>(fakeNow));
}

// Every key of the record: set through its setter, found under its own key
// with its own type (a bool reads back as "true"/"false", an int as digits),
// and read back by init after a restart. A misspelt key on either side, or a
// key written under the wrong type, fails its row.
TEST_F(UserDataTest, EveryKeyIsWrittenByItsSetterAndReadBackByInit) {
  fakeNow = localTime(2026, 5, 2, 10);
  // One row carries a key from setter to store to field. The getters all return uint64_t, so
  // flags, enums and counts can be compared by the same loop.
  struct Row {
    const char* key;
    std::function<void(UserData*)> set;
    const char* stored;
    std::function<uint64_t(const UserData*)> get;
    uint64_t value;
  };
  // The values differ from the defaults, so a lost write cannot pass as a default: the switches
  // start true and are set to false, and the styles start at 1 and become 4, 3 and 9. The counts
  // run from 11 to 21 without repeats, so two mixed-up count keys show as a wrong number.
  const Row rows[] = {
      {"music_switch", [](UserData* u) { u->setMusicSwitch(false); }, "false",
       [](const UserData* u) -> uint64_t { return u->musicSwitch; }, 0},
      {"tips_switch", [](UserData* u) { u->setTipsSwitch(false); }, "false",
       [](const UserData* u) -> uint64_t { return u->tipsSwitch; }, 0},
      {"auto_compelete_switch", [](UserData* u) { u->setAutoCompeleteSwitch(false); }, "false",
       [](const UserData* u) -> uint64_t { return u->autoCompeleteSwitch; }, 0},
      {"error_tips_switch", [](UserData* u) { u->setErrortipsSwitch(false); }, "false",
       [](const UserData* u) -> uint64_t { return u->errorTipsSwitch; }, 0},
      // Above the ceiling: stored as the ceiling.
      {"prop_num", [](UserData* u) { u->setPropNum(100000005); }, "99999999",
       [](const UserData* u) { return u->propNum; }, 99999999},
      {"game_times", [](UserData* u) { u->setGameTimes(11); }, "11", [](const UserData* u) { return u->gameTimes; },
       11},
      {"win_times", [](UserData* u) { u->setWinTimes(12); }, "12", [](const UserData* u) { return u->winTimes; }, 12},
      {"win_streak", [](UserData* u) { u->setWinStreak(13); }, "13", [](const UserData* u) { return u->winStreak; },
       13},
      {"best_time", [](UserData* u) { u->setBestTime(14); }, "14", [](const UserData* u) { return u->bestTime; }, 14},
      {"best_step", [](UserData* u) { u->setBestStep(15); }, "15", [](const UserData* u) { return u->bestStep; }, 15},
      {"best_score", [](UserData* u) { u->setBestScore(16); }, "16", [](const UserData* u) { return u->bestScore; },
       16},
      {"total_score", [](UserData* u) { u->setTotalScore(17); }, "17", [](const UserData* u) { return u->totalScore; },
       17},
      {"last_win_streak", [](UserData* u) { u->setBestWinStreak(18); }, "18",
       [](const UserData* u) { return u->bestWinStreak; }, 18},
      {"forever_win_times", [](UserData* u) { u->setForeverWinTimes(19); }, "19",
       [](const UserData* u) { return u->foreverWinTimes; }, 19},
      {"refresh_win_time", [](UserData* u) { u->setRefreshWinTimes(20); }, "20",
       [](const UserData* u) { return u->refreshWinTimes; }, 20},
      // The same day as the restart, so the day rule keeps it.
      {"today_best_score", [](UserData* u) { u->setTodayBestScore(21); }, "21",
       [](const UserData* u) { return u->todayBestScore; }, 21},
      {"custom_back_index", [](UserData* u) { u->setCustomBack(6); }, "6",
       [](const UserData* u) { return u->customBack; }, 6},
      {"screen_oritation_type", [](UserData* u) { u->setOrientationType(SCREEN_LANDSCAPE); }, "1",
       [](const UserData* u) -> uint64_t { return static_cast<uint64_t>(u->orientationType); }, 1},
      {"operate_mode", [](UserData* u) { u->setOperateMode(OPERATE_LEFT); }, "2",
       [](const UserData* u) -> uint64_t { return static_cast<uint64_t>(u->operateMode); }, 2},
      {"card_style", [](UserData* u) { u->setCardStyle(4); }, "4",
       [](const UserData* u) -> uint64_t { return static_cast<uint64_t>(u->cardStyle); }, 4},
      {"cardback_style", [](UserData* u) { u->setCardBackStyle(3); }, "3",
       [](const UserData* u) -> uint64_t { return static_cast<uint64_t>(u->cardBackStyle); }, 3},
      {"deskback_style", [](UserData* u) { u->setDesktopBackStyle(9); }, "9",
       [](const UserData* u) -> uint64_t { return static_cast<uint64_t>(u->desktopBackStyle); }, 9},
  };
  UserData* u = restart();
  // All setters run before the first check, so a setter that overwrites another row's key is
  // caught too.
  for (const Row& row : rows) row.set(u);
  for (const Row& row : rows) {
    // No row expects the fallback text, so a key that was never written fails and is not mistaken
    // for a value.
    EXPECT_EQ(store().getStringForKey(row.key, "<absent>"), row.stored) << row.key;
    EXPECT_EQ(row.get(u), row.value) << row.key << " in memory";
  }
  // Only the low 32 bits of a count are stored.
  u->setGameTimes(0xFFFFFFFFull + 12);
  // 0xFFFFFFFF + 12 is 0x10000000B, whose low 32 bits are 0xB, or 11. That is also the value in
  // the game_times row, so the loop after the restart still holds.
  EXPECT_EQ(store().getIntegerForKey("game_times", 0), 11);
  // The login time is the one key init writes itself.
  u->setLastLoginTime(static_cast<unsigned long>(fakeNow) - 60);
  // A minute before 10:00 is still the same day, so today_best_score survives the restart below,
  // while init has an older login time to replace with the clock's.
  EXPECT_EQ(store().getIntegerForKey("last_login_time", 0), static_cast<int>(fakeNow) - 60);

  UserData* again = restart();
  for (const Row& row : rows) EXPECT_EQ(row.get(again), row.value) << row.key << " after a restart";
  EXPECT_EQ(again->lastLoginTime, static_cast<uint64_t>(fakeNow));
}

TEST_F(UserDataTest, OutOfRangeStoredValuesReadAsDefaultsWithOneLogLine) {
  // The value column is the key's default, which is not 0 for each key: a prop_num of -1 reads as
  // 5, and a refused orientation or operate mode reads as 3.
  struct Case {
    const char* key;
    int stored;
    std::function<uint64_t(const UserData*)> get;
    uint64_t value;
  };
  const Case cases[] = {
      {"screen_oritation_type", 0, [](const UserData* u) -> uint64_t { return u->orientationType; }, 3},
      {"screen_oritation_type", 4, [](const UserData* u) -> uint64_t { return u->orientationType; }, 3},
      {"operate_mode", 1, [](const UserData* u) -> uint64_t { return u->operateMode; }, 3},
      {"operate_mode", -7, [](const UserData* u) -> uint64_t { return u->operateMode; }, 3},
      {"best_step", -1, [](const UserData* u) { return u->bestStep; }, 0},
      {"best_score", -20, [](const UserData* u) { return u->bestScore; }, 0},
      {"total_score", INT32_MIN, [](const UserData* u) { return u->totalScore; }, 0},
      {"prop_num", -1, [](const UserData* u) { return u->propNum; }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " = " << c.stored);
    store().setIntegerForKey(c.key, c.stored);
    // Cleared just before the restart, so the count below covers this start alone.
    app_.log().clear();
    UserData* u = restart();
    EXPECT_EQ(c.get(u), c.value);
    EXPECT_EQ(app_.log().count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(app_.log().contains(c.key));
    // A bad value left behind could add its own warning to the next case, which expects exactly
    // one.
    store().removeKey(c.key);
  }
  // A login time past 2038 is stored negative and still reads back whole.
  store().setIntegerForKey("last_login_time", -2);
  // As 32 unsigned bits, -2 is 0xFFFFFFFE, or 4294967294, which is above the signed limit of
  // 2147483647. A negative login time is therefore valid, unlike a negative count, and must give
  // no warning.
  app_.log().clear();
  fakeNow = static_cast<std::time_t>(0xFFFFFFFEll);
  EXPECT_EQ(restart()->lastLoginTime, 0xFFFFFFFEull);
  EXPECT_EQ(app_.log().count(engine::LogLevel::Warning), 0u);
}

// Regression: the day rule compared only month and day, so a best score made
// on the same date a year earlier counted as today's.
TEST_F(UserDataTest, DayRuleComparesTheWholeDate) {
  // The calendar date decides, not the hours passed: 9:00 to 23:00 on one day keeps the score,
  // while 23:00 to 1:00 drops it after two hours.
  struct Case {
    std::time_t earlier, later;
    bool keeps;
  } cases[] = {
      {localTime(2026, 3, 2, 9), localTime(2026, 3, 2, 23), true},
      {localTime(2026, 3, 2, 23), localTime(2026, 3, 3, 1), false},
      {localTime(2025, 3, 2), localTime(2026, 3, 2), false},
  };
  for (const auto& c : cases) {
    // The clock must stand at the earlier time before the restart, because init records it as the
    // login time that the later day is compared with.
    fakeNow = c.earlier;
    UserData* u = restart();
    u->setTodayBestScore(900);
    fakeNow = c.later;
    EXPECT_EQ(restart()->todayBestScore, c.keeps ? 900u : 0u);  // at start-up
    // The restart above moved the login time on to the later moment, so the clock goes back and
    // the record and score are set up afresh for the second path.
    fakeNow = c.earlier;
    u = restart();
    u->setTodayBestScore(900);
    fakeNow = c.later;
    // This getter does more than read: it applies the day rule to the running record. It has to
    // come before the next check, since on a new day it also moves lastLoginTime to the present,
    // and on the same day it leaves it alone.
    EXPECT_EQ(u->getTodayBestScore(), c.keeps ? 900u : 0u);  // while running
    EXPECT_EQ(u->lastLoginTime, static_cast<uint64_t>(c.keeps ? c.earlier : c.later));
  }
}

TEST_F(UserDataTest, SoundsObeyTheMusicSwitch) {
  UserData* u = restart();
  u->playEffectSound("sound/Button.mp3", 1);
  u->playBackgroundSound("sound/background.mp3");
  u->setMusicSwitch(false);
  // Stopped before the muted calls below, so music found playing at the end could only have been
  // started by one of them.
  u->stopBackgroundSound();
  u->playEffectSound("sound/Wrong.mp3", 1);
  u->playBackgroundSound("sound/background.mp3");

  const auto& played = app_.sounds().played();
  // Four sounds are asked for and two are played, as the last two come after the switch is off. An
  // ASSERT, because the lines below index into the list.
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
  // One byte is enough to take a slot, so the search goes by the file being there and not by a
  // picture that can be read. The temporary stream closes at the end of the statement, so the file
  // is on disk before the next call.
  auto touchSlot = [&](int n) {
    std::ofstream(app_.writablePath() + "custom_back_" + std::to_string(n) + ".jpg") << "x";
  };
  for (int n = 1; n <= 3; ++n) touchSlot(n);
  touchSlot(5);
  u->setCustomBack(2);
  // Slots 1, 2, 3 and 5 are taken, so the gap at 4 is chosen and not 6, the number after the
  // highest.
  EXPECT_EQ(u->addCustomBack(), 4);
  // The photo in use stays the one shown until a new one is written.
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 2);
  EXPECT_EQ(u->customBack, 2u);
  for (int n = 1; n <= 10; ++n) touchSlot(n);
  // With all ten slots taken the answer is 0, which is no slot number, and the photo in use stays
  // at 2.
  EXPECT_EQ(u->addCustomBack(), 0);
  EXPECT_EQ(u->customBack, 2u);
}

// Folder, number and extension must all match. Slots start at 1, so 0 can stand for a path that
// names none.
TEST_F(UserDataTest, OnlyTheTenSlotFilesNameASlot) {
  const std::string dir = engine::FileUtils::getInstance().getWritablePath();
  EXPECT_EQ(UserData::customBackSlotOf(dir + "custom_back_1.jpg"), 1);
  EXPECT_EQ(UserData::customBackSlotOf(dir + "custom_back_10.jpg"), 10);
  for (const std::string& other : {dir + "custom_back_0.jpg", dir + "custom_back_11.jpg", dir + "custom_back_1.png",
                                   std::string("/elsewhere/custom_back_1.jpg"), std::string("custom_back_1.jpg")}) {
    EXPECT_EQ(UserData::customBackSlotOf(other), 0) << other;
  }
}

// The documents list the record's keys as its table holds them: the same
// keys in the same order, each with its stored type and default.
TEST(UserDataKeys, TheSettingsStoreDocumentListsTheRecordsTable) {
  std::ifstream doc(std::string(FREECELL_SOURCE_DIR) + "/docs/settings-store.md");
  ASSERT_TRUE(doc) << "docs/settings-store.md";
  std::vector<std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("| key | type | default | meaning |", 0) == 0 && rows.empty()) {
      inTable = true;
      continue;
    }
    // Skips the text before the table and the dashes under its header. The first line after that
    // which does not open with a backquoted key ends the table, so later tables in the document
    // are not read.
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("| `", 0) != 0) break;
    // "| `key` | type | default |", the meaning left out.
    const size_t third = line.find(" | ", line.find(" | ", line.find(" | ") + 3) + 3);
    // Each search starts three characters on, past the separator just found. For "| `prop_num` |
    // integer | 5 | text |" the separators are at 12, 22 and 26, so the first 26 characters are
    // kept and the row is closed again with " |".
    rows.push_back(line.substr(0, third) + " |");
  }
  std::vector<std::string> expected;
  for (const UserData::Key& k : UserData::keys()) {
    const bool isBool = k.type == UserData::KeyType::Bool;
    // A default is held as a number for both types, so a bool's is turned into the word the
    // document uses.
    const std::string fallback = isBool ? (k.fallback != 0 ? "true" : "false") : std::to_string(k.fallback);
    expected.push_back(std::string("| `") + k.key + "` | " + (isBool ? "bool" : "integer") + " | " + fallback + " |");
  }
  // Comparing whole vectors makes a missing, extra or reordered row fail as well as a wrong cell.
  EXPECT_EQ(rows, expected);
}

}  // namespace
