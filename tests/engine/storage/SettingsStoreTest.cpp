/*
 * Exercises a key-value settings store kept in an SQLite file, from typed reads and writes to
 * damaged files, blocked files, concurrent use and killed processes. The main fixture opens a
 * store in a temporary directory; its tests act on that store and often reopen it, so the final
 * expectations come from the file and not from memory. A change the file cannot take yet returns
 * false, stays visible to reads, and lands through retryPending(), the next successful commit or
 * the close. Tests that need a lost privilege, a file size limit or a sudden death fork a child,
 * which reports through its exit status or a pipe. Log lines are counted as part of the expected
 * behaviour, so where a LogCapture is created decides which lines a test sees.
 */
#include "engine/storage/SettingsStore.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsBatch.h"
#include "engine/tasks/TaskPool.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace {

using engine::SettingsBatch;
using engine::SettingsStore;
using storagetest::integerInFile;
using storagetest::LogCapture;
using storagetest::TempDir;
using storagetest::WriteLock;

// Runs SQL on the file through a connection of its own, the way a tool (or
// an older build of the game) would.
void execOnFile(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ returns from this helper only; the calling test runs on, so a failed open shows up
  // as a recorded failure followed by whatever the caller does next.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
  // sqlite3_exec leaves the message null on success, and sqlite3_free accepts null, so both
  // outcomes share this path. The connection must be closed here, since an open one would keep the
  // log files next to the database in use.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives a test its own directory and an open store in it, so keys and files do not carry over
// between tests. Derived fixtures that override SetUp() must call this one first, because store is
// null until then.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store = SettingsStore::open(path()); }

  std::string path() const { return dir / "settings.sqlite"; }

  // Closes and opens the file again, as the next start of the game would.
  void reopen() {
    // The old store must be gone before the new one opens. Assigning directly would call open()
    // first and destroy the old store afterwards, so two stores would overlap on the file and the
    // close would not be part of what is tested.
    store.reset();
    store = SettingsStore::open(path());
  }

  // Declared before store, so it is destroyed after it: members go in reverse order, and the store
  // closes its file while the directory object still exists.
  TempDir dir;
  std::unique_ptr<SettingsStore> store;
};

// --- typed values -----------------------------------------------------------

struct RoundTrip {
  // Becomes the test's name suffix through the name generator, so it may hold only letters, digits
  // and underscores and must differ between parameters. The other parameter structs follow the
  // same rule.
  const char* name;
  bool reopen;
};

class SettingsStoreRoundTripTest : public SettingsStoreTest, public ::testing::WithParamInterface<RoundTrip> {};

// Runs the same writes and reads twice, once within a session and once across a reopen. The two
// runs separate a value that is wrong in memory from one that is wrong in the file.
TEST_P(SettingsStoreRoundTripTest, everyTypeReadsBackAsStored) {
  const std::string big(2048, 'x');
  // The explicit length keeps the zero byte and the b after it; built from the pointer alone, the
  // string would end after the a. It catches a store that passes text on as a C string.
  const std::string withNul("a\0b", 3);
  // Used both as a key and as a value below. If either were pasted into SQL text, the quote would
  // end the literal; the matching read and the key count at the end show that the text was stored
  // as plain data.
  const std::string hostile = "'); DROP TABLE settings; --";
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"negative", -17}, {"int_max", INT_MAX}, {"int_min", INT_MIN}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""}, {"big", big}, {"utf8", "纸牌 ♠♥"}, {"nul", withNul}, {hostile, hostile}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f}, {"huge", -1e30f}, {"inf", std::numeric_limits<float>::infinity()}};

  ASSERT_TRUE(store->setBoolForKey("on", true));
  ASSERT_TRUE(store->setBoolForKey("off", false));
  for (const auto& [k, v] : ints) ASSERT_TRUE(store->setIntegerForKey(k, v));
  for (const auto& [k, v] : strings) ASSERT_TRUE(store->setStringForKey(k, v));
  for (const auto& [k, v] : floats) ASSERT_TRUE(store->setFloatForKey(k, v));
  if (GetParam().reopen) reopen();

  ASSERT_TRUE(store->isPersistent());
  // The defaults are the opposite of the stored values, so a read that missed the key and fell
  // back would fail here. The integer, string and float reads use defaults that are not among the
  // stored values for the same reason.
  EXPECT_TRUE(store->getBoolForKey("on", false));
  EXPECT_FALSE(store->getBoolForKey("off", true));
  for (const auto& [k, v] : ints) EXPECT_EQ(store->getIntegerForKey(k, 99), v) << k;
  for (const auto& [k, v] : strings) EXPECT_EQ(store->getStringForKey(k, "default"), v) << k;
  for (const auto& [k, v] : floats) EXPECT_EQ(store->getFloatForKey(k, 99.0f), v) << k;
  // Two booleans, four integers, five strings and three floats make 14 keys. The count would be
  // off if two of the keys were folded together or one write had left an extra row.
  EXPECT_EQ(store->keyCount(), 2 + ints.size() + strings.size() + floats.size());
}

