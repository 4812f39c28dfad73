#include "game/record/UserData.h"

#include <atomic>
#include <utility>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"

namespace {

UserData* instance = nullptr;
UserData::Clock currentClock = [] { return std::time(nullptr); };

// Record batches committed on the saved-game queue that have not landed yet.
std::atomic<int> queuedBatches{0};

engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

// 64-bit counters live in 32-bit store slots: the low 32 bits go in, and come
// back zero-extended. A negative stored count cannot have been written by a
// game (no count comes near 2^31), so it is damage and reads as the default
// instead of as a number above four thousand million.
uint64_t readCounter(const char* key, uint64_t def) {
  const int stored = store().getIntegerForKey(key, static_cast<int>(def));
  if (stored < 0) {
    engine::logWarning("UserData: the stored \"%s\" is %d, out of range; reading %llu", key, stored,
                       static_cast<unsigned long long>(def));
    return def;
  }
  return static_cast<uint64_t>(stored);
}
// A time in seconds since the epoch passes 2^31 in 2038: it is read back
// zero-extended whatever its sign.
uint64_t readTime(const char* key) { return static_cast<uint32_t>(store().getIntegerForKey(key, 0)); }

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

ScreenOrientation UserData::orientationOf(int stored) {
  if (stored >= SCREEN_LANDSCAPE && stored <= SCREEN_AUTO) return static_cast<ScreenOrientation>(stored);
  return SCREEN_AUTO;
}

Operate_Mode UserData::operateModeOf(int stored) {
  if (stored == OPERATE_LEFT || stored == OPERATE_RIGHT) return static_cast<Operate_Mode>(stored);
  return OPERATE_RIGHT;
}

namespace {

// One line for a stored value the record had to replace.
template <typename Enum>
Enum checkedEnum(const char* key, Enum (*of)(int)) {
  const int stored = store().getIntegerForKey(key, 3);
  const Enum value = of(stored);
  if (static_cast<int>(value) != stored) {
    engine::logWarning("UserData: the stored \"%s\" is %d, out of range; reading %d", key, stored,
                       static_cast<int>(value));
  }
  return value;
}

}  // namespace

void UserData::beginBatch(engine::SettingsBatch* batch) {
  batch_ = batch;
  batched_ = false;
}

bool UserData::endBatch() {
  batch_ = nullptr;
  return std::exchange(batched_, false);
}

void UserData::commitQueued(engine::SettingsBatch batch) {
  queuedBatches.fetch_add(1);
  engine::TaskPool::getInstance().enqueue([batch = std::move(batch)] {
    engine::SettingsStore::getInstance().commit(batch);
    queuedBatches.fetch_sub(1);
  });
}

void UserData::writeInteger(const char* key, int value) {
  if (batch_ != nullptr) {
    batch_->setIntegerForKey(key, value);
    batched_ = true;
  } else if (queuedBatches.load() > 0) {
    engine::SettingsBatch one;
    one.setIntegerForKey(key, value);
    commitQueued(std::move(one));
  } else {
    store().setIntegerForKey(key, value);
  }
}

void UserData::writeBool(const char* key, bool value) {
  if (batch_ != nullptr) {
    batch_->setBoolForKey(key, value);
    batched_ = true;
  } else if (queuedBatches.load() > 0) {
    engine::SettingsBatch one;
    one.setBoolForKey(key, value);
    commitQueued(std::move(one));
  } else {
    store().setBoolForKey(key, value);
  }
}

void UserData::writeCounter(const char* key, uint64_t value) {
  writeInteger(key, static_cast<int>(static_cast<uint32_t>(value)));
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
  lastLoginTime = readTime("last_login_time");
  refreshWinTimes = readCounter("refresh_win_time", 0);
  customBack = readCounter("custom_back_index", 0);
  orientationType = checkedEnum("screen_oritation_type", &UserData::orientationOf);
  operateMode = checkedEnum("operate_mode", &UserData::operateModeOf);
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
  writeBool("music_switch", on);
}
void UserData::setTipsSwitch(bool on) {
  tipsSwitch = on;
  writeBool("tips_switch", on);
}
void UserData::setAutoCompeleteSwitch(bool on) {
  autoCompeleteSwitch = on;
  writeBool("auto_compelete_switch", on);
}
void UserData::setErrortipsSwitch(bool on) {
  errorTipsSwitch = on;
  writeBool("error_tips_switch", on);
}
void UserData::setSolverSwitch(bool on) {
  solverSwitch = on;
  store().setBoolForKey("solver_switch", on);
}
void UserData::setPropNum(uint64_t n) {
  propNum = n > MAX_PROP_NUM ? MAX_PROP_NUM : n;
  writeCounter("prop_num", propNum);
}

#define USERDATA_COUNTER_SETTER(name, member, key) \
  void UserData::name(uint64_t n) {                \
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
  writeInteger("screen_oritation_type", o);
}
void UserData::setOperateMode(Operate_Mode m) {
  operateMode = m;
  writeInteger("operate_mode", m);
}
void UserData::setCardStyle(Card_Style s) {
  cardStyle = s;
  writeInteger("card_style", s);
}
void UserData::setCardBackStyle(Cardback_Style s) {
  cardBackStyle = s;
  writeInteger("cardback_style", s);
}
void UserData::setDesktopBackStyle(DesktopBack_Style s) {
  desktopBackStyle = s;
  writeInteger("deskback_style", s);
}

int UserData::addCustomBack() {
  auto& files = engine::FileUtils::getInstance();
  for (int n = 1; n <= 10; ++n) {
    const std::string path = files.getWritablePath() + "custom_back_" + std::to_string(n) + ".jpg";
    if (!files.isFileExist(path)) return n;
  }
  return 0;
}

int UserData::customBackSlotOf(const std::string& path) {
  const std::string dir = engine::FileUtils::getInstance().getWritablePath();
  for (int n = 1; n <= 10; ++n) {
    if (path == dir + "custom_back_" + std::to_string(n) + ".jpg") return n;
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
