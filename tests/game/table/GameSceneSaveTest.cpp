#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Layout.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "game/table/ScoreTableSupport.h"
#include "game/table/TableTestSupport.h"
#include "tests/engine/storage/StorageTestSupport.h"

namespace {

// Counts the cards in a cell text as separators plus one, so "5,2,2|4,1,2" gives 2. The empty text
// has no separator either, so it is handled first and gives 0.
size_t entries(const std::string& text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (char c : text) n += c == '|';
  return n;
}

// Holds the saved-game writer until released, so a test can queue several
// saves and see which one lands last.
class WriterGate {
 public:
  // The task occupies the pool's worker, so saves queued after it wait behind it. It reads the
  // gate's members through `this`, so a test must release the gate and drain the pool while the
  // gate is still in scope.
  WriterGate() {
    engine::TaskPool::getInstance().enqueue([this] {
      std::unique_lock lock(mutex_);
      // The predicate covers a release that comes before the worker reaches this wait, and
      // spurious wake-ups as well. Without it, an early notify would be lost and the worker would
      // block for good.
      open_.wait(lock, [this] { return released_; });
    });
  }
  // Lets the worker go if a test leaves early. After an explicit release this merely sets the flag
  // again.
  ~WriterGate() { release(); }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool released_ = false;
};

class GameSceneSaveTest : public tabletest::TableTest {
 protected:
  // Two seconds of game time let the deal run to its end, and the drain puts the save it triggers
  // into the store. Tests can therefore treat the stored values as a settled baseline.
  GameScene* dealtTable() {
    GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    scene()->addChild(t);
    app().advance(2.0f);
    drainWrites();
    return t;
  }
};

TEST_F(GameSceneSaveTest, CellsPrintBottomCardFirst) {
  struct Card {
    Face face;
    Suit suit;
    Poker::Card_Type type;
  };
  struct TextCase {
    std::vector<Card> cards;
    const char* move;
    const char* plain;
  };
  const TextCase cases[] = {
      {{}, "", ""},
      {{{1, 1, Poker::IN_MOVE_CELL}}, "1,1,2", "1,1"},
      {{{5, 2, Poker::IN_MOVE_CELL}, {4, 1, Poker::IN_MOVE_CELL}}, "5,2,2|4,1,2", "5,2|4,1"},
      {{{13, 4, Poker::FACE_DOWN}, {12, 3, Poker::IN_MOVE_CELL}, {11, 2, Poker::IN_DOWN_CELL}},
       "13,4,1|12,3,2|11,2,3",
       "13,4|12,3|11,2"},
  };
  for (const TextCase& c : cases) {
    std::vector<engine::RefPtr<Poker>> owned;
    std::vector<Poker*> cell;
    for (const Card& card : c.cards) {
      owned.emplace_back(Poker::create(card.face, card.suit, card.type, 0, 0, nullptr));
      cell.push_back(owned.back().get());
    }
    EXPECT_EQ(GameScene::moveCellText(cell), c.move);
    EXPECT_EQ(GameScene::plainCellText(cell), c.plain);
  }
}

TEST_F(GameSceneSaveTest, AfterTheDealTheWholeTableIsSaved) {
  GameScene* t = dealtTable();
  ASSERT_EQ(t->gameState, 3);
  EXPECT_EQ(store().getIntegerForKey("save_game_state"), 3);
  // The fallback "unset" tells a key stored as empty text from a key that was not written at all.
  // The same trick is used for the other texts that should be empty here.
  EXPECT_EQ(store().getStringForKey("card_list", "unset"), "");
  EXPECT_EQ(entries(store().getStringForKey("clone_list")), 52u);
  EXPECT_EQ(store().getStringForKey("clone_list"), t->cloneListStr);
  for (int n = 0; n < 8; ++n) {
    const std::string text = store().getStringForKey("save_move" + std::to_string(n));
    // Four columns of 7 and four of 6 make 28 + 24 = 52 cards, the whole deck.
    EXPECT_EQ(entries(text), n < 4 ? 7u : 6u) << n;
    EXPECT_EQ(text, GameScene::moveCellText(t->moveCells[static_cast<size_t>(n)])) << n;
  }
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(store().hasKey("save_down" + std::to_string(n)));
    EXPECT_EQ(store().getStringForKey("save_down" + std::to_string(n), "unset"), "");
    EXPECT_EQ(store().getStringForKey("save_help" + std::to_string(n), "unset"), "");
  }
  for (const char* key : {"save_step", "save_time", "save_score", "game_combo"}) {
    EXPECT_TRUE(store().hasKey(key)) << key;
    // The fallback is -1, so a 0 here must have been stored.
    EXPECT_EQ(store().getIntegerForKey(key, -1), 0) << key;
  }
  EXPECT_EQ(store().getStringForKey("oprate_step", "unset"), "");
}

TEST_F(GameSceneSaveTest, ShuffleSavesTheDeckAtOnce) {
  GameScene* t = dealtTable();
  // No game time passes between this call and the drain, so the store is seen while the deal is
  // still under way.
  t->start();
  drainWrites();
  EXPECT_EQ(store().getStringForKey("clone_list"), t->cloneListStr);
  EXPECT_EQ(store().getStringForKey("card_list"), t->cloneListStr);
  EXPECT_EQ(entries(store().getStringForKey("card_list")), 52u);
  // The deal itself does not save until it ends; the new deck goes in with
  // the dealing state, so the previous game's columns are no longer read
  // beside it.
  EXPECT_EQ(store().getIntegerForKey("save_game_state"), 2);
}