INSTANTIATE_TEST_SUITE_P(Sessions, SettingsStoreRoundTripTest,
                         ::testing::Values(RoundTrip{"sameSession", false}, RoundTrip{"afterReopen", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsStoreTest, missingKeysGiveTheCallersDefault) {
  // The same missing key is read with true and then without a default. The second read must give
  // false, which also shows that the first one did not store its default.
  EXPECT_TRUE(store->getBoolForKey("music_switch", true));
  EXPECT_FALSE(store->getBoolForKey("music_switch"));
  EXPECT_EQ(store->getIntegerForKey("prop_num", 5), 5);
  EXPECT_EQ(store->getIntegerForKey("prop_num"), 0);
  EXPECT_EQ(store->getFloatForKey("volume", 0.5f), 0.5f);
  EXPECT_EQ(store->getStringForKey("card_list", "fallback"), "fallback");
  EXPECT_EQ(store->getStringForKey("card_list"), "");
  EXPECT_FALSE(store->hasKey("prop_num"));
}

TEST_F(SettingsStoreTest, storedZeroAndEmptyAreNotMistakenForMissing) {
  // Zero, the empty string and false are what a careless lookup would return for a missing key.
  // The reads below pass defaults that differ from them, so treating the stored value as absent
  // gives 7, x or true and fails.
  store->setIntegerForKey("best_step", 0);
  store->setStringForKey("save_help0", "");
  store->setBoolForKey("first_time", false);
  reopen();
  EXPECT_EQ(store->getIntegerForKey("best_step", 7), 0);
  EXPECT_EQ(store->getStringForKey("save_help0", "x"), "");
  EXPECT_FALSE(store->getBoolForKey("first_time", true));
}

TEST_F(SettingsStoreTest, removeKeyBringsTheDefaultBackAndPersists) {
  store->setIntegerForKey("a", 1);
  store->setIntegerForKey("b", 2);
  EXPECT_TRUE(store->removeKey("a"));
  // Removing a key that does not exist counts as success: the result says whether the store is in
  // the wanted state, not whether a row was deleted.
  EXPECT_TRUE(store->removeKey("never_there"));
  EXPECT_FALSE(store->hasKey("a"));
  reopen();
  EXPECT_FALSE(store->hasKey("a"));
  EXPECT_EQ(store->getIntegerForKey("a", -1), -1);
  EXPECT_EQ(store->getIntegerForKey("b", -1), 2);
  EXPECT_EQ(store->keyCount(), 1u);
}

TEST_F(SettingsStoreTest, overwritingWithAnotherTypeKeepsTheNewType) {
  // The first value starts with a number on purpose. If the old text survived the overwrite, the
  // integer read below would give 12; the new float gives 2, and its text form is 2.5.
  store->setStringForKey("k", "12 apples");
  store->setFloatForKey("k", 2.5f);
  reopen();
  EXPECT_EQ(store->getStringForKey("k"), "2.5");
  EXPECT_EQ(store->getIntegerForKey("k"), 2);
}

TEST_F(SettingsStoreTest, emptyKeyIsRefusedWithOneLogLine) {
  LogCapture log;
  // The refusal is reported in two ways, by the false result and by one log line. The two checks
  // after it make sure that no row was created under the empty key.
  EXPECT_FALSE(store->setIntegerForKey("", 3));
  EXPECT_EQ(log.count(), 1u);
  EXPECT_FALSE(store->hasKey(""));
  EXPECT_EQ(store->keyCount(), 0u);
}

// --- conversions between types ----------------------------------------------

enum class Stored { Bool, Int, Float, String };

// One stored value and what the four getters must make of it. The type picks which of the value
// fields is written, with intValue also carrying the boolean as zero or nonzero; the value fields
// that are not used are filled with 0 or an empty string.
struct Conversion {
  const char* name;
  Stored type;
  int intValue;
  float floatValue;
  const char* stringValue;
  bool asBool;
  int asInt;
  float asFloat;
  const char* asString;
};

class SettingsStoreConversionTest : public SettingsStoreTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(SettingsStoreConversionTest, readsUnderAnotherTypeConvert) {
  // A single key is written once under its own type and then read four times, so no read may
  // change what is stored or how the later reads convert it.
  const Conversion& c = GetParam();
  switch (c.type) {
    case Stored::Bool:
      store->setBoolForKey("k", c.intValue != 0);
      break;
    case Stored::Int:
      store->setIntegerForKey("k", c.intValue);
      break;
    case Stored::Float:
      store->setFloatForKey("k", c.floatValue);
      break;
    case Stored::String:
      store->setStringForKey("k", c.stringValue);
      break;
  }
  // Defaults that no conversion produces, so a fallback to them shows.
  EXPECT_EQ(store->getBoolForKey("k", !c.asBool), c.asBool);
  EXPECT_EQ(store->getIntegerForKey("k", 12345), c.asInt);
  EXPECT_EQ(store->getFloatForKey("k", 12345.0f), c.asFloat);
  EXPECT_EQ(store->getStringForKey("k", "default"), c.asString);
}

// The getters parse text independently, so one string can give results that seem to disagree. For
// 1e-400 the integer read stops at the e and gives 1, the float read underflows to 0, and the
// boolean is still true. TRUE is true as a word but 0 as a number, and 0.5 is true although it
// truncates to 0. Numbers outside the int range stop at INT_MAX instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Types, SettingsStoreConversionTest,
    ::testing::Values(
        Conversion{"boolTrue", Stored::Bool, 1, 0, "", true, 1, 1.0f, "true"},
        Conversion{"boolFalse", Stored::Bool, 0, 0, "", false, 0, 0.0f, "false"},
        Conversion{"intNonzeroIsTrue", Stored::Int, -3, 0, "", true, -3, -3.0f, "-3"},
        Conversion{"intZeroIsFalse", Stored::Int, 0, 0, "", false, 0, 0.0f, "0"},
        Conversion{"floatTruncatesTowardZero", Stored::Float, 0, -2.75f, "", true, -2, -2.75f, "-2.75"},
        Conversion{"floatBelowOneIsTrueButIntZero", Stored::Float, 0, 0.5f, "", true, 0, 0.5f, "0.5"},
        Conversion{"floatBeyondIntClamps", Stored::Float, 0, 1e20f, "", true, INT_MAX, 1e20f, "1e+20"},
        Conversion{"stringNumberPrefix", Stored::String, 0, 0, "  42abc", true, 42, 42.0f, "  42abc"},
        Conversion{"stringNegative", Stored::String, 0, 0, "-7", true, -7, -7.0f, "-7"},
        Conversion{"stringWithoutNumberIsZero", Stored::String, 0, 0, "abc", false, 0, 0.0f, "abc"},
        Conversion{"stringTrueWord", Stored::String, 0, 0, "TRUE", true, 0, 0.0f, "TRUE"},
        Conversion{"stringFraction", Stored::String, 0, 0, "3.9", true, 3, 3.9f, "3.9"},
        Conversion{"stringOverflowClamps", Stored::String, 0, 0, "99999999999999999999", true, INT_MAX, 1e20f,
                   "99999999999999999999"},
        Conversion{"stringSavedTextReadsLikeAtoi", Stored::String, 0, 0, "1,1,2|2,3,2", true, 1, 1.0f, "1,1,2|2,3,2"},
        Conversion{"stringBelowTheSmallestDoubleIsZero", Stored::String, 0, 0, "1e-400", true, 1, 0.0f, "1e-400"},
        Conversion{"stringPastTheLargestDoubleIsInfinite", Stored::String, 0, 0, "-1e400", true, -1,
                   -std::numeric_limits<float>::infinity(), "-1e400"},
        Conversion{"stringHexadecimalReadsItsLeadingZero", Stored::String, 0, 0, "0x10", false, 0, 0.0f, "0x10"},
        Conversion{"stringSignAwayFromTheNumberIsNoNumber", Stored::String, 0, 0, "+ 5", false, 0, 0.0f, "+ 5"}),
    [](const auto& p) { return std::string(p.param.name); });

// A float read as text is the shortest text that reads back to the same
// float, laid out as printf's %f or %e in the "C" locale, whichever is
// shorter; and the text reads back to it.
TEST(SettingsStoreFloatTextTest, floatsReadAsTheShortestTextThatReadsBack) {
  const auto store = SettingsStore::openInMemory();
  // The layout is chosen by length. 100 takes three characters against five for 1e+02, so the
  // plain form wins; 1e+07 takes five against eight for 10000000, so the exponent form wins.
  // 0.0001 has six characters and loses to 1e-04 by one.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {-2.75f, "-2.75"},
      {1.0f / 3, "0.33333334"},
      {100.0f, "100"},
      {123456.7f, "123456.7"},
      {16777216.0f, "16777216"},
      {67108872.0f, "67108872"},  // the whole number, not 67108870, as long
      {1e7f, "1e+07"},
      {1e20f, "1e+20"},
      {0.0001f, "1e-04"},
      {9.999999e-5f, "9.999999e-05"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      // Read through a double, this text would round to the float above.
      {0x1.5c87fap-84f, "7.038531e-26"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store->setFloatForKey("k", c.value));
    EXPECT_EQ(store->getStringForKey("k"), c.text) << c.text;
    // The expected text goes in under a second key, so the float read has to parse it. Reading the
    // first key again would return the stored float and would not test the parser.
    ASSERT_TRUE(store->setStringForKey("t", c.text));
    const float back = store->getFloatForKey("t");
    // NaN compares unequal to everything, itself included, so the equality check in the other
    // branch could not pass for it.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(back, c.value) << c.text;
      // Negative zero equals positive zero under ==, so the sign needs its own check; without it,
      // losing the minus of -0 would go unnoticed.
      EXPECT_EQ(std::signbit(back), std::signbit(c.value)) << c.text;
    }
  }

  // Any float, through its text, is itself again.
  std::mt19937 rng(29);
  // The generator has a fixed seed, so a failing value comes up again on the next run. Each draw
  // is taken as the bit pattern of a float, which spreads the samples over the exponents,
  // including subnormals, instead of bunching them in one numeric range.
  for (int i = 0; i < 20000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // The text nan cannot carry a NaN's sign and payload bits, so the bytewise comparison below
    // would fail for it. Infinities do come through their text unchanged and stay in.
    if (std::isnan(value)) continue;
    ASSERT_TRUE(store->setFloatForKey("k", value));
    ASSERT_TRUE(store->setStringForKey("t", store->getStringForKey("k")));
    const float back = store->getFloatForKey("t");
    // Bytes are compared instead of values so that the two zeros count as different. ASSERT stops
    // at the first bad sample, which keeps a systematic error from printing thousands of failures.
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << store->getStringForKey("k");
  }
}

