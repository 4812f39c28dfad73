/*
 * Mirrors the player's settings and statistics between public members and the settings store,
 * driven by one table that ties each key to a type, a default and a member. init fills the members
 * through read; setters go through set, which changes the member and passes its row to write and
 * on to the SaveQueue. The day rule compares the last login time with a replaceable clock, in init
 * and again whenever today's best score is asked for. Sound playback is gated by the music switch
 * held here.
 */
#include "game/record/UserData.h"

#include <array>
#include <type_traits>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "game/record/SaveQueue.h"

namespace {

UserData* instance = nullptr;
// The lambda adapts std::time, which takes an argument, to the parameterless Clock type.
UserData::Clock currentClock = [] { return std::time(nullptr); };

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
  // Construction does not read the store: until init runs, the members hold the defaults from the
  // header.
  if (instance == nullptr) instance = new UserData();
  return instance;
}

void UserData::destroyInstance() {
  delete instance;
  instance = nullptr;
}

void UserData::setClock(Clock clock) {
  // Null brings the system clock back.
  currentClock = clock ? clock : [] { return std::time(nullptr); };
}

ScreenOrientation UserData::orientationOf(int stored) {
  // The range test relies on the enumerators being consecutive, 1 to 3; a stored 0 or 4 gives
  // SCREEN_AUTO.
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
Enum checkedEnum(const char* key, int fallback, Enum (*of)(int)) {
  // The rule lives in of, and a changed value is how a rejection shows: a stored orientation of 7
  // comes back as 3 and is logged. The store is not corrected here, so the bad value stays until a
  // setter writes the key.
  const int stored = store().getIntegerForKey(key, fallback);
  const Enum value = of(stored);
  if (static_cast<int>(value) != stored) {
    engine::logWarning("UserData: the stored \"%s\" is %d, out of range; reading %d", key, stored,
                       static_cast<int>(value));
  }
  return value;
}

using Type = UserData::KeyType;
using U = UserData;

// In the order init reads them.
const std::array<UserData::Key, 24> kKeys{{
    {"music_switch", Type::Bool, 1, &U::musicSwitch},
    {"tips_switch", Type::Bool, 1, &U::tipsSwitch},
    {"auto_compelete_switch", Type::Bool, 1, &U::autoCompeleteSwitch},
    {"error_tips_switch", Type::Bool, 1, &U::errorTipsSwitch},
    {"solver_switch", Type::Bool, 1, &U::solverSwitch},
    {"prop_num", Type::Counter, 5, &U::propNum},
    {"game_times", Type::Counter, 0, &U::gameTimes},
    {"win_times", Type::Counter, 0, &U::winTimes},
    {"forever_win_times", Type::Counter, 0, &U::foreverWinTimes},
    {"win_streak", Type::Counter, 0, &U::winStreak},
    {"best_step", Type::Counter, 0, &U::bestStep},
    {"best_time", Type::Counter, 0, &U::bestTime},
    {"best_score", Type::Counter, 0, &U::bestScore},
    {"total_score", Type::Counter, 0, &U::totalScore},
    {"last_win_streak", Type::Counter, 0, &U::bestWinStreak},
    {"today_best_score", Type::Counter, 0, &U::todayBestScore},
    {"last_login_time", Type::Time, 0, &U::lastLoginTime},
    {"refresh_win_time", Type::Counter, 0, &U::refreshWinTimes},
    {"custom_back_index", Type::Counter, 0, &U::customBack},
    {"screen_oritation_type", Type::Orientation, SCREEN_AUTO, &U::orientationType},
    {"operate_mode", Type::Hand, OPERATE_RIGHT, &U::operateMode},
    {"card_style", Type::Style, 1, &U::cardStyle},
    {"cardback_style", Type::Style, 1, &U::cardBackStyle},
    {"deskback_style", Type::Style, 1, &U::desktopBackStyle},
}};

}  // namespace

// The span views a constant array with static storage, so it stays valid after the call.
std::span<const UserData::Key> UserData::keys() { return kKeys; }