// Moves a card by hand between the cell vectors and then asks for new texts, which shows that the
// texts are built from the vectors and not from the move itself.
TEST_F(GameSceneSaveTest, CellTextsFollowTheCellVectors) {
  GameScene* t = dealtTable();
  Poker* top = t->moveCells[4].back();
  t->moveCells[4].pop_back();
  t->helpCells[2].push_back(top);
  top->setType(Poker::IN_HELP_CELL);
  // The update calls number cells from 1, while the vectors and text lists count from 0. Cell 5
  // here is therefore moveCells[4], and help cell 3 is helpCells[2].
  t->updataMoveStrAtCell(5);
  t->updataHelpStrAtCell(3);
  t->updataDownStrAtCell(1);
  // Column 5 was dealt 6 cards and has given one away.
  EXPECT_EQ(entries(t->moveStrList[4]), 5u);
  EXPECT_EQ(t->helpStrList[2], std::to_string(top->face) + "," + std::to_string(top->suit));
  EXPECT_EQ(t->downStrList[0], "");

  // Columns run from 1 to 8 and the other cells from 1 to 4, so 0, 9, 5 and -1 all lie just
  // outside. Such calls must leave the column texts as they were.
  const auto before = t->moveStrList;
  t->updataMoveStrAtCell(0);
  t->updataMoveStrAtCell(9);
  t->updataHelpStrAtCell(5);
  t->updataDownStrAtCell(-1);
  EXPECT_EQ(t->moveStrList, before);

  t->gameSteps = 0x100000007ull;  // only the low 32 bits are stored
  t->gameScore = 45;
  t->gameTime = 93;
  t->combo = 2;
  t->operationStr = "7,5,6,0,0,0,0,0,3,0";
  t->save();
  drainWrites();
  EXPECT_EQ(store().getStringForKey("save_move4"), t->moveStrList[4]);
  EXPECT_EQ(store().getStringForKey("save_help2"), t->helpStrList[2]);
  // 0x100000007 is 4294967296 + 7, so cutting it to 32 bits leaves 7.
  EXPECT_EQ(store().getIntegerForKey("save_step"), 7);
  EXPECT_EQ(store().getIntegerForKey("save_score"), 45);
  EXPECT_EQ(store().getIntegerForKey("save_time"), 93);
  EXPECT_EQ(store().getIntegerForKey("game_combo"), 2);
  EXPECT_EQ(store().getStringForKey("oprate_step"), "7,5,6,0,0,0,0,0,3,0");
}

TEST_F(GameSceneSaveTest, SavesAreWrittenByTheWorkerNotTheCaller) {
  GameScene* t = dealtTable();
  t->gameScore = 77;
  {
    WriterGate gate;
    t->save();
    // The worker is held, so the store still has the 0 written after the deal. A save that wrote
    // on the caller's thread would already show 77.
    EXPECT_EQ(store().getIntegerForKey("save_score"), 0);
    gate.release();
    drainWrites();
  }
  EXPECT_EQ(store().getIntegerForKey("save_score"), 77);
}

// The queued full save carries state 3. If the state-only write went around the queue, the full
// save would land after it and put 3 back over 5. The score of 10 shows that the full save was
// written too and not dropped.
TEST_F(GameSceneSaveTest, StateOnlySaveIsNeverOvertakenByAnEarlierFullSave) {
  GameScene* t = dealtTable();
  {
    WriterGate gate;
    t->gameScore = 10;
    t->save();  // a full save waiting in the queue
    t->gameStarted = true;
    t->over();  // the game given up: state 5, written alone
    EXPECT_EQ(t->gameState, 5);
    gate.release();
    drainWrites();
  }
  EXPECT_EQ(store().getIntegerForKey("save_game_state"), 5);
  EXPECT_EQ(store().getIntegerForKey("save_score"), 10);
}

// The queued full save carries an empty "card_list". Landing after the shuffle, it would wipe the
// new deck, so the shuffle's write has to wait its turn behind it.
TEST_F(GameSceneSaveTest, ShuffleIsNeverOvertakenByAnEarlierFullSave) {
  GameScene* t = dealtTable();
  {
    WriterGate gate;
    t->save();   // "card_list" empty, waiting
    t->start();  // the new deck
    gate.release();
    drainWrites();
  }
  EXPECT_EQ(store().getStringForKey("card_list"), t->cloneListStr);
  EXPECT_EQ(entries(store().getStringForKey("card_list")), 52u);
}

TEST(GameSceneSnapshot, SnapshotBecomesOneBatchInTheSavedGameOrder) {
  SaveSnapshot snap;
  snap.gameState = 3;
  snap.gameSteps = 4;
  snap.gameTime = 5;
  snap.gameScore = 6;
  snap.combo = 1;
  snap.downStr = {"1,4", "", "", ""};
  snap.moveStr = {"a", "b", "c", "d", "e", "f", "g", "h"};
  snap.helpStr = {"", "2,2", "", ""};
  snap.cardListStr = "";
  snap.operationStr = "4,3,7,0,0,0,1,0,0,10";
  engine::SettingsBatch batch;
  GameScene::saveDate(batch, snap);
  GameScene::saveDown(batch, snap);
  GameScene::saveMove(batch, snap);
  GameScene::saveHelp(batch, snap);
  GameScene::saveCardList(batch, snap);
  GameScene::saveOperation(batch, snap);
  GameScene::saveRedo(batch, snap);
  GameScene::saveSolverPlayed(batch, snap);
  std::vector<std::string> keys;
  for (const auto& op : batch.operations()) keys.push_back(op.key);
  const std::vector<std::string> expected = {
      "save_game_state", "save_step",   "save_time",  "save_score",   "game_combo", "save_down0", "save_down1",
      "save_down2",      "save_down3",  "save_move0", "save_move1",   "save_move2", "save_move3", "save_move4",
      "save_move5",      "save_move6",  "save_move7", "save_help0",   "save_help1", "save_help2", "save_help3",
      "card_list",       "oprate_step", "redo_step",  "solver_played"};
  EXPECT_EQ(keys, expected);
  engine::SettingsBatch all;
  GameScene::addSnapshot(all, snap);
  std::vector<std::string> allKeys;
  for (const auto& op : all.operations()) allKeys.push_back(op.key);
  EXPECT_EQ(allKeys, expected);

  auto store = engine::SettingsStore::openInMemory();
  ASSERT_TRUE(GameScene::writeSnapshot(*store, snap));
  EXPECT_EQ(store->getStringForKey("save_down0"), "1,4");
  EXPECT_EQ(store->getStringForKey("save_move7"), "h");
  EXPECT_EQ(store->getStringForKey("save_help1"), "2,2");
  EXPECT_EQ(store->getIntegerForKey("save_time"), 5);
}