// Numbers are written and read with '.', whatever locale the thread runs
// under: a locale with a decimal comma changes nothing.
TEST(SettingsStoreFloatTextTest, aLocaleWithADecimalCommaChangesNoNumber) {
  const locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "no de_DE.UTF-8 locale to write a decimal comma with";
  // uselocale changes the calling thread only, so other threads in the test process keep their
  // locale. The previous handle is kept because it has to be put back before the new locale is
  // freed.
  const locale_t previous = uselocale(comma);
  const auto store = SettingsStore::openInMemory();
  store->setFloatForKey("volume", 0.25f);
  store->setStringForKey("text", "2.5");
  store->setStringForKey("comma", "2,5");
  // The reads happen under the comma locale, since reading is half of what is tested, but their
  // results are only stored here. The checks wait until the locale is restored, so gtest formats
  // its messages under the usual one.
  const std::string volume = store->getStringForKey("volume");
  const float text = store->getFloatForKey("text");
  const float comma25 = store->getFloatForKey("comma");
  // The order matters: freeing a locale that is still the thread's current one is undefined
  // behaviour.
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(volume, "0.25");
  EXPECT_EQ(text, 2.5f);
  // The integer part before the comma is still read, so 2,5 gives 2 and not the 2.5 that a reader
  // following the locale would give.
  EXPECT_EQ(comma25, 2.0f) << "a comma ends the number, as in the C locale";
}

// --- batches ----------------------------------------------------------------

TEST_F(SettingsStoreTest, batchLandsWholeAndLaterChangesWin) {
  store->setStringForKey("card_list", "old");
  // The batch only collects changes; the store is not touched until commit(). save_step appears
  // twice, and the later 13 must win over 12. card_list exists beforehand, so its removal acts on
  // a real row.
  SettingsBatch batch;
  batch.setIntegerForKey("save_game_state", 3)
      .setIntegerForKey("save_step", 12)
      .setStringForKey("save_move0", "1,1,2|2,3,2")
      .setBoolForKey("first_time", false)
      .setFloatForKey("volume", 0.25f)
      .removeKey("card_list")
      .setIntegerForKey("save_step", 13);
  ASSERT_TRUE(store->commit(batch));
  // A batch without changes has nothing that could fail, so it reports success.
  EXPECT_TRUE(store->commit(SettingsBatch{}));
  reopen();
  EXPECT_EQ(store->getIntegerForKey("save_game_state"), 3);
  EXPECT_EQ(store->getIntegerForKey("save_step"), 13);
  EXPECT_EQ(store->getStringForKey("save_move0"), "1,1,2|2,3,2");
  EXPECT_FALSE(store->getBoolForKey("first_time", true));
  EXPECT_EQ(store->getFloatForKey("volume"), 0.25f);
  EXPECT_FALSE(store->hasKey("card_list"));
  // Of the seven changes one is a removal and two share a key, which leaves save_game_state,
  // save_step, save_move0, first_time and volume.
  EXPECT_EQ(store->keyCount(), 5u);
}

// A trigger added from outside makes one statement of the batch fail the way
// a full disk or an I/O error would: after earlier changes already ran.
class SettingsStoreFaultTest : public SettingsStoreTest {
 protected:
  // Seeds two rows and then installs the trigger through a second connection. The trigger fires
  // for the key poison as well as for the value poison: the first lets a new key fail, the second
  // makes a change to an existing key fail.
  void SetUp() override {
    SettingsStoreTest::SetUp();
    store->setIntegerForKey("save_step", 5);
    store->setStringForKey("save_move0", "old column");
    execOnFile(path(),
               "CREATE TRIGGER poison BEFORE INSERT ON settings WHEN NEW.key = 'poison' OR NEW.value = 'poison' "
               "BEGIN SELECT RAISE(ABORT, 'injected write fault'); END");
  }

  // Checks the seeded rows and the keys that the failing batch tried to add, save_time from before
  // the bad change and oprate_step from after it. The count of two catches leftovers under other
  // names.
  void expectUntouched() {
    EXPECT_EQ(store->getIntegerForKey("save_step"), 5);
    EXPECT_EQ(store->getStringForKey("save_move0"), "old column");
    EXPECT_FALSE(store->hasKey("save_time"));
    EXPECT_FALSE(store->hasKey("poison"));
    EXPECT_FALSE(store->hasKey("oprate_step"));
    EXPECT_EQ(store->keyCount(), 2u);
  }
};

TEST_F(SettingsStoreFaultTest, batchFailingPartWayLeavesNothingBehind) {
  LogCapture log;
  SettingsBatch batch;
  // The bad change sits fourth, so an overwrite, a new key and a removal have already run when it
  // fails and must be undone. The fifth would run only if the store carried on past the failure.
  batch.setIntegerForKey("save_step", 6)
      .setIntegerForKey("save_time", 30)
      .removeKey("save_move0")
      .setStringForKey("poison", "x")
      .setStringForKey("oprate_step", "1,2,3");
  EXPECT_FALSE(store->commit(batch));
  ASSERT_EQ(log.count(), 1u);
  EXPECT_NE(log.all().find("poison"), std::string::npos) << log.all();
  // Checked on the live store first and then after a reopen. The first call shows that reads did
  // not keep the failed batch's values, the second that the file did not.
  expectUntouched();
  reopen();
  expectUntouched();
}

TEST_F(SettingsStoreFaultTest, failedSingleSetKeepsTheOldValueAndTheStoreGoesOn) {
  LogCapture log;
  // Here the value sets off the trigger, not the key. The trigger watches inserts, so this also
  // relies on the store writing an existing key through an INSERT statement.
  EXPECT_FALSE(store->setStringForKey("save_move0", "poison"));
  EXPECT_EQ(log.count(), 1u);
  EXPECT_EQ(store->getStringForKey("save_move0"), "old column");
  // A failed write must not leave a transaction open or the store in a failed state, or this
  // ordinary write would fail as well.
  EXPECT_TRUE(store->setIntegerForKey("save_step", 6));
  reopen();
  EXPECT_EQ(store->getStringForKey("save_move0"), "old column");
  EXPECT_EQ(store->getIntegerForKey("save_step"), 6);
}

// A change that waited and then turns out to be one the file refuses is
// dropped with a line, and what waited behind it still lands.
TEST_F(SettingsStoreFaultTest, aRefusedChangeThatWaitedHoldsNothingBackBehindIt) {
  // The changes are queued behind another connection's lock, so the store cannot yet know that the
  // file will refuse the second one. All three sets return false for the same reason, that they
  // are waiting.
  WriteLock lock(path());
  ASSERT_TRUE(lock.held());
  EXPECT_FALSE(store->setIntegerForKey("save_step", 6));
  EXPECT_FALSE(store->setStringForKey("poison", "x"));
  EXPECT_FALSE(store->setStringForKey("save_move0", "new column"));
  lock.release();

  // Created after the sets, so the line about the changes having to wait is not counted and only
  // what the retry logs is.
  LogCapture log;
  // True means that nothing is waiting any more, not that every change was written: the refused
  // one was dropped, and the log line is the only sign of it.
  EXPECT_TRUE(store->retryPending());
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u) << log.all();
  EXPECT_TRUE(log.contains("dropped key 'poison'")) << log.all();
  reopen();
  EXPECT_EQ(store->getIntegerForKey("save_step"), 6);
  EXPECT_EQ(store->getStringForKey("save_move0"), "new column");
  EXPECT_FALSE(store->hasKey("poison"));
}

TEST_F(SettingsStoreTest, batchWithAnEmptyKeyIsRefusedWhole) {
  LogCapture log;
  SettingsBatch batch;
  // The valid change comes first, so a store that checked keys while writing could already have
  // stored it. The batch has to be refused as a unit, which is why the key a must be absent below.
  batch.setIntegerForKey("a", 1).setIntegerForKey("", 2);
  EXPECT_FALSE(store->commit(batch));
  EXPECT_EQ(log.count(), 1u);
  EXPECT_FALSE(store->hasKey("a"));
}

// --- threads ----------------------------------------------------------------

