#include "game/record/UserData.h"

#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/audio/AudioEngine.h"

namespace {

UserData* instance = nullptr;
UserData::Clock currentClock = [] { return std::time(nullptr); };

engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

// 64-bit counters live in 32-bit store slots: the low 32 bits go in, and come
// back zero-extended.
void writeCounter(const char* key, uint64_t value) {
  store().setIntegerForKey(key, static_cast<int>(static_cast<uint32_t>(value)));
}
uint64_t readCounter(const char* key, uint64_t def) {
  return static_cast<uint32_t>(store().getIntegerForKey(key, static_cast<int>(def)));
}

}  // namespace

UserData* UserData::getInstance() {
  if (instance == nullptr) instance = new UserData();
  return instance;
}

void UserData::destroyInstance() {
  delete instance;
  instance = nullptr;
}

void UserData::setClock(Clock clock) {
  currentClock = clock ? clock : [] { return std::time(nullptr); };
}

bool UserData::init() {
  store().setBoolForKey("_banner_show", false);
  musicSwitch = store().getBoolForKey("music_switch", true);
  tipsSwitch = store().getBoolForKey("tips_switch", true);
  autoCompeleteSwitch = store().getBoolForKey("auto_compelete_switch", true);
  errorTipsSwitch = store().getBoolForKey("error_tips_switch", true);
  solverSwitch = store().getBoolForKey("solver_switch", true);
  propNum = readCounter("prop_num", 5);
  gameTimes = readCounter("game_times", 0);
  winTimes = readCounter("win_times", 0);
  foreverWinTimes = readCounter("forever_win_times", 0);
  winStreak = readCounter("win_streak", 0);
  bestStep = readCounter("best_step", 0);
  bestTime = readCounter("best_time", 0);
  bestScore = readCounter("best_score", 0);
  totalScore = readCounter("total_score", 0);
  bestWinStreak = readCounter("last_win_streak", 0);
  todayBestScore = readCounter("today_best_score", 0);
  lastLoginTime = readCounter("last_login_time", 0);
  refreshWinTimes = readCounter("refresh_win_time", 0);
  customBack = readCounter("custom_back_index", 0);
  orientationType = static_cast<ScreenOrientation>(store().getIntegerForKey("screen_oritation_type", 3));
  operateMode = static_cast<Operate_Mode>(store().getIntegerForKey("operate_mode", 3));
  cardStyle = store().getIntegerForKey("card_style", 1);
  cardBackStyle = store().getIntegerForKey("cardback_style", 1);
  desktopBackStyle = store().getIntegerForKey("deskback_style", 1);

  const auto now = static_cast<uint64_t>(currentClock());
  if (lastLoginTime != 0 && !sameDay(lastLoginTime, now)) setTodayBestScore(0);
  setLastLoginTime(now);
  return true;
}

// Same calendar day in local time. The year counts too: a best score from the
// same date a year ago is not today's.
bool UserData::sameDay(uint64_t a, uint64_t b) {
  const auto ta = static_cast<std::time_t>(a);
  const auto tb = static_cast<std::time_t>(b);
  std::tm da{};
  std::tm db{};
  if (localtime_r(&ta, &da) == nullptr || localtime_r(&tb, &db) == nullptr) return false;
  return da.tm_year == db.tm_year && da.tm_mon == db.tm_mon && da.tm_mday == db.tm_mday;
}

uint64_t UserData::getTodayBestScore() {
  if (lastLoginTime == 0) return todayBestScore;
  const auto now = static_cast<uint64_t>(currentClock());
  if (!sameDay(lastLoginTime, now)) {
    setTodayBestScore(0);
    setLastLoginTime(now);
  }
  return todayBestScore;
}

void UserData::setMusicSwitch(bool on) {
  musicSwitch = on;
  store().setBoolForKey("music_switch", on);
}
void UserData::setTipsSwitch(bool on) {
  tipsSwitch = on;
  store().setBoolForKey("tips_switch", on);
}
void UserData::setAutoCompeleteSwitch(bool on) {
  autoCompeleteSwitch = on;
  store().setBoolForKey("auto_compelete_switch", on);
}
void UserData::setErrortipsSwitch(bool on) {
  errorTipsSwitch = on;
  store().setBoolForKey("error_tips_switch", on);
}
void UserData::setSolverSwitch(bool on) {
  solverSwitch = on;
  store().setBoolForKey("solver_switch", on);
}
void UserData::setPropNum(unsigned long n) {
  propNum = n > MAX_PROP_NUM ? MAX_PROP_NUM : n;
  writeCounter("prop_num", propNum);
}

#define USERDATA_COUNTER_SETTER(name, member, key) \
  void UserData::name(unsigned long n) {           \
    member = n;                                    \
    writeCounter(key, member);                     \
  }
USERDATA_COUNTER_SETTER(setGameTimes, gameTimes, "game_times")
USERDATA_COUNTER_SETTER(setWinTimes, winTimes, "win_times")
USERDATA_COUNTER_SETTER(setWinStreak, winStreak, "win_streak")
USERDATA_COUNTER_SETTER(setBestTime, bestTime, "best_time")
USERDATA_COUNTER_SETTER(setBestStep, bestStep, "best_step")
USERDATA_COUNTER_SETTER(setBestScore, bestScore, "best_score")
USERDATA_COUNTER_SETTER(setTotalScore, totalScore, "total_score")
USERDATA_COUNTER_SETTER(setBestWinStreak, bestWinStreak, "last_win_streak")
USERDATA_COUNTER_SETTER(setForeverWinTimes, foreverWinTimes, "forever_win_times")
USERDATA_COUNTER_SETTER(setRefreshWinTimes, refreshWinTimes, "refresh_win_time")
USERDATA_COUNTER_SETTER(setTodayBestScore, todayBestScore, "today_best_score")
USERDATA_COUNTER_SETTER(setLastLoginTime, lastLoginTime, "last_login_time")
USERDATA_COUNTER_SETTER(setCustomBack, customBack, "custom_back_index")
#undef USERDATA_COUNTER_SETTER

void UserData::setOrientationType(ScreenOrientation o) {
  orientationType = o;
  store().setIntegerForKey("screen_oritation_type", o);
}
void UserData::setOperateMode(Operate_Mode m) {
  operateMode = m;
  store().setIntegerForKey("operate_mode", m);
}
void UserData::setCardStyle(Card_Style s) {
  cardStyle = s;
  store().setIntegerForKey("card_style", s);
}
void UserData::setCardBackStyle(Cardback_Style s) {
  cardBackStyle = s;
  store().setIntegerForKey("cardback_style", s);
}
void UserData::setDesktopBackStyle(DesktopBack_Style s) {
  desktopBackStyle = s;
  store().setIntegerForKey("deskback_style", s);
}

int UserData::addCustomBack() {
  auto& files = engine::FileUtils::getInstance();
  for (int n = 1; n <= 10; ++n) {
    const std::string path = files.getWritablePath() + "custom_back_" + std::to_string(n) + ".jpg";
    if (!files.isFileExist(path)) {
      setCustomBack(static_cast<unsigned long>(n));
      return n;
    }
  }
  return 0;
}

void UserData::playEffectSound(const std::string& path, int gain) {
  if (!musicSwitch) return;
  engine::audio().playEffect(path, false, 1.0f, 0.0f, static_cast<float>(gain));
}

void UserData::playBackgroundSound(const std::string& path) {
  if (!musicSwitch) return;
  engine::audio().playBackgroundMusic(path, true);
  engine::audio().setBackgroundMusicVolume(1.0f);
}

void UserData::stopBackgroundSound() { engine::audio().stopBackgroundMusic(); }