// --- a crash in the middle of a save ------------------------------------
//
// A child process writes a save through a file layer that kills it with
// SIGKILL just before its n-th write to any of the database's files; the
// parent then opens the store and finds either the whole old position or the
// whole new one.

sqlite3_vfs* realVfs = nullptr;
// A limit of 0 stops the very first write, and a limit of n lets n writes through.
std::atomic<long> writesBeforeKill{-1};  // negative: no kill
// Counts writes across all files opened through the layer. It is atomic because a table's saves
// are written by a pool worker while the main thread resets and reads the count.
std::atomic<long> writesSeen{0};

// SQLite hands these around as sqlite3_file pointers and realOf casts them back, so `base` must
// stay the first member. `real` points at the underlying file object, which lies directly behind
// this struct in the same allocation.
struct KillFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<KillFile*>(f)->real; }

// One method table shared by the files of this layer. Each entry looks up the file's own
// underlying methods, so the table itself holds no per-file state.
sqlite3_io_methods killMethods;

// fetch_add returns the count before this write, so with a limit of 2 the writes numbered 0 and 1
// reach the file and the third does not. SIGKILL cannot be caught, so no destructor or rollback
// runs in the child. Truncates, syncs and shared-memory changes pass through without being
// counted.
int killWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  const long seen = writesSeen.fetch_add(1);
  if (writesBeforeKill.load() >= 0 && seen >= writesBeforeKill.load()) raise(SIGKILL);
  return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
}

void initKillMethods(const sqlite3_io_methods* real) {
  killMethods = sqlite3_io_methods{};
  killMethods.iVersion = real->iVersion;
  killMethods.xClose = [](sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); };
  killMethods.xRead = [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) {
    return realOf(f)->pMethods->xRead(realOf(f), d, n, o);
  };
  killMethods.xWrite = killWrite;
  killMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return realOf(f)->pMethods->xTruncate(realOf(f), s); };
  killMethods.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); };
  killMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) {
    return realOf(f)->pMethods->xFileSize(realOf(f), s);
  };
  killMethods.xLock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
  killMethods.xUnlock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
  killMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r);
  };
  killMethods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
  };
  killMethods.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
  killMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
  };
  if (real->iVersion >= 2) {
    killMethods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
    };
    killMethods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    };
    killMethods.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
    killMethods.xShmUnmap = [](sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); };
  }
  if (real->iVersion >= 3) {
    killMethods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
      return realOf(f)->pMethods->xFetch(realOf(f), o, n, out);
    };
    killMethods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
      return realOf(f)->pMethods->xUnfetch(realOf(f), o, p);
    };
  }
}

// The underlying file is built in the space behind KillFile, which installKillVfs reserves through
// szOsFile. The underlying xOpen gets realVfs as its first argument, since that is the VFS it
// belongs to.
int killOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<KillFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
  // A null method table tells SQLite that there is no file to close. Passing the null on keeps it
  // from calling xClose through a file that was not opened.
  if (file->real->pMethods == nullptr) {
    f->pMethods = nullptr;
    return rc;
  }
  // The underlying methods become known with the first opened file, so the table is filled here. A
  // null xWrite marks it as not yet filled.
  if (killMethods.xWrite == nullptr) initKillMethods(file->real->pMethods);
  f->pMethods = &killMethods;
  return rc;
}

// SQLite keeps the registered pointer, so this object must live as long as the process.
sqlite3_vfs killVfs;

// Makes the killing layer the default for this process (the child's).
void installKillVfs() {
  // Must come before the registration below. Afterwards the default would be this layer itself,
  // and each open would call back into killOpen.
  realVfs = sqlite3_vfs_find(nullptr);
  // Starts as a copy, so deleting, checking and locating files, random numbers and time still go
  // to the underlying functions.
  killVfs = *realVfs;
  killVfs.zName = "freecell-kill";
  killVfs.pNext = nullptr;
  // SQLite allocates this many bytes per file: the wrapper first, then the underlying file object
  // that killOpen places after it.
  killVfs.szOsFile = static_cast<int>(sizeof(KillFile)) + realVfs->szOsFile;
  killVfs.xOpen = killOpen;
  // The 1 makes this the default VFS, so a database opened without naming one goes through the
  // layer.
  sqlite3_vfs_register(&killVfs, 1);
}