// The saved-game writer's pattern: the worker rewrites its keys in order
// (singles and batches) while the main thread reads them and writes keys of
// its own. Nothing may be lost or seen going backwards.
TEST_F(SettingsStoreTest, workerWritesWhileMainThreadReadsAndWritesOtherKeys) {
  constexpr int kRounds = 300;
  constexpr int kSaveKeys = 6;
  engine::TaskPool pool;
  for (int round = 1; round <= kRounds; ++round) {
    // round is captured by value because the loop has moved on by the time the task runs. The
    // checks below also depend on the tasks running one after another in the order they were
    // queued.
    pool.enqueue([this, round] {
      // Even rounds write the keys as one batch and odd rounds one by one, so the reader meets
      // both a change that appears at once and one that appears key by key.
      if (round % 2 == 0) {
        SettingsBatch batch;
        for (int k = 0; k < kSaveKeys; ++k) batch.setIntegerForKey("save_" + std::to_string(k), round);
        EXPECT_TRUE(store->commit(batch));
      } else {
        for (int k = 0; k < kSaveKeys; ++k) EXPECT_TRUE(store->setIntegerForKey("save_" + std::to_string(k), round));
      }
      EXPECT_TRUE(store->setStringForKey("save_text", std::to_string(round)));
    });
  }
  std::vector<int> lastSeen(kSaveKeys, 0);
  int mainWrites = 0;
  // The loop goes on while the worker has tasks, so that reads and writes overlap, and also until
  // 200 writes of its own. The second condition holds even if the worker finishes early, and it
  // makes sure that each of the ten main_ keys has been written before the final check.
  while (pool.pendingTaskCount() > 0 || mainWrites < 200) {
    for (int k = 0; k < kSaveKeys; ++k) {
      const int v = store->getIntegerForKey("save_" + std::to_string(k));
      // The worker writes rising round numbers, so a smaller value than the one seen before would
      // mean that an old value had come back.
      ASSERT_GE(v, lastSeen[static_cast<size_t>(k)]) << "key save_" << k << " went backwards";
      lastSeen[static_cast<size_t>(k)] = v;
    }
    // Keys are written in order within a round, so a later key never runs
    // ahead of an earlier one.
    const int lastKey = store->getIntegerForKey("save_" + std::to_string(kSaveKeys - 1));
    // The last key must be read before the first. In the other order the worker could finish a
    // round between the reads: save_0 read as 4, then save_5 read as 5, and the check below would
    // fail without any fault in the store.
    const int firstKey = store->getIntegerForKey("save_0");
    ASSERT_LE(lastKey, firstKey);
    ASSERT_TRUE(store->setIntegerForKey("main_" + std::to_string(mainWrites % 10), mainWrites));
    ++mainWrites;
  }
  // Waits for the worker's last round, as expectFinal() compares against the final round number.
  pool.drain();

  auto expectFinal = [&] {
    for (int k = 0; k < kSaveKeys; ++k) EXPECT_EQ(store->getIntegerForKey("save_" + std::to_string(k)), kRounds);
    EXPECT_EQ(store->getStringForKey("save_text"), std::to_string(kRounds));
    for (int m = 0; m < 10; ++m) {
      // Finds the last value written to the key ending in m, the largest number below mainWrites
      // that ends in that digit. With 203 writes the last number is 202: for m = 5, (202 - 5) / 10
      // is 19 and gives 195; for m = 2 it is 20 and gives 202. The 200 writes demanded above keep
      // the dividend from going negative.
      const int last = ((mainWrites - 1 - m) / 10) * 10 + m;
      EXPECT_EQ(store->getIntegerForKey("main_" + std::to_string(m), -1), last) << m;
    }
  };
  expectFinal();
  // The pool's tasks use store through the captured this, so the pool is shut down before reopen()
  // replaces the store.
  pool.shutdown();
  reopen();
  expectFinal();
}

// --- the shared instance --------------------------------------------------

TEST(SettingsStoreInstanceTest, sharedStoreLivesInTheWritableDirectoryAndReopens) {
  auto& files = engine::FileUtils::getInstance();
  // The writable path and the shared store belong to the whole process, so the old path is
  // remembered and put back at the end for the tests that run later.
  const std::string previous = files.getWritablePath();
  TempDir first;
  TempDir second;
  // Drops a shared instance that may already exist. The store picks its file when it is created,
  // so an existing one would go on using the old directory after the path changes.
  SettingsStore::destroyInstance();

  files.setWritablePath(first.str());
  EXPECT_EQ(SettingsStore::getInstance().getPath(), first / "settings.sqlite");
  EXPECT_TRUE(SettingsStore::getInstance().setIntegerForKey("win_times", 4));
  SettingsStore::destroyInstance();
  EXPECT_TRUE(std::filesystem::is_regular_file(first / "settings.sqlite"));
  EXPECT_EQ(SettingsStore::getInstance().getIntegerForKey("win_times"), 4);
  SettingsStore::destroyInstance();

  files.setWritablePath(second.str());
  // Looks for the key in the second directory. Finding it would mean that the recreated store had
  // kept the first path or its values.
  EXPECT_FALSE(SettingsStore::getInstance().hasKey("win_times"));
  SettingsStore::destroyInstance();
  files.setWritablePath(previous);
}

// --- damaged files ----------------------------------------------------------