// The row's type must agree with the kind of member it points to: std::get throws
// std::bad_variant_access on a mismatch, for instance a Counter row pointing to a bool. A new
// KeyType needs its own case here.
void UserData::read(const Key& k) {
  switch (k.type) {
    case KeyType::Bool:
      this->*std::get<bool U::*>(k.member) = store().getBoolForKey(k.key, k.fallback != 0);
      break;
    case KeyType::Counter:
      this->*std::get<uint64_t U::*>(k.member) = readCounter(k.key, static_cast<uint64_t>(k.fallback));
      break;
    case KeyType::Time:
      this->*std::get<uint64_t U::*>(k.member) = readTime(k.key);
      break;
    case KeyType::Orientation:
      this->*std::get<ScreenOrientation U::*>(k.member) = checkedEnum(k.key, k.fallback, &UserData::orientationOf);
      break;
    case KeyType::Hand:
      this->*std::get<Operate_Mode U::*>(k.member) = checkedEnum(k.key, k.fallback, &UserData::operateModeOf);
      break;
    case KeyType::Style:
      // Styles are taken as stored, with no range check, so users of these members may meet any
      // int.
      this->*std::get<int U::*>(k.member) = store().getIntegerForKey(k.key, k.fallback);
      break;
  }
}

void UserData::write(const Key& k) {
  // Writing goes by the member's C++ type, not by KeyType, so counters and times share one branch,
  // and orientation, hand and style share the last.
  std::visit(
      [this, &k](auto member) {
        // The const is part of decltype(value), which is why the tests below compare with const
        // bool and const uint64_t.
        const auto value = this->*member;
        if constexpr (std::is_same_v<decltype(value), const bool>) {
          SaveQueue::writeBool(k.key, value);
        } else if constexpr (std::is_same_v<decltype(value), const uint64_t>) {
          // Keeps the low 32 bits: a time of 2147483648 is stored as -2147483648, and readTime
          // turns it back into 2147483648. A counter that large would read as its default instead.
          SaveQueue::writeInteger(k.key, static_cast<int>(static_cast<uint32_t>(value)));
        } else {
          SaveQueue::writeInteger(k.key, static_cast<int>(value));
        }
      },
      k.member);
}

// Finds the row by comparing member pointers. get_if first skips rows of another member type, then
// the comparison tells apart members of the same type, such as propNum and gameTimes. A member
// with no row would change in memory only, so a new persistent field needs an entry in kKeys.
template <typename T>
void UserData::set(T UserData::*member, T value) {
  this->*member = value;
  for (const Key& k : kKeys) {
    if (const auto* m = std::get_if<T UserData::*>(&k.member); m != nullptr && *m == member) {
      write(k);
      return;
    }
  }
}

bool UserData::init() {
  // The banner flag is not part of the table; each init resets it, and host::BannerShow sets it
  // again.
  store().setBoolForKey("_banner_show", false);
  for (const Key& k : kKeys) read(k);

  const auto now = static_cast<uint64_t>(currentClock());
  // The stored login time must be compared before the next line replaces it, or each start would
  // look like the same day. Zero means no login is recorded, so there is no day to compare with.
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
  // A time that cannot be converted counts as another day, which makes the callers clear the
  // score.
  if (localtime_r(&ta, &da) == nullptr || localtime_r(&tb, &db) == nullptr) return false;
  return da.tm_year == db.tm_year && da.tm_mon == db.tm_mon && da.tm_mday == db.tm_mday;
}

// This getter can write: a game left open past midnight with a best of 500 returns 0 on the first
// call of the new day. Reading the todayBestScore member directly skips that check.
uint64_t UserData::getTodayBestScore() {
  if (lastLoginTime == 0) return todayBestScore;
  const auto now = static_cast<uint64_t>(currentClock());
  if (!sameDay(lastLoginTime, now)) {
    setTodayBestScore(0);
    // Moving the login time to today keeps the next call from wiping a score made since.
    setLastLoginTime(now);
  }
  return todayBestScore;
}