SaveSnapshot position(bool later) {
  SaveSnapshot snap;
  snap.gameState = 3;
  snap.gameSteps = later ? 1 : 0;
  snap.gameScore = later ? 10 : 0;
  snap.downStr = {later ? "1,4" : "", "", "", ""};
  snap.moveStr = {"9,1,2|1,4,2", "2,2,2", "3,3,2", "4,4,2", "5,1,2", "6,2,2", "7,3,2", "8,4,2"};
  if (later) snap.moveStr[0] = "9,1,2";
  // Long texts, so the batch spans several pages and the kill points are many.
  for (auto& text : snap.moveStr) text += "|" + std::string(1500, later ? '8' : '7');
  snap.helpStr = {"", "", "", ""};
  snap.operationStr = later ? "4,1,2,0,0,0,1,0,0,10" : "";
  snap.redoStr = later ? "" : "7,8,1,0,0,0,0,0,1,0,0";
  snap.solverPlayed = later;
  return snap;
}

std::vector<std::string> savedValues(engine::SettingsStore& store) {
  std::vector<std::string> v;
  for (const char* key : {"save_game_state", "save_step", "save_time", "save_score", "game_combo"}) {
    v.push_back(std::to_string(store.getIntegerForKey(key, -1)));
  }
  for (const char* prefix : {"save_down", "save_move", "save_help"}) {
    const int count = std::string(prefix) == "save_move" ? 8 : 4;
    for (int n = 0; n < count; ++n) v.push_back(store.getStringForKey(prefix + std::to_string(n), "<missing>"));
  }
  v.push_back(store.getStringForKey("card_list", "<missing>"));
  v.push_back(store.getStringForKey("oprate_step", "<missing>"));
  v.push_back(store.getStringForKey("redo_step", "<missing>"));
  v.push_back(store.getStringForKey("solver_played", "<missing>"));
  return v;
}

std::vector<std::string> valuesOf(const SaveSnapshot& snap) {
  auto store = engine::SettingsStore::openInMemory();
  GameScene::writeSnapshot(*store, snap);
  return savedValues(*store);
}

// Writes `later` over the saved `earlier` in a child killed before its n-th
// file write (never killed with n < 0). Returns whether the child died by the
// kill, and how many writes it made.
struct ChildResult {
  bool killed;
  // Stays -1 for a killed child, which sends its count after the work is done and so does not get
  // that far.
  long writes;
};

// The parent's half: the count of writes the child sent through the pipe,
// and whether it died by the kill.
ChildResult awaitChild(pid_t child, int pipeFd[2]) {
  // The parent must drop its copy of the write end. Otherwise the read below would not see the end
  // of the pipe when the child dies, and would wait forever.
  close(pipeFd[1]);
  long writes = -1;
  if (read(pipeFd[0], &writes, sizeof writes) != sizeof writes) writes = -1;
  close(pipeFd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // An exit code or a different signal does not count as the kill, so a child that fails in some
  // other way is not mistaken for a killed one.
  return {WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, writes};
}

template <typename Write>
ChildResult writeInChild(const std::string& path, long killAt, Write write) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return {false, -1};
  // The child does its work and leaves through _exit, so it does not run the parent's remaining
  // tests or its exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFd[0]);
    installKillVfs();
    auto store = engine::SettingsStore::open(path);
    // The count is reset after the store is open, so the writes made by opening are neither
    // counted nor killed. Arming the limit comes second, so an old count cannot trip it.
    writesSeen = 0;
    writesBeforeKill = killAt;
    write(*store);
    const long seen = writesSeen.load();
    // The leading :: is needed because the parameter `write` hides the system call of that name.
    if (::write(pipeFd[1], &seen, sizeof seen) != sizeof seen) _exit(3);
    _exit(0);
  }
  return awaitChild(child, pipeFd);
}

class GameSceneCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = tabletest::makeDir();
    earlier_ = position(false);
    later_ = position(true);
  }
  void TearDown() override {
    // The error_code form reports a failed removal without throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Gives each run its own database holding the earlier position, so nothing a killed child leaves
  // behind reaches the next run.
  std::string freshStore(int run) {
    const std::string file = path_ + "/settings-" + std::to_string(run) + ".sqlite";
    auto store = engine::SettingsStore::open(file);
    GameScene::writeSnapshot(*store, earlier_);
    return file;
  }

  std::string path_;
  SaveSnapshot earlier_, later_;
};

TEST_F(GameSceneCrashTest, KilledSaveLeavesTheOldOrTheNewPositionNeverAMix) {
  const auto oldValues = valuesOf(earlier_);
  const auto newValues = valuesOf(later_);
  ASSERT_NE(oldValues, newValues);

  // With a limit of -1 the save runs to its end, and the child reports how many writes it took.
  // That number sets the range of the sweep below.
  const ChildResult dry =
      writeInChild(freshStore(0), -1, [&](engine::SettingsStore& s) { GameScene::writeSnapshot(s, later_); });
  ASSERT_FALSE(dry.killed);
  ASSERT_GT(dry.writes, 1) << "the save should take several file writes";

  int sawOld = 0;
  // Writes are numbered from 0, so n equal to dry.writes is past the last one. That final run is
  // expected to finish its save and show the new position.
  for (long n = 0; n <= dry.writes; ++n) {
    // Number 0 belongs to the dry run, so the sweep's files start at 1.
    const std::string file = freshStore(static_cast<int>(n) + 1);
    writeInChild(file, n, [&](engine::SettingsStore& s) { GameScene::writeSnapshot(s, later_); });
    // Opening and reading the file lets SQLite recover from whatever journal the dead child left,
    // just as a restarted game would.
    auto store = engine::SettingsStore::open(file);
    const auto found = savedValues(*store);
    EXPECT_TRUE(found == oldValues || found == newValues) << "killed before write " << n << " of " << dry.writes;
    sawOld += found == oldValues;
  }
  EXPECT_GT(sawOld, 0) << "no kill landed before the save was safe";
}

