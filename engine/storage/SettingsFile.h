#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/SettingsBatch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// One stored setting: its type (the codes of docs/settings-store.md)
// and its value.
struct StoredValue {
  enum class Type : int { Bool = 1, Integer = 2, Float = 3, String = 4 };
  Type type = Type::Integer;
  int64_t integer = 0;  // Bool (0/1), Integer
  double real = 0.0;    // Float
  std::string text;     // String

  // The value a set operation stores (not a removal).
  static StoredValue of(const SettingsBatch::Operation& op);
};
using StoredValues = std::unordered_map<std::string, StoredValue>;

// Where a settings store's changes go. Attached: the file is open. Detached:
// it could not be opened, but the session started from what it holds (or
// from nothing, when there was no file), so the changes that wait can be
// written once it opens. Lost: they never can (no file to write, or one whose
// values could not be read). Memory: a store never meant to keep anything.
enum class SettingsLink { Memory, Attached, Detached, Lost };

// The SQLite file under a SettingsStore, and its health: opening it, judging
// it (its header, SQLite's quick check, the schema), reading its values,
// moving a damaged one aside, keeping what could be read of one that cannot
// be written, and writing batches of changes as transactions. One connection,
// used by one thread at a time (the store's write lock).
class SettingsFile {
 public:
  using Operations = std::vector<SettingsBatch::Operation>;

  // How an attempt to open the file ended. Damaged files are moved aside;
  // unavailable ones (locked, read-only, I/O trouble) are left alone, since
  // nothing says their contents are bad.
  enum class Outcome { Ok, Damaged, Unavailable };

  // What writing one batch came to.
  struct Attempt {
    int code = 0;         // SQLite's answer; 0 when the batch landed
    size_t failedAt = 0;  // 0: BEGIN or COMMIT, else the 1-based change
    std::string fault;
    bool ok() const { return code == 0; }
  };

  // Long enough to ride out a tool holding the file for a moment; a store
  // that stays locked is treated as unavailable, never as damaged.
  static constexpr int kBusyTimeoutMs = 2000;

  // What opening the file for a store came to: where changes go from now
  // on, the values the session starts from, and whether it starts from no
  // file contents at all.
  struct Opening {
    SettingsLink link = SettingsLink::Lost;
    StoredValues values;
    bool startedFresh = false;
  };

  SettingsFile() = default;
  ~SettingsFile() { close(); }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Tries the file as it is; on damage moves it aside (see moveAside) and
  // starts a fresh one; on anything else keeps what could be read, and the
  // changes wait for the file. Every path ends in at most one log line.
  Opening openForStore(const std::string& path);
  // One attempt on the file as it is, waiting up to busyTimeoutMs for
  // another program's lock. Ok leaves it open, with what it holds in
  // takeValues(); anything else may leave a connection to close().
  Outcome open(const std::string& path, int busyTimeoutMs, std::string& fault);
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // The values the last open read.
  StoredValues takeValues();
  // Whether the last open read the file's values (a file that held some).
  bool valuesRead() const { return valuesRead_; }

  // A batch as one transaction. Once it has landed, the commit observer
  // hears of it (SettingsStore::setCommitObserver), still under the store's
  // write lock, so calls come in commit order.
  Attempt write(const Operations& ops, int busyTimeoutMs);
  static void setCommitObserver(std::function<void()> observer);
  // Another program held the write lock when the file opened, and nothing
  // has been written since: a write should not wait for it.
  bool lockedOut() const { return lockedOut_; }

  // Codes that only the file's own bytes can cause.
  static bool isDamageCode(int sqliteCode);
  // Codes that the batch itself causes: trying it again cannot help.
  static bool isRefusalCode(int sqliteCode);
  // Renames `path` and its journal files to the first free
  // "<path>.corrupt-<stamp>[-N]". Returns the new name, or "" with `fault` set.
  static std::string moveAside(const std::string& path, std::string& fault);

 private:
  static Outcome classify(int sqliteCode);
  Outcome readExisting(const std::string& path, int busyTimeoutMs, bool& fresh, std::string& fault, int& code);
  static Outcome inspect(sqlite3* db, bool& fresh, std::string& fault, int& code);
  int prepareStatements();
  static int loadAll(sqlite3* db, StoredValues& into);
  // Applies one operation: SQLITE_DONE, or SQLite's code with its message
  // in `fault`.
  int apply(const SettingsBatch::Operation& op, std::string& fault);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  bool valuesRead_ = false;  // the last open read the file's values
  int lastCode_ = 0;         // SQLite's answer behind the last failed open
  bool lockedOut_ = false;
  StoredValues opened_;  // what the last open read
};

}  // namespace engine
