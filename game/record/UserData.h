#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <variant>

// Screen orientation and handedness as the player chose them.
enum ScreenOrientation { SCREEN_LANDSCAPE = 1, SCREEN_PORTRAIT = 2, SCREEN_AUTO = 3 };
enum Operate_Mode { OPERATE_LEFT = 2, OPERATE_RIGHT = 3 };
using Card_Style = int;
using Cardback_Style = int;
using DesktopBack_Style = int;

// The player's settings and statistics, mirrored key by key into the settings
// store: every setter writes its key at once (through the SaveQueue, which
// keeps the writes in order), so the store is always current. Members are
// public because their users read them directly.
class UserData {
 public:
  static UserData* getInstance();
  static void destroyInstance();

  // How a key is kept in the store: the switches as booleans, everything
  // else as a 32-bit int. A counter's 64 bits go in as their low 32 and a
  // negative one reads as its default; a time reads back zero-extended; an
  // orientation or hand outside its enumeration reads as the default.
  enum class KeyType { Bool, Counter, Time, Orientation, Hand, Style };
  // One key of the record and the member that mirrors it. The table of them
  // is the record's only spelling of its keys: init reads through it, every
  // setter writes through it, and docs/settings-store.md lists it.
  struct Key {
    const char* key;
    KeyType type;
    int fallback;
    std::variant<bool UserData::*, uint64_t UserData::*, ScreenOrientation UserData::*, Operate_Mode UserData::*,
                 int UserData::*>
        member;
  };
  static std::span<const Key> keys();

  bool init();

  void setMusicSwitch(bool on);
  void setTipsSwitch(bool on);
  void setAutoCompeleteSwitch(bool on);
  void setErrortipsSwitch(bool on);
  // The solver's answer on the table; off means no solving at all.
  void setSolverSwitch(bool on);
  void setPropNum(uint64_t n);
  void setGameTimes(uint64_t n);
  void setWinTimes(uint64_t n);
  void setWinStreak(uint64_t n);
  void setBestTime(uint64_t n);
  void setBestStep(uint64_t n);
  void setBestScore(uint64_t n);
  void setTotalScore(uint64_t n);
  void setBestWinStreak(uint64_t n);
  void setForeverWinTimes(uint64_t n);
  void setRefreshWinTimes(uint64_t n);
  void setTodayBestScore(uint64_t n);
  void setLastLoginTime(uint64_t t);
  void setCustomBack(uint64_t n);
  void setOrientationType(ScreenOrientation o);
  void setOperateMode(Operate_Mode m);
  void setCardStyle(Card_Style s);
  void setCardBackStyle(Cardback_Style s);
  void setDesktopBackStyle(DesktopBack_Style s);

  // Applies the day rule first: a best score from another day is forgotten.
  uint64_t getTodayBestScore();

  // The first free custom-background slot (1..10); 0 when all ten are taken.
  // Nothing is recorded: the slot becomes the current one only once a
  // picture has been written to it (see host::applyPickedPhoto), so a pick
  // that never finishes leaves the table as it was.
  int addCustomBack();
  // The slot whose file `path` names (writable folder + "custom_back_<n>.jpg"),
  // or 0.
  static int customBackSlotOf(const std::string& path);

  void playEffectSound(const std::string& path, int gain);
  void playBackgroundSound(const std::string& path);
  void stopBackgroundSound();

  // Stored values outside their enumeration read as the default (3); init
  // names such a key in one log line.
  static ScreenOrientation orientationOf(int stored);
  static Operate_Mode operateModeOf(int stored);

  // The clock the day rule reads; tests replace it.
  using Clock = std::time_t (*)();
  static void setClock(Clock clock);

  static constexpr unsigned long MAX_PROP_NUM = 99999999;

  bool musicSwitch = true;
  bool tipsSwitch = true;
  bool autoCompeleteSwitch = true;
  bool errorTipsSwitch = true;
  bool solverSwitch = true;
  uint64_t propNum = 5;
  uint64_t gameTimes = 0;
  uint64_t winTimes = 0;
  uint64_t foreverWinTimes = 0;
  uint64_t winStreak = 0;
  uint64_t bestStep = 0;
  uint64_t bestTime = 0;
  uint64_t bestScore = 0;
  uint64_t totalScore = 0;
  uint64_t bestWinStreak = 0;
  uint64_t todayBestScore = 0;
  uint64_t lastLoginTime = 0;
  uint64_t refreshWinTimes = 0;
  uint64_t customBack = 0;
  ScreenOrientation orientationType = SCREEN_AUTO;
  Operate_Mode operateMode = OPERATE_RIGHT;
  Card_Style cardStyle = 1;
  Cardback_Style cardBackStyle = 1;
  DesktopBack_Style desktopBackStyle = 1;

 private:
  UserData() = default;
  static bool sameDay(uint64_t a, uint64_t b);
  // The member changed and its key written.
  template <typename T>
  void set(T UserData::*member, T value);
  void read(const Key& key);
  void write(const Key& key);
};