TEST_F(GameSceneCrashTest, KeyByKeyWritesWouldBeCaughtMixed) {
  // The same kills against a writer that sets one key at a time: the check
  // above must be able to see a mix, or it proves nothing.
  auto keyByKey = [&](engine::SettingsStore& s) {
    engine::SettingsBatch batch;
    GameScene::saveDate(batch, later_);
    GameScene::saveDown(batch, later_);
    GameScene::saveMove(batch, later_);
    GameScene::saveHelp(batch, later_);
    GameScene::saveCardList(batch, later_);
    GameScene::saveOperation(batch, later_);
    GameScene::saveRedo(batch, later_);
    GameScene::saveSolverPlayed(batch, later_);
    for (const auto& op : batch.operations()) {
      if (op.kind == engine::SettingsBatch::Kind::SetInteger) {
        s.setIntegerForKey(op.key, static_cast<int>(op.integer));
      } else if (op.kind == engine::SettingsBatch::Kind::SetBool) {
        s.setBoolForKey(op.key, op.integer != 0);
      } else {
        s.setStringForKey(op.key, op.text);
      }
    }
  };
  const auto oldValues = valuesOf(earlier_);
  const auto newValues = valuesOf(later_);
  const ChildResult dry = writeInChild(freshStore(0), -1, keyByKey);
  ASSERT_FALSE(dry.killed);
  int mixed = 0;
  for (long n = 1; n < dry.writes; n += 3) {
    const std::string file = freshStore(static_cast<int>(n) + 1);
    writeInChild(file, n, keyByKey);
    auto store = engine::SettingsStore::open(file);
    const auto found = savedValues(*store);
    mixed += found != oldValues && found != newValues;
  }
  EXPECT_GT(mixed, 0);
}

// --- a crash in the middle of a win or of a first move -----------------------
//
// The real table on the headless engine plays the win (or a game's first
// move) in a child process that the killing file layer stops before its n-th
// write, for every n the event makes. The parent reads the file; a second
// child starts on it, plays the event again if the table still allows it,
// and ends normally. After each kill the statistics must agree with the
// table, and after the restart the event is counted exactly once.

// One card short of a win: the King of spades on column 1, the rest home.
savedtable::Position oneCardToWin() {
  savedtable::Position p;
  for (int d = 1; d <= 4; ++d) {
    const int suit = 5 - d;
    // Down cell d takes suit 5 - d, so cell 4 takes suit 1 and stops at 12. That makes 3 * 13 + 12
    // = 51 cards home, with 13,1 left for the column.
    for (int face = 1; face <= (suit == 1 ? 12 : 13); ++face) {
      std::string& cell = p.down[static_cast<size_t>(d - 1)];
      cell += (cell.empty() ? "" : "|") + std::to_string(face) + "," + std::to_string(suit);
    }
  }
  p.move[0] = "13,1,2";
  p.steps = 80;
  p.score = 600;
  p.time = 300;
  p.operations = "3,2,1,1,1,0,0,0,0,0";
  return p;
}

// A game not yet begun, the deal as it was laid: its first move parks the
// top card of column 2 (and with collection off, nothing follows it).
savedtable::Position firstMoveAhead() { return savedtable::dealtFrom(GameScene::newDeck()); }

struct Record {
  int state, steps, games, wins, foreverWins, streak, bestStep, props;
  static Record of(const engine::SettingsStore& s) {
    return {s.getIntegerForKey("save_game_state", -1),  s.getIntegerForKey("save_step", -1),
            s.getIntegerForKey("game_times", 0),        s.getIntegerForKey("win_times", 0),
            s.getIntegerForKey("forever_win_times", 0), s.getIntegerForKey("win_streak", 0),
            s.getIntegerForKey("best_step", 0),         s.getIntegerForKey("prop_num", 5)};
  }
  std::string text() const {
    return "state " + std::to_string(state) + " steps " + std::to_string(steps) + " games " + std::to_string(games) +
           " wins " + std::to_string(wins) + "/" + std::to_string(foreverWins) + " streak " + std::to_string(streak) +
           " best step " + std::to_string(bestStep) + " props " + std::to_string(props);
  }
};

class GameSceneStatsCrashTest : public scoretest::ScoreTableTest {
 protected:
  // The engine boots only in the children.
  void SetUp() override {}
  void TearDown() override {}