std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated and the content
  // can be compared with the copy that was moved aside.
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// A real settings file with enough rows to span many pages, cut in half.
std::vector<uint8_t> truncatedDatabase(const TempDir& scratch) {
  const std::string path = scratch / "whole.sqlite";
  {
    // The inner scope closes the store before its bytes are read. While it is open, the committed
    // rows may still be in the -wal file, and the main file alone would be small and incomplete.
    auto whole = SettingsStore::open(path);
    SettingsBatch batch;
    for (int i = 0; i < 200; ++i)
      batch.setStringForKey("key_" + std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26)));
    EXPECT_TRUE(whole->commit(batch));
  }
  auto bytes = storagetest::readBytes(path);
  // 200 values of 1000 bytes come to about 200,000 bytes, so this bound fails if the rows did not
  // reach the main file. Halving a nearly empty file would not test a cut through the data.
  EXPECT_GT(bytes.size(), 100'000u);
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// Builds a file with plain SQLite instead of the store, so it can hold tables and versions that
// the store would not create. execOnFile() has closed its connection by the time the bytes are
// read.
std::vector<uint8_t> databaseFromSql(const TempDir& scratch, const std::string& name, const std::string& sql) {
  const std::string path = scratch / name;
  execOnFile(path, sql);
  return storagetest::readBytes(path);
}

// make is a plain function pointer, so the builders can be ordinary functions or lambdas without
// captures. They return bytes and work in a scratch directory, which keeps their own files out of
// the directory that the test lists.
struct Damage {
  const char* name;
  std::vector<uint8_t> (*make)(const TempDir& scratch);
};

class SettingsStoreDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(SettingsStoreDamageTest, damagedFileIsMovedAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  TempDir scratch;
  const std::string path = dir / "settings.sqlite";
  const std::vector<uint8_t> damaged = GetParam().make(scratch);
  // The damaged bytes are kept in a variable as well as written, because the copy that was moved
  // aside is compared with them further down.
  storagetest::writeBytes(path, damaged);

  LogCapture log;
  auto store = SettingsStore::open(path);
  // ASSERT, because the next line reads the first log entry and would be out of bounds if nothing
  // had been logged.
  ASSERT_EQ(log.count(), 1u) << log.all();
  EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
  EXPECT_NE(log.all().find(path), std::string::npos) << log.all();
  EXPECT_TRUE(store->isPersistent());
  EXPECT_EQ(store->getPath(), path);
  EXPECT_EQ(store->keyCount(), 0u);

  std::vector<std::string> aside;
  // Eight digits for the date and six for the time. regex_match needs the whole name to fit, so
  // the -wal and -shm files and names with a counter are not counted.
  const std::regex pattern(R"(settings\.sqlite\.corrupt-\d{8}-\d{6})");
  for (const auto& name : dir.list()) {
    if (std::regex_match(name, pattern)) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u) << "entries: " << ::testing::PrintToString(dir.list());
  EXPECT_EQ(storagetest::readBytes(dir / aside[0]), damaged) << "the damaged bytes must stay on disk";
  EXPECT_NE(log.all().find(aside[0]), std::string::npos) << log.all();

  // The fresh file is a working store.
  EXPECT_TRUE(store->setIntegerForKey("prop_num", 5));
  // The log is cleared between the two opens so that the second is judged alone: the replacement
  // file must open without a line, or the store would report damage at each start.
  store.reset();
  log.clear();
  store = SettingsStore::open(path);
  EXPECT_EQ(log.count(), 0u) << log.all();
  EXPECT_EQ(store->getIntegerForKey("prop_num"), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreDamageTest,
    ::testing::Values(Damage{"randomBytes", [](const TempDir&) { return randomBytes(8192, 7); }},
                      // SQLite itself reads a lone byte as an empty database.
                      Damage{"oneByte", [](const TempDir&) { return std::vector<uint8_t>{'x'}; }},
                      Damage{"headerThenNoise",
                             [](const TempDir&) {
                               auto bytes = randomBytes(4096, 11);
                               const char header[] = "SQLite format 3";
                               // sizeof counts the terminating zero too, which gives the 16 bytes
                               // an SQLite file begins with. The file passes a look at its first
                               // bytes and shows its damage only when more of it is read.
                               std::copy(header, header + sizeof header, bytes.begin());
                               return bytes;
                             }},
                      Damage{"truncatedDatabase", truncatedDatabase},
                      Damage{"foreignTable",
                             [](const TempDir& s) {
                               // An intact database that belongs to something else: it has no
                               // settings table, so it must be moved aside instead of having one
                               // added to it.
                               return databaseFromSql(s, "foreign.sqlite",
                                                      "CREATE TABLE data(key TEXT PRIMARY KEY, value TEXT);"
                                                      "INSERT INTO data VALUES('music_switch', 'true');");
                             }},
                      Damage{"settingsTableOfAnotherShape",
                             [](const TempDir& s) {
                               // The table has the right name but no type column, so neither the
                               // name nor a version of 1 is enough for the store to accept a file.
                               return databaseFromSql(s, "shape.sqlite",
                                                      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
                                                      "PRAGMA user_version=1;");
                             }},
                      Damage{"newerSchemaVersion",
                             [](const TempDir& s) {
                               // The database is intact and carries version 2, where the case
                               // above has 1. It is set aside like a damaged file, so its contents
                               // stay on disk unchanged.
                               return databaseFromSql(
                                   s, "newer.sqlite",
                                   "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL "
                                   "CHECK(type BETWEEN 1 AND 4), value) WITHOUT ROWID;"
                                   "PRAGMA user_version=2;");
                             }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SettingsStoreDamageEdgeTest, journalFilesFollowTheDamagedFile) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  const auto mainBytes = randomBytes(4096, 1);
  const auto walBytes = randomBytes(3000, 2);
  storagetest::writeBytes(path, mainBytes);
  // SQLite finds a log by the database's name. Left behind, this one would lie beside the fresh
  // settings.sqlite, so it has to move along, under the new name with the same -wal ending.
  storagetest::writeBytes(path + "-wal", walBytes);

  LogCapture log;
  auto store = SettingsStore::open(path);
  EXPECT_EQ(log.count(), 1u) << log.all();
  std::string aside;
  for (const auto& name : dir.list()) {
    // The moved -wal file does not match, as the pattern must cover the whole name, so aside ends
    // up as the main file's path and the log's path can be derived from it.
    if (std::regex_match(name, std::regex(R"(settings\.sqlite\.corrupt-\d{8}-\d{6})"))) aside = dir / name;
  }
  ASSERT_FALSE(aside.empty()) << ::testing::PrintToString(dir.list());
  EXPECT_EQ(storagetest::readBytes(aside), mainBytes);
  EXPECT_EQ(storagetest::readBytes(aside + "-wal"), walBytes);
}

TEST(SettingsStoreDamageEdgeTest, takenNameGetsACounterAndNothingIsOverwritten) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  // Occupy the plain names for the next few seconds, whichever one the
  // store's clock lands on.
  std::vector<std::string> decoys;
  const std::time_t now = std::time(nullptr);
  for (int s = 0; s < 5; ++s) {
    const std::time_t t = now + s;
    std::tm local{};
    // The names are built from local time, so the decoys block the store's choice only because the
    // store stamps in local time too.
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    decoys.push_back(path + ".corrupt-" + stamp);
    // Each decoy holds its own index as its single byte, so the loop below would notice one that
    // had been overwritten or swapped with another.
    storagetest::writeBytes(decoys.back(), {static_cast<uint8_t>(s)});
  }
  const auto damaged = randomBytes(2048, 3);
  storagetest::writeBytes(path, damaged);

  LogCapture log;
  auto store = SettingsStore::open(path);
  EXPECT_EQ(log.count(), 1u);
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(storagetest::readBytes(decoys[static_cast<size_t>(s)]), (std::vector<uint8_t>{static_cast<uint8_t>(s)}));
  }
  std::vector<std::string> countered;
  for (const auto& name : dir.list()) {
    // The counter follows the timestamp, and -1 is the first one tried after the plain name is
    // found to be taken.
    if (std::regex_match(name, std::regex(R"(settings\.sqlite\.corrupt-\d{8}-\d{6}-1)"))) countered.push_back(name);
  }
  ASSERT_EQ(countered.size(), 1u) << ::testing::PrintToString(dir.list());
  EXPECT_EQ(storagetest::readBytes(dir / countered[0]), damaged);
}

TEST(SettingsStoreDamageEdgeTest, emptyFileIsAFreshStoreNotDamage) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  // Zero bytes is what SQLite itself takes for a new database, for example when a start ended
  // before anything was written. One byte, by contrast, is among the damage cases above.
  storagetest::writeBytes(path, {});
  LogCapture log;
  auto store = SettingsStore::open(path);
  EXPECT_EQ(log.count(), 0u) << log.all();
  EXPECT_TRUE(store->setBoolForKey("tips_switch", false));
  // The store is still open, so its -wal and -shm files are expected here. An exact list also
  // rules out a .corrupt file.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"settings.sqlite", "settings.sqlite-shm", "settings.sqlite-wal"}));
}

// --- no usable directory ----------------------------------------------------

struct Unusable {
  const char* name;
  std::string (*prepare)(const TempDir& dir);  // returns the store's path
  // Takes the obstacle away; null when nothing this session could.
  void (*mend)(const TempDir& dir);
};

class SettingsStoreUnwritableTest : public ::testing::TestWithParam<Unusable> {};

TEST_P(SettingsStoreUnwritableTest, changesWaitInMemoryAndLandOnceTheFileCanBeMade) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  // Taken after prepare() has put the obstacle in place, so the later comparison shows what the
  // store itself added or moved, which must be nothing.
  const auto before = dir.list();
  LogCapture log;
  auto store = SettingsStore::open(path);
  EXPECT_EQ(log.count(), 1u) << log.all();
  // A store whose obstacle can be removed still counts as persistent although it has no file yet.
  // Where a directory has the file's name, the store reports that it is not.
  EXPECT_EQ(store->isPersistent(), GetParam().mend != nullptr);

  // False means here that the value is not on disk, not that it was rejected: the reads below must
  // return the new values, whether they came from a single set or a batch.
  EXPECT_FALSE(store->setIntegerForKey("game_times", 3));
  SettingsBatch batch;
  batch.setStringForKey("save_move0", "1,1,2").setBoolForKey("first_time", false);
  EXPECT_FALSE(store->commit(batch));
  EXPECT_EQ(store->getIntegerForKey("game_times"), 3);
  EXPECT_EQ(store->getStringForKey("save_move0"), "1,1,2");
  EXPECT_FALSE(store->getBoolForKey("first_time", true));
  EXPECT_TRUE(store->hasUnsavedChanges());
  EXPECT_EQ(log.count(), 1u) << "the open's line says it all";
  EXPECT_EQ(dir.list(), before) << "nothing is moved or created";

  if (GetParam().mend == nullptr) {
    // Changes that cannot be written stay queued after a failed retry, so hasUnsavedChanges() goes
    // on being true and the caller can still tell.
    EXPECT_FALSE(store->retryPending());
    EXPECT_TRUE(store->hasUnsavedChanges());
    return;
  }
  GetParam().mend(dir);
  EXPECT_TRUE(store->retryPending());
  EXPECT_FALSE(store->hasUnsavedChanges());
  // The store is closed and opened again so that the values come from the new file. On the old
  // store the reads would have succeeded without one.
  store.reset();
  store = SettingsStore::open(path);
  EXPECT_EQ(store->getIntegerForKey("game_times"), 3);
  EXPECT_EQ(store->getStringForKey("save_move0"), "1,1,2");
  EXPECT_FALSE(store->getBoolForKey("first_time", true));
}