void UserData::setMusicSwitch(bool on) { set(&U::musicSwitch, on); }
void UserData::setTipsSwitch(bool on) { set(&U::tipsSwitch, on); }
void UserData::setAutoCompeleteSwitch(bool on) { set(&U::autoCompeleteSwitch, on); }
void UserData::setErrortipsSwitch(bool on) { set(&U::errorTipsSwitch, on); }
void UserData::setSolverSwitch(bool on) { set(&U::solverSwitch, on); }
// Capped rather than refused: 100000000 is stored as 99999999.
void UserData::setPropNum(uint64_t n) { set(&U::propNum, n > MAX_PROP_NUM ? uint64_t{MAX_PROP_NUM} : n); }
void UserData::setGameTimes(uint64_t n) { set(&U::gameTimes, n); }
void UserData::setWinTimes(uint64_t n) { set(&U::winTimes, n); }
void UserData::setWinStreak(uint64_t n) { set(&U::winStreak, n); }
void UserData::setBestTime(uint64_t n) { set(&U::bestTime, n); }
void UserData::setBestStep(uint64_t n) { set(&U::bestStep, n); }
void UserData::setBestScore(uint64_t n) { set(&U::bestScore, n); }
void UserData::setTotalScore(uint64_t n) { set(&U::totalScore, n); }
void UserData::setBestWinStreak(uint64_t n) { set(&U::bestWinStreak, n); }
void UserData::setForeverWinTimes(uint64_t n) { set(&U::foreverWinTimes, n); }
void UserData::setRefreshWinTimes(uint64_t n) { set(&U::refreshWinTimes, n); }
void UserData::setTodayBestScore(uint64_t n) { set(&U::todayBestScore, n); }
void UserData::setLastLoginTime(uint64_t t) { set(&U::lastLoginTime, t); }
void UserData::setCustomBack(uint64_t n) { set(&U::customBack, n); }
void UserData::setOrientationType(ScreenOrientation o) { set(&U::orientationType, o); }
void UserData::setOperateMode(Operate_Mode m) { set(&U::operateMode, m); }
void UserData::setCardStyle(Card_Style s) { set(&U::cardStyle, s); }
void UserData::setCardBackStyle(Cardback_Style s) { set(&U::cardBackStyle, s); }
void UserData::setDesktopBackStyle(DesktopBack_Style s) { set(&U::desktopBackStyle, s); }

int UserData::addCustomBack() {
  auto& files = engine::FileUtils::getInstance();
  // Gaps are reused: with files 1, 2 and 4 present the answer is 3. Until a file is written there,
  // repeated calls return the same slot.
  for (int n = 1; n <= 10; ++n) {
    const std::string path = files.getWritablePath() + "custom_back_" + std::to_string(n) + ".jpg";
    if (!files.isFileExist(path)) return n;
  }
  return 0;
}

int UserData::customBackSlotOf(const std::string& path) {
  const std::string dir = engine::FileUtils::getInstance().getWritablePath();
  for (int n = 1; n <= 10; ++n) {
    // Compares the whole path as text and does not look for the file, so another spelling of the
    // same location gives 0. The name pattern must stay the same as in addCustomBack.
    if (path == dir + "custom_back_" + std::to_string(n) + ".jpg") return n;
  }
  return 0;
}

void UserData::playEffectSound(const std::string& path, int gain) {
  if (!musicSwitch) return;
  engine::audio().playEffect(path, false, 1.0f, 0.0f, static_cast<float>(gain));
}

void UserData::playBackgroundSound(const std::string& path) {
  // The switch is checked only when a sound starts; setMusicSwitch itself does not touch the audio
  // engine, so music already playing is ended through stopBackgroundSound.
  if (!musicSwitch) return;
  engine::audio().playBackgroundMusic(path, true);
  engine::audio().setBackgroundMusicVolume(1.0f);
}

void UserData::stopBackgroundSound() { engine::audio().stopBackgroundMusic(); }