  // Boots the table on `dataDir` in a child and runs `play` on it, killed
  // before its n-th file write from then on (never with n < 0).
  template <typename Play>
  ChildResult playInChild(const std::string& dataDir, long killAt, Play play) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {false, -1};
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFd[0]);
      installKillVfs();
      // Called by name because this fixture's own SetUp is empty. The killing layer is already the
      // default by now, so the stores opened from here on go through it.
      tabletest::TableTest::SetUp();
      // From the harness's own writable folder to the run's.
      engine::TaskPool::getInstance().drain();
      // The order matters: pending writes are drained while the harness's store still exists, then
      // the store is dropped, and the new path is set before UserData is rebuilt. The next use of
      // the store then opens the settings file that freshDir prepared.
      engine::SettingsStore::destroyInstance();
      engine::FileUtils::getInstance().setWritablePath(dataDir + "/");
      UserData::destroyInstance();
      UserData::getInstance()->init();
      GameScene* table = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
      // Leaves without sending a count, so awaitChild reports -1 writes and the dry run's check on
      // the count fails.
      if (table == nullptr) _exit(4);
      scene()->addChild(table);
      // Lets the table start up and finish its own writes before the count is reset, so that n
      // refers to the writes of the event alone.
      app().advance(0.1f);
      drainWrites();
      writesSeen = 0;
      writesBeforeKill = killAt;
      play(table);
      // The event's save is still in the pool at this point. Without the drain the count could be
      // too low and the child could exit before the save is on disk.
      drainWrites();
      const long seen = writesSeen.load();
      if (::write(pipeFd[1], &seen, sizeof seen) != sizeof seen) _exit(3);
      _exit(0);
    }
    return awaitChild(child, pipeFd);
  }

  std::string freshDir(const std::string& name, const savedtable::Position& p, bool collect) {
    const std::string dir = dir_.string() + "/" + name;
    std::filesystem::create_directories(dir);
    auto store = engine::SettingsStore::open(dir + "/settings.sqlite");
    savedtable::writePosition(*store, p);
    store->setBoolForKey("auto_compelete_switch", collect);
    // A starting value of 4 makes a newly counted game show as 5 and a game counted twice as 6.
    store->setIntegerForKey("game_times", 4);
    return dir;
  }

  static Record recordIn(const std::string& dir) {
    auto store = engine::SettingsStore::open(dir + "/settings.sqlite");
    return Record::of(*store);
  }

  // FREECELL_STATS_KILL_ROUNDS sweeps of every write the event makes
  // (default 2; the event is one commit, a handful of file writes).
  static int rounds() {
    // An unset, zero, negative or non-numeric value falls back to 2, since atoi gives 0 for text
    // such as "abc".
    const char* env = std::getenv("FREECELL_STATS_KILL_ROUNDS");
    return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 2;
  }

  // The tap that makes the event: the top card of `column`, if the table is
  // still in play.
  void tapTop(GameScene* table, int column) {
    if (table->gameState != GameScene::STATE_PLAYING || table->moveCells[static_cast<size_t>(column - 1)].empty())
      return;
    app().tap(harness::TestApp::centreOf(table->moveCells[static_cast<size_t>(column - 1)].back()->cardImage));
    app().advance(0.5f);
  }
};

TEST_F(GameSceneStatsCrashTest, KilledWinIsCountedOnceAndAgreesWithTheTable) {
  auto win = [this](GameScene* t) { tapTop(t, 1); };
  const ChildResult dry = playInChild(freshDir("dry", oneCardToWin(), false), -1, win);
  ASSERT_FALSE(dry.killed);
  ASSERT_GT(dry.writes, 0);
  const Record won = recordIn(dir_.string() + "/dry");
  ASSERT_EQ(won.state, 5) << won.text();
  ASSERT_EQ(won.wins, 1) << won.text();

  int kills = 0;
  int before = 0;
  for (int round = 0; round < rounds(); ++round) {
    // Stops before dry.writes, unlike the sweep over plain saves, because every run here is meant
    // to be killed.
    for (long n = 0; n < dry.writes; ++n) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", killed before write " << n << " of " << dry.writes);
      const std::string dir = freshDir("win-" + std::to_string(round) + "-" + std::to_string(n), oneCardToWin(), false);
      kills += playInChild(dir, n, win).killed;
      const Record killed = recordIn(dir);
      // State 3 means the win did not reach the file, so its statistics must be untouched too. Any
      // other outcome must be the complete win: state 5, one win in each counter, a streak of 1
      // and props up from 5 to 6.
      if (killed.state == 3) {
        ++before;
        EXPECT_EQ(killed.wins, 0) << killed.text();
        EXPECT_EQ(killed.foreverWins, 0) << killed.text();
        EXPECT_EQ(killed.streak, 0) << killed.text();
        EXPECT_EQ(killed.props, 5) << killed.text();
      } else {
        EXPECT_EQ(killed.state, 5) << killed.text();
        EXPECT_EQ(killed.wins, 1) << killed.text();
        EXPECT_EQ(killed.foreverWins, 1) << killed.text();
        EXPECT_EQ(killed.streak, 1) << killed.text();
        EXPECT_EQ(killed.bestStep, won.bestStep) << killed.text();
        EXPECT_EQ(killed.props, 6) << killed.text();
      }
      // Started again, the player taps the last card again if it is there.
      ASSERT_FALSE(playInChild(dir, -1, win).killed);
      const Record after = recordIn(dir);
      EXPECT_EQ(after.state, 5) << after.text();
      EXPECT_EQ(after.wins, 1) << after.text();
      EXPECT_EQ(after.foreverWins, 1) << after.text();
      EXPECT_EQ(after.streak, 1) << after.text();
      EXPECT_EQ(after.games, 4) << "a restored game under way is not counted again; " << after.text();
      // Stops at the first kill point that fails, because the remaining ones would repeat much the
      // same report.
      if (HasFailure()) return;
    }
  }
  // With 2 rounds and a dry run of 6 writes, for example, 12 kills are expected. Fewer would mean
  // that some runs made fewer writes than the dry run and tested nothing.
  EXPECT_EQ(kills, rounds() * static_cast<int>(dry.writes)) << "every run should have been killed";
  EXPECT_GT(before, 0) << "no kill landed before the win was safe";
}