INSTANTIATE_TEST_SUITE_P(Paths, SettingsStoreUnwritableTest,
                         ::testing::Values(
                             // A regular file where the directory should be: refused even to root.
                             Unusable{"parentIsAFile",
                                      [](const TempDir& d) {
                                        storagetest::writeBytes(d / "notadir", {1, 2, 3});
                                        return d / "notadir/settings.sqlite";
                                      },
                                      [](const TempDir& d) {
                                        // Replaces the file with a directory of the same name. The
                                        // store's path stays the same and can now be created.
                                        std::filesystem::remove(d / "notadir");
                                        std::filesystem::create_directory(d / "notadir");
                                      }},
                             Unusable{"pathIsADirectory",
                                      [](const TempDir& d) {
                                        std::filesystem::create_directory(d / "settings.sqlite");
                                        return d / "settings.sqlite";
                                      },
                                      nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SettingsStoreMemoryTest, inMemoryStoreNeverTouchesTheDisk) {
  LogCapture log;
  auto store = SettingsStore::openInMemory();
  // Unlike a store that waits for its file, this one reports writes as successful and nothing as
  // unsaved: memory is where they were meant to go, so no data is pending.
  EXPECT_FALSE(store->isPersistent());
  EXPECT_EQ(store->getPath(), "");
  EXPECT_TRUE(store->setStringForKey("k", "v"));
  EXPECT_EQ(store->getStringForKey("k"), "v");
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(log.count(), 0u);
}

// --- files that can be read but not written, or not opened at all --------

// What a store opened in a child saw, sent back through a pipe: first while
// the obstacle stood, then after it was taken away.
struct ChildView {
  int opened = 0;  // 1 once the store exists
  int persistent = 0;
  int keys = -1;
  int winTimes = -1;
  int logLines = 0;
  int waited = 0;        // the set returned false, the reads saw it, and it counts as unsaved
  int landedAfter = -1;  // retryPending() once the obstacle was gone
  int unsavedAfter = -1;
};

// Another connection of the child's holds the write lock until lifted.
sqlite3* lockHolder = nullptr;

// Opens the store in a child after `restrict` took something away from it
// (fork: a lost privilege or a file size limit must not reach this process).
// Between the two views the parent runs `between` and the child `lift`.
ChildView openInChild(const std::string& path, void (*restrict)(const std::string& path), void (*lift)(),
                      const std::function<void()>& between) {
  // Two pipes, one for each direction: report carries the child's views to the parent, and go
  // carries the single byte that tells the child to continue.
  int report[2];
  int go[2];
  if (pipe(report) != 0 || pipe(go) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // The child closes the ends it does not use. If it kept the write end of go, its own read
    // could not end at end of file should the parent disappear.
    close(report[0]);
    close(go[1]);
    // Must come before the store is opened: privileges, size limit and lock have to be in force
    // for the open itself.
    restrict(path);
    ChildView v;
    engine::setLogSink(
        [&v](engine::LogLevel level, const std::string&) { v.logLines += level == engine::LogLevel::Error; });
    auto store = SettingsStore::open(path);
    v.opened = 1;
    v.persistent = store->isPersistent() ? 1 : 0;
    v.keys = static_cast<int>(store->keyCount());
    v.winTimes = store->getIntegerForKey("win_times", -1);
    // The order of the terms is the test. The set has to run first and return false; then the read
    // must see 8 although the file does not have it, and the store must count the change as
    // unsaved.
    v.waited = !store->setIntegerForKey("win_times", 8) && store->getIntegerForKey("win_times") == 8 &&
               store->hasUnsavedChanges();
    char c = 0;
    // Sends the first view and then blocks until the parent has finished between(), so the parent
    // can look at the files while the obstacle is still in place.
    bool ok = ::write(report[1], &v, sizeof v) == static_cast<ssize_t>(sizeof v) && ::read(go[0], &c, 1) == 1;
    if (lift != nullptr) lift();
    v.landedAfter = store->retryPending() ? 1 : 0;
    v.unsavedAfter = store->hasUnsavedChanges() ? 1 : 0;
    // Silences what the store logs while closing, for instance the names of changes it could not
    // write. The file that was unreadable ends that way on purpose.
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    store.reset();
    engine::setLogSink(nullptr);
    ok = ok && ::write(report[1], &v, sizeof v) == static_cast<ssize_t>(sizeof v);
    // _exit leaves without running the exit handlers and static destructors copied from the
    // parent, which belong to the parent's gtest run.
    _exit(ok ? 0 : 3);
  }
  // The parent has to give up its copy of the write end, or the read below would wait forever if
  // the child ended before reporting: a pipe reaches end of file only when no writer is left.
  close(report[1]);
  close(go[0]);
  ChildView v;
  // A short read means that the child ended early. The view goes back to its defaults, so opened
  // is 0 and the test stops at its first check.
  if (read(report[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) v = {};
  const ChildView during = v;
  between();
  const char c = 'g';
  if (::write(go[1], &c, 1) != 1 || read(report[0], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) v = during;
  close(go[1]);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The second view's counter may include lines logged after the obstacle was lifted. The test
  // asks about the time while it stood, so the first count is kept.
  v.logLines = during.logLines;
  return v;
}

// Permission bits stop root at nothing, so a child running as root gives up
// to "nobody" before it opens the store.
void dropRoot(const std::string&) {
  // The group must go first, because a process that has given up root may no longer change its
  // group. If either call fails the child exits: as root it would pass through the permission bits
  // and test nothing.
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);
}

// No write may reach any file: what a full disk does to SQLite. The soft
// limit can be raised again, as freeing space would.
void fullDisk(const std::string&) {
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
  // fails with an error that SQLite can report, as it would on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  // The soft limit is 0 and the hard limit stays open, since an unprivileged process may raise its
  // soft limit only up to the hard one. The limit covers regular files, so the report pipe still
  // works.
  rlimit none{0, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &none);
}

void roomOnDisk() {
  rlimit room{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &room);
}

// Another connection holds the write lock for as long as the child lives.
void lockedByAnotherWriter(const std::string& path) {
  // BEGIN IMMEDIATE takes the write lock at once, without a write of its own. A plain BEGIN would
  // take no lock until the first statement, and the store would find the file free.
  if (sqlite3_open(path.c_str(), &lockHolder) != SQLITE_OK ||
      sqlite3_exec(lockHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    _exit(4);
  }
}

void releaseTheLock() {
  sqlite3_exec(lockHolder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(lockHolder);
  lockHolder = nullptr;
}

// One way of blocking a file. The parent sets the two modes before the fork, the child calls
// restrict, and a null lift means that the parent's chmod calls are enough to clear the way.
struct Obstacle {
  const char* name;
  mode_t dirMode;
  mode_t fileMode;
  void (*restrict)(const std::string& path);
  void (*lift)();  // in the child; the parent also opens the modes to everyone
  bool readable;   // the child can still read the player's values
};

class SettingsStoreObstacleTest : public ::testing::TestWithParam<Obstacle> {};

// A file the session could read gets the session's changes once the
// obstacle goes; one it could not read is never written over.
TEST_P(SettingsStoreObstacleTest, readableValuesServeTheSessionAndItsChangesLandOnceTheFileTakesThem) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  {
    // Closed before its bytes are read, so the values are in the main file and the comparison made
    // while the obstacle stands covers them.
    auto store = SettingsStore::open(path);
    ASSERT_TRUE(store->setIntegerForKey("win_times", 7));
    ASSERT_TRUE(store->setStringForKey("save_move0", "1,1,2"));
  }
  const auto bytes = storagetest::readBytes(path);
  const auto before = dir.list();
  ASSERT_EQ(chmod(path.c_str(), GetParam().fileMode), 0);
  ASSERT_EQ(chmod(dir.str().c_str(), GetParam().dirMode), 0);

  std::vector<uint8_t> bytesWhileBlocked;
  // The last argument runs in the parent between the child's two views: it first reads the file as
  // it is under the obstacle, and only then opens the modes.
  const ChildView v = openInChild(path, GetParam().restrict, GetParam().lift, [&] {
    bytesWhileBlocked = storagetest::readBytes(path);
    // Open to the child whatever its user.
    chmod(dir.str().c_str(), 0777);
    chmod(path.c_str(), 0666);
  });
  chmod(dir.str().c_str(), 0700);

  ASSERT_EQ(v.opened, 1);
  EXPECT_EQ(v.logLines, 1) << "one line says what happened";
  EXPECT_EQ(v.waited, 1) << "the session goes on, the change waiting";
  if (GetParam().readable) {
    EXPECT_EQ(v.persistent, 1);
    EXPECT_EQ(v.keys, 2);
    EXPECT_EQ(v.winTimes, 7);
  } else {
    // The session could not read the file, so it starts with no keys and counts as not persistent.
    // It must not take the file for an empty or damaged one.
    EXPECT_EQ(v.persistent, 0);
    EXPECT_EQ(v.keys, 0);
  }
  // Left where it was, bytes and all, while the obstacle stood.
  EXPECT_EQ(bytesWhileBlocked, bytes);
  for (const auto& name : dir.list()) {
    EXPECT_EQ(name.find(".corrupt"), std::string::npos) << ::testing::PrintToString(dir.list());
  }
  EXPECT_EQ(std::count(before.begin(), before.end(), "settings.sqlite"), 1);

  // Even with the permissions opened, a store that could not read the file at the start does not
  // write to it. Its change stays unsaved, because it was made without knowledge of the values
  // already there.
  EXPECT_EQ(v.landedAfter, GetParam().readable ? 1 : 0);
  EXPECT_EQ(v.unsavedAfter, GetParam().readable ? 0 : 1);
  auto store = SettingsStore::open(path);
  // The file held 7 and the session set 8. Where it could be read, 8 lands; where it could not,
  // the 7 has to survive.
  EXPECT_EQ(store->getIntegerForKey("win_times"), GetParam().readable ? 8 : 7)
      << "a file the session never read keeps the player's own values";
  EXPECT_EQ(store->getStringForKey("save_move0"), "1,1,2");
}

// The second case is the tempting one: the file cannot be read, but its directory is writable, so
// it could be renamed or replaced. The test requires that it stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Obstacles, SettingsStoreObstacleTest,
    ::testing::Values(Obstacle{"readOnlyDirectory", 0555, 0644, dropRoot, nullptr, true},
                      Obstacle{"unreadableFileInAWritableDirectory", 0777, 0000, dropRoot, nullptr, false},
                      Obstacle{"fullDisk", 0700, 0600, fullDisk, roomOnDisk, true},
                      Obstacle{"lockedByAnotherWriter", 0700, 0600, lockedByAnotherWriter, releaseTheLock, true}),
    [](const auto& p) { return std::string(p.param.name); });

// --- changes that wait for the file -----------------------------------------

// Transactions in the -wal file since it last started over: frames that end
// a commit (their header gives the database's size after it) under the
// log's current salt.
int walCommits(const std::string& path) {
  const auto wal = storagetest::readBytes(path + "-wal");
  auto be32 = [&](size_t at) {
    // The bytes are in big-endian order. Each is widened to an unsigned type before the shift, as
    // shifting a byte of 0x80 or more by 24 bits would overflow a signed int.
    return static_cast<uint32_t>(wal[at]) << 24 | static_cast<uint32_t>(wal[at + 1]) << 16 |
           static_cast<uint32_t>(wal[at + 2]) << 8 | static_cast<uint32_t>(wal[at + 3]);
  };
  // The log's own header takes 32 bytes, and the page size below is read from it, so a shorter
  // file has to be turned away first.
  if (wal.size() < 32) return 0;
  // Each frame is a 24-byte header followed by one page; with 4096-byte pages that makes steps of
  // 4120 bytes.
  const size_t frame = 24 + be32(8);
  int commits = 0;
  for (size_t at = 32; at + frame <= wal.size(); at += frame) {
    // When the log starts over, its salt changes and old frames may remain behind the new ones.
    // The first frame with a different salt marks the end of what is current, so older commits are
    // not counted again.
    if (be32(at + 8) != be32(16) || be32(at + 12) != be32(20)) break;
    // Only the last frame of a transaction carries a nonzero database size. A batch that touches
    // three pages writes three frames and still counts once.
    if (be32(at + 4) != 0) ++commits;
  }
  return commits;
}

TEST_F(SettingsStoreTest, changesMadeUnderAnotherProgramsLockWaitAndLandInOrderAsTheirOwnTransactions) {
  ASSERT_TRUE(store->setIntegerForKey("save_step", 1));
  int notices = 0;
  // The expectations below show that the listener reports the change between nothing waiting and
  // something waiting, not each change: three queued commits give one notice, and the second comes
  // when the queue has emptied.
  store->setUnsavedListener([&] { ++notices; });
  const int commitsBefore = walCommits(path());
  LogCapture log;
  WriteLock lock(path());
  ASSERT_TRUE(lock.held());

  SettingsBatch win;  // a win's statistics and its finished save
  // This batch sets save_game_state and the later one removes it. The key ends up absent only if
  // the two land in the order they were committed.
  win.setIntegerForKey("win_times", 1).setIntegerForKey("save_game_state", 5);
  EXPECT_FALSE(store->commit(win));
  EXPECT_FALSE(store->setIntegerForKey("save_step", 2));
  SettingsBatch next;
  next.setIntegerForKey("save_step", 3).setStringForKey("save_move0", "1,1,2").removeKey("save_game_state");
  EXPECT_FALSE(store->commit(next));
  EXPECT_FALSE(store->retryPending()) << "still held";

  EXPECT_TRUE(store->hasUnsavedChanges());
  EXPECT_EQ(notices, 1);
  // Three refused commits and a failed retry share one error line; a lock that stays for a while
  // must not fill the log.
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u) << log.all();
  EXPECT_EQ(store->getIntegerForKey("save_step"), 3) << "the reads see what waits";
  EXPECT_EQ(store->getIntegerForKey("win_times"), 1);
  EXPECT_FALSE(store->hasKey("save_game_state"));
  // Reads the file itself, not the store, whose answer already includes the waiting changes. This
  // is what tells the queue apart from a write that got through.
  EXPECT_EQ(integerInFile(path(), "save_step"), 1) << "the file does not have it yet";

  lock.release();
  // The next commit takes everything that waited, in front of itself.
  EXPECT_TRUE(store->setIntegerForKey("save_time", 9));
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(notices, 2);
  // The win batch, the single save_step, the next batch and save_time make four. Merging the queue
  // into one transaction would give two, and splitting the batches up would give more.
  EXPECT_EQ(walCommits(path()) - commitsBefore, 4) << "each batch is one transaction, as it was committed";
  reopen();
  EXPECT_EQ(store->getIntegerForKey("save_step"), 3) << "an older change never lands over a newer one";
  EXPECT_EQ(store->getIntegerForKey("win_times"), 1);
  EXPECT_FALSE(store->hasKey("save_game_state"));
  EXPECT_EQ(store->getStringForKey("save_move0"), "1,1,2");
  EXPECT_EQ(store->getIntegerForKey("save_time"), 9);
}

TEST_F(SettingsStoreTest, aLockHeldAcrossTheOpenKeepsTheValuesAndLetsChangesWait) {
  ASSERT_TRUE(store->setIntegerForKey("win_times", 7));
  // Closed before the lock is taken, so the lock is already there when the store opens. The test
  // above covers the other case, a lock that arrives during a session.
  store.reset();
  WriteLock lock(path());
  ASSERT_TRUE(lock.held());
  LogCapture log;
  store = SettingsStore::open(path());
  // A write lock held elsewhere does not keep the store from reading, so the player's value must
  // be there from the start, not a default.
  EXPECT_EQ(store->getIntegerForKey("win_times"), 7);
  EXPECT_TRUE(store->isPersistent());
  EXPECT_FALSE(store->setIntegerForKey("win_times", 8));
  EXPECT_FALSE(store->setIntegerForKey("game_times", 9));
  EXPECT_TRUE(store->hasUnsavedChanges());
  EXPECT_EQ(log.count(engine::LogLevel::Error), 1u) << log.all();
  lock.release();
  EXPECT_TRUE(store->retryPending());
  reopen();
  EXPECT_EQ(store->getIntegerForKey("win_times"), 8);
  EXPECT_EQ(store->getIntegerForKey("game_times"), 9);
}

TEST(SettingsStoreFullDiskTest, changesWaitWhileTheDiskIsFullAndLandOnceThereIsRoom) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  const std::string column(5000, '7');
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No gtest macros here: the child only reports through its exit.
    engine::setLogSink([](engine::LogLevel, const std::string&) {});
    auto store = SettingsStore::open(path);
    // Written before the limit is set, so the file and its table exist. What follows tests a disk
    // that fills up during a session, not a database that cannot be created.
    if (!store->setIntegerForKey("win_times", 1)) _exit(2);
    fullDisk(path);
    SettingsBatch batch;
    batch.setStringForKey("save_move0", column).setIntegerForKey("win_times", 2);
    // The new value must be readable although the commit returned false, so 2 is expected here
    // while the file still holds 1.
    if (store->commit(batch) || !store->hasUnsavedChanges() || store->getIntegerForKey("win_times") != 2) _exit(3);
    if (store->setIntegerForKey("game_times", 4) || store->retryPending()) _exit(4);
    roomOnDisk();
    // The retry has to write the batch and the later single change. The child then leaves through
    // _exit, which runs no destructor, so what the parent finds was written by this call and not
    // by the store's close.
    if (!store->retryPending() || store->hasUnsavedChanges()) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no store, 3: the batch did not wait, 4: landed on a full disk, "
                                       "5: did not land once there was room";
  auto store = SettingsStore::open(path);
  EXPECT_EQ(store->getIntegerForKey("win_times"), 2);
  EXPECT_EQ(store->getStringForKey("save_move0"), column);
  EXPECT_EQ(store->getIntegerForKey("game_times"), 4);
}

struct Closing {
  const char* name;
  bool lockGoneFirst;
};

// Adds one question to the basic fixture: whether the lock is gone when the store closes. The
// destructor has no result to return, so the log is where a loss can be seen.
class SettingsStoreClosingTest : public SettingsStoreTest, public ::testing::WithParamInterface<Closing> {};

// A store closing with changes still waiting tries once more and does not
// hang on a lock that stays; what it cannot write it names.
TEST_P(SettingsStoreClosingTest, closingWritesWhatWaitedOrNamesWhatIsLost) {
  ASSERT_TRUE(store->setIntegerForKey("win_times", 1));
  WriteLock lock(path());
  ASSERT_TRUE(lock.held());
  EXPECT_FALSE(store->setIntegerForKey("win_times", 2));
  EXPECT_FALSE(store->setStringForKey("save_move0", "1,1,2"));
  if (GetParam().lockGoneFirst) lock.release();
  // Starts after the two sets, which already logged that changes are waiting, so the counts below
  // cover the close alone.
  LogCapture log;
  // The destructor makes the last attempt. With the lock still held it has to give up after a
  // bounded wait, or the test would not get past this line.
  store.reset();
  lock.release();
  if (GetParam().lockGoneFirst) {
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0u) << log.all();
  } else {
    ASSERT_EQ(log.count(engine::LogLevel::Error), 1u) << log.all();
    // A single set counts as a batch of its own, so two sets give two changes in two batches. The
    // keys are named in the order they were changed.
    EXPECT_TRUE(log.contains("2 changes in 2 batches")) << log.all();
    EXPECT_TRUE(log.contains("lost: win_times, save_move0")) << log.all();
  }
  reopen();
  // The file has either both changes or neither: 2 and save_move0 if the lock went first,
  // otherwise the old 1 and no save_move0.
  EXPECT_EQ(store->getIntegerForKey("win_times"), GetParam().lockGoneFirst ? 2 : 1);
  EXPECT_EQ(store->hasKey("save_move0"), GetParam().lockGoneFirst);
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsStoreClosingTest,
                         ::testing::Values(Closing{"lockGoneBeforeTheClose", true}, Closing{"lockStillHeld", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Programs started together on a fresh directory all find one healthy file:
// whoever loses the race to create the table uses the winner's.
TEST(SettingsStoreRaceTest, storesCreatedAtOnceShareOneHealthyFile) {
  constexpr int kStores = 6;
  // Whether the processes collide depends on scheduling, so the race is run five times, each in a
  // fresh directory.
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const std::string path = dir / "settings.sqlite";
    // A starting gate to which nothing is written. A read on it returns 0 once the last write end
    // is closed, which releases the children together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int n = 0; n < kStores; ++n) {
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        // Each child inherits its own copy of the write end; keeping it open would hold the gate
        // shut for itself and the others.
        close(gate[1]);
        char c;
        if (read(gate[0], &c, 1) < 0) _exit(5);  // returns at the parent's close: all start together
        // A log line would mean that a store saw damage or a failed write, so it ends the child
        // with a code of its own. The line is printed first, since the parent learns only the
        // status.
        engine::setLogSink([](engine::LogLevel, const std::string& line) {
          std::fprintf(stderr, "%s\n", line.c_str());
          _exit(6);
        });
        auto store = SettingsStore::open(path);
        // Each child writes a different key, so the parent can tell from the count whether they
        // all reached the same file. Two children using one key would hide a lost write.
        _exit(store->isPersistent() && store->setIntegerForKey("store_" + std::to_string(n), n) ? 0 : 7);
      }
      children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ": status " << status << " (6: a log line, 7: no persistent store)";
    }
    for (const auto& name : dir.list()) EXPECT_EQ(name.find(".corrupt"), std::string::npos) << name;
    auto store = SettingsStore::open(path);
    // Fewer than six keys would mean that some child reported success on a file that was later
    // replaced.
    EXPECT_EQ(store->keyCount(), static_cast<size_t>(kStores)) << "round " << round;
  }
}

// --- durability across a process kill -------------------------------------

struct Death {
  const char* name;
  bool bySignal;
};

class SettingsStoreKillTest : public ::testing::TestWithParam<Death> {};

TEST_P(SettingsStoreKillTest, valueReturnedBeforeTheKillIsThereAfterwards) {
  TempDir dir;
  const std::string path = dir / "settings.sqlite";
  const std::string column(2048, '7');
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No gtest macros here: the child only reports through its exit.
    auto store = SettingsStore::open(path);
    SettingsBatch batch;
    batch.setIntegerForKey("save_game_state", 3).setStringForKey("save_move0", column);
    // Both writes have returned true before the process ends. That is the promise under test: a
    // true result means that the value survives the process. A single set and a batch are both
    // covered.
    const bool ok = store->isPersistent() && store->setIntegerForKey("win_times", 9) && store->commit(batch);
    if (!ok) _exit(2);
    // SIGKILL cannot be caught or ignored, so no cleanup code runs after this line. The _exit
    // below serves the other parameter.
    if (GetParam().bySignal) raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (GetParam().bySignal) {
    // Makes sure that the child died in the intended way. An exit with code 2, for a failed write,
    // must not pass as the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // The child never closed the store, so the commits live only in the log:
  // reading them back exercises recovery, not a clean checkpoint.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u);

  LogCapture log;
  auto store = SettingsStore::open(path);
  // Recovering committed data from the log is a normal open: it must not be reported as damage or
  // cause the file to be moved aside.
  EXPECT_EQ(log.count(), 0u) << log.all();
  EXPECT_EQ(store->getIntegerForKey("win_times"), 9);
  EXPECT_EQ(store->getIntegerForKey("save_game_state"), 3);
  EXPECT_EQ(store->getStringForKey("save_move0"), column);
}

INSTANTIATE_TEST_SUITE_P(Deaths, SettingsStoreKillTest,
                         ::testing::Values(Death{"sigkill", true}, Death{"exitWithoutCleanup", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