TEST_F(GameSceneStatsCrashTest, KilledFirstMoveCountsTheGameOnce) {
  auto move = [this](GameScene* t) { tapTop(t, 2); };
  const ChildResult dry = playInChild(freshDir("dry", firstMoveAhead(), false), -1, move);
  ASSERT_FALSE(dry.killed);
  ASSERT_GT(dry.writes, 0);
  const Record moved = recordIn(dir_.string() + "/dry");
  ASSERT_EQ(moved.steps, 1) << moved.text();
  // The stored count was 4, so the first move is what raises it to 5.
  ASSERT_EQ(moved.games, 5) << moved.text();

  int before = 0;
  for (int round = 0; round < rounds(); ++round) {
    for (long n = 0; n < dry.writes; ++n) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", killed before write " << n << " of " << dry.writes);
      const std::string dir =
          freshDir("move-" + std::to_string(round) + "-" + std::to_string(n), firstMoveAhead(), false);
      EXPECT_TRUE(playInChild(dir, n, move).killed);
      const Record killed = recordIn(dir);
      EXPECT_EQ(killed.state, 3) << killed.text();
      // Steps and game count must change together: either 0 steps with 4 games, or 1 step with 5
      // games. A step without its game, or the reverse, would mean the two were written apart.
      if (killed.steps == 0) {
        ++before;
        EXPECT_EQ(killed.games, 4) << killed.text();
      } else {
        EXPECT_EQ(killed.steps, 1) << killed.text();
        EXPECT_EQ(killed.games, 5) << killed.text();
      }
      // Started again, the player makes the first move again if it was lost.
      ASSERT_FALSE(playInChild(dir, -1, [this](GameScene* t) {
                     // Zero steps means the killed child's move was lost, so it is made again.
                     // With the move already stored the child merely restores the table, which
                     // must not raise the game count.
                     if (t->gameSteps == 0) tapTop(t, 2);
                   }).killed);
      const Record after = recordIn(dir);
      EXPECT_EQ(after.steps, 1) << after.text();
      EXPECT_EQ(after.games, 5) << "the game was counted twice; " << after.text();
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(before, 0) << "no kill landed before the move was safe";
}

TEST_F(GameSceneStatsCrashTest, KilledSolverMoveNeverMakesItsGameThePlayersWin) {
  // Solve-from-here sends the King of diamonds home; after a kill at any
  // write the player starts again and finishes by hand.
  auto solverMove = [this](GameScene* t) {
    if (t->solve.playSolverMove(savedtable::kingOfDiamondsHome())) app().advance(0.5f);
  };
  auto byHand = [this](GameScene* t) {
    tapTop(t, 1);
    tapTop(t, 2);
  };
  const ChildResult dry = playInChild(freshDir("dry", savedtable::twoKingsToWin(), false), -1, solverMove);
  ASSERT_FALSE(dry.killed);
  ASSERT_GT(dry.writes, 0);

  int before = 0;
  int after = 0;
  for (int round = 0; round < rounds(); ++round) {
    for (long n = 0; n <= dry.writes; ++n) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", killed before write " << n << " of " << dry.writes);
      const std::string dir =
          freshDir("solver-" + std::to_string(round) + "-" + std::to_string(n), savedtable::twoKingsToWin(), false);
      playInChild(dir, n, solverMove);
      bool home = false;
      bool flagged = false;
      {
        auto store = engine::SettingsStore::open(dir + "/settings.sqlite");
        home = savedtable::cardsOf(store->getStringForKey("save_down0", "")).size() == 13;
        flagged = store->getBoolForKey("solver_played", false);
      }
      EXPECT_EQ(flagged, home) << "the solver's move and its mark are saved together";
      (home ? after : before) += 1;
      ASSERT_FALSE(playInChild(dir, -1, byHand).killed);
      const Record done = recordIn(dir);
      EXPECT_EQ(done.state, 5) << done.text();
      // Only a game the player finished alone is the player's win.
      const int won = home ? 0 : 1;
      EXPECT_EQ(done.wins, won) << done.text();
      EXPECT_EQ(done.foreverWins, won) << done.text();
      EXPECT_EQ(done.streak, won) << done.text();
      EXPECT_EQ(done.props, 5 + won) << done.text();
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(before, 0) << "no kill landed before the solver's move was saved";
  EXPECT_GT(after, 0) << "no run saved the solver's move";
}

// --- a store the file will not take changes for -------------------------------
//
// Another program holding the store's write lock, or a full disk: the game
// plays on, the mark says its changes are not saved, and once the file takes
// them again they all land and the mark goes.

// No write may reach any file, as on a full disk; raising the soft limit
// again is the room coming back.
void fillTheDisk() {
  signal(SIGXFSZ, SIG_IGN);
  rlimit none{0, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &none);
}

void makeRoom() {
  rlimit room{RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &room);
}

class GameSceneUnsavedTest : public GameSceneStatsCrashTest {
 protected:
  void SetUp() override { tabletest::TableTest::SetUp(); }
  void TearDown() override { tabletest::TableTest::TearDown(); }

  // The table on a data folder of its own holding `p`, started as a launch
  // starts it; `beforeOpen` runs on the file's path before the store opens.
  GameScene* startOn(const savedtable::Position& p, const std::function<void(const std::string&)>& beforeOpen) {
    drainWrites();
    engine::SettingsStore::destroyInstance();
    dataDir_ = freshDir("data", p, false);
    path_ = dataDir_ + "/settings.sqlite";
    engine::FileUtils::getInstance().setWritablePath(dataDir_ + "/");
    if (beforeOpen) beforeOpen(path_);
    UserData::destroyInstance();
    UserData::getInstance()->init();
    GameScene* table = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    if (table != nullptr) scene()->addChild(table);
    settle();
    return table;
  }
  // The writer's work done and its news on the table.
  void settle() {
    app().advance(0.1f);
    drainWrites();
    app().frames(2);
  }
  // One retry's worth of time, and its answer.
  void waitForRetry() {
    app().advance(SaveMark::SAVE_RETRY_INTERVAL);
    settle();
  }
  static bool markShown(const GameScene* t) { return t->saveMark.mark != nullptr && t->saveMark.mark->isVisible(); }

  std::string dataDir_;
  std::string path_;
};

TEST_F(GameSceneUnsavedTest, ALockHeldAcrossTheStartShowsTheMarkAndTheGameLandsOnceItGoes) {
  std::optional<storagetest::WriteLock> lock;
  GameScene* t = startOn(firstMoveAhead(), [&](const std::string& path) { lock.emplace(path); });
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(lock->held());
  EXPECT_EQ(t->gameState, GameScene::STATE_PLAYING) << "the saved game is read past the lock";
  EXPECT_TRUE(markShown(t));
  EXPECT_TRUE(t->isScheduled(SaveMark::kSaveRetryKey));

  tapTop(t, 2);  // the first move: the step and the count of games
  settle();
  waitForRetry();
  EXPECT_EQ(t->gameSteps, 1u);
  EXPECT_TRUE(markShown(t));
  EXPECT_EQ(storagetest::integerInFile(path_, "save_step"), 0);
  EXPECT_EQ(storagetest::integerInFile(path_, "game_times"), 4);

  lock->release();
  waitForRetry();
  EXPECT_FALSE(markShown(t));
  EXPECT_FALSE(t->isScheduled(SaveMark::kSaveRetryKey)) << "no timer once everything is written";
  const Record r = recordIn(dataDir_);
  EXPECT_EQ(r.steps, 1) << r.text();
  EXPECT_EQ(r.games, 5) << r.text();
}

TEST_F(GameSceneUnsavedTest, AWinUnderALockTakenMidSessionLandsWholeOnceTheLockGoes) {
  GameScene* t = startOn(oneCardToWin(), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(markShown(t));
  EXPECT_FALSE(t->isScheduled(SaveMark::kSaveRetryKey));

  storagetest::WriteLock lock(path_);
  ASSERT_TRUE(lock.held());
  tapTop(t, 1);  // the win: its statistics and its finished save together
  settle();
  ASSERT_EQ(t->gameState, GameScene::STATE_FINISHED);
  EXPECT_TRUE(markShown(t));
  EXPECT_EQ(storagetest::integerInFile(path_, "save_game_state"), 3);
  EXPECT_EQ(storagetest::integerInFile(path_, "win_times"), -1);

  lock.release();
  waitForRetry();
  EXPECT_FALSE(markShown(t));
  const Record r = recordIn(dataDir_);
  EXPECT_EQ(r.state, 5) << r.text();
  EXPECT_EQ(r.wins, 1) << r.text();
  EXPECT_EQ(r.foreverWins, 1) << r.text();
  EXPECT_EQ(r.streak, 1) << r.text();
  EXPECT_EQ(r.props, 6) << r.text();
}

// A win made on a full disk waits; once there is room, the late write is
// killed before each of its file writes in turn. Whatever the kill leaves,
// the statistics agree with the table, and a restart counts the win once.
TEST_F(GameSceneStatsCrashTest, AWinThatWaitedForRoomOnTheDiskLandsWholeWhereverItsLateWriteIsKilled) {
  auto winOnAFullDisk = [this](long killAt) {
    return [this, killAt](GameScene* t) {
      writesBeforeKill = -1;
      fillTheDisk();
      tapTop(t, 1);
      drainWrites();
      const bool waited =
          t->gameState == GameScene::STATE_FINISHED && engine::SettingsStore::getInstance().hasUnsavedChanges();
      makeRoom();
      if (!waited) _exit(6);
      writesSeen = 0;
      writesBeforeKill = killAt;
      if (!engine::SettingsStore::getInstance().retryPending()) _exit(7);
    };
  };
  const ChildResult dry = playInChild(freshDir("dry", oneCardToWin(), false), -1, winOnAFullDisk(-1));
  ASSERT_FALSE(dry.killed);
  ASSERT_GT(dry.writes, 0) << "6: the win did not wait, 7: it did not land once there was room";
  const Record won = recordIn(dir_.string() + "/dry");
  ASSERT_EQ(won.state, 5) << won.text();
  ASSERT_EQ(won.wins, 1) << won.text();

  int before = 0;
  for (long n = 0; n < dry.writes; ++n) {
    SCOPED_TRACE(testing::Message() << "killed before write " << n << " of " << dry.writes);
    const std::string dir = freshDir("late-" + std::to_string(n), oneCardToWin(), false);
    EXPECT_TRUE(playInChild(dir, -1, winOnAFullDisk(n)).killed);
    const Record killed = recordIn(dir);
    if (killed.state == 3) {
      ++before;
      EXPECT_EQ(killed.wins, 0) << killed.text();
      EXPECT_EQ(killed.streak, 0) << killed.text();
      EXPECT_EQ(killed.props, 5) << killed.text();
    } else {
      EXPECT_EQ(killed.state, 5) << killed.text();
      EXPECT_EQ(killed.wins, 1) << killed.text();
      EXPECT_EQ(killed.foreverWins, 1) << killed.text();
      EXPECT_EQ(killed.streak, 1) << killed.text();
      EXPECT_EQ(killed.props, 6) << killed.text();
    }
    ASSERT_FALSE(playInChild(dir, -1, [this](GameScene* t) { tapTop(t, 1); }).killed);
    const Record after = recordIn(dir);
    EXPECT_EQ(after.state, 5) << after.text();
    EXPECT_EQ(after.wins, 1) << after.text();
    EXPECT_EQ(after.foreverWins, 1) << after.text();
    if (HasFailure()) return;
  }
  EXPECT_GT(before, 0) << "no kill landed before the win was safe";
}

}  // namespace
