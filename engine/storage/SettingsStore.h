#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "engine/storage/SettingsBatch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Typed key-value settings kept in an SQLite file (schema and type codes:
// README.md, "The settings store").
//
// Every set is committed before it returns, so a value survives the process
// being killed right after; commit() applies a SettingsBatch all-or-nothing.
//
// Safe to use from several threads at once (the saved-game writer on the
// TaskPool writes while the main thread reads and writes other keys). Writes
// are serialised on the one connection; reads are served from an in-memory
// copy of the table that is updated after each successful commit, in commit
// order, so a read never waits for a write's disk I/O and never sees a
// change that did not land. Only this object may write the file while it is
// open: changes made by other connections are not seen.
//
// A value read under another type than it was stored converts:
//   bool   <- integer/float: nonzero; string: "true" (any case) or an
//             atoi-style number that is nonzero
//   int    <- bool: 0/1; float: truncated toward zero; string: parsed like
//             atoi (leading blanks, sign, digits; "12ab" is 12, "ab" is 0).
//             Out-of-range values clamp to the int range.
//   float  <- bool: 0/1; integer: the value; string: parsed like atof
//   string <- bool: "true"/"false"; integer: decimal; float: shortest text
//             that reads back to the same float
// The default is used only when the key is absent.
//
// A file that is not a database, fails its quick check or has another
// schema is renamed to "<name>.corrupt-YYYYMMDD-HHMMSS" (with a "-N" counter
// if that name is taken; its -wal, -shm and -journal files follow it), never deleted,
// and the store starts empty; one log line says so. A file that cannot be
// opened (permission, a lock) or written (read-only, a full disk) is never
// renamed: what could be read from it serves the session, changes stay in
// memory (one log line) and isPersistent() is false. So it is when no
// database can be created at all.
class SettingsStore {
 public:
  // Opens "<writable dir>/settings.sqlite" on first use; the writable dir is
  // FileUtils::getInstance().getWritablePath(). Thread-safe.
  static SettingsStore& getInstance();
  // Closes the shared store; the next getInstance() opens it again (in the
  // writable dir of that moment). Work on other threads that uses the store
  // (TaskPool tasks) must have finished first.
  static void destroyInstance();

  // A store on `path` with the same damage handling as getInstance(). Never
  // null: when nothing can be written it is an in-memory store.
  static std::unique_ptr<SettingsStore> open(const std::string& path);
  // A store that never touches the disk.
  static std::unique_ptr<SettingsStore> openInMemory();

  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
  int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
  float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;

  // True once the value is committed (or kept, for an in-memory store);
  // false plus one log line when the write failed, and then the old value
  // stays. The empty key is refused.
  bool setBoolForKey(const std::string& key, bool value);
  bool setIntegerForKey(const std::string& key, int value);
  bool setFloatForKey(const std::string& key, float value);
  bool setStringForKey(const std::string& key, const std::string& value);

  bool hasKey(const std::string& key) const;
  // True when the key is gone afterwards (also when it was never there).
  bool removeKey(const std::string& key);
  size_t keyCount() const;

  // One transaction: true when every operation landed; false plus one log
  // line when any failed, and then none did. An empty batch is true.
  bool commit(const SettingsBatch& batch);

  // The file this store writes, or "" for an in-memory store.
  const std::string& getPath() const { return path_; }
  bool isPersistent() const { return db_ != nullptr; }

  // Called after every write that reached a store's file (a set, a removal
  // or a batch), on the thread that made it, with the store's write lock
  // held so calls come in commit order: a platform whose file lives in
  // memory until copied out (the browser's) copies it then. Keep it quick.
  // Empty: none. Process-wide, for the shared store and any other.
  using CommitObserver = std::function<void()>;
  static void setCommitObserver(CommitObserver observer);

 private:
  enum class ValueType : int { Bool = 1, Integer = 2, Float = 3, String = 4 };

  struct Value {
    ValueType type = ValueType::Integer;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
  };

  // How an attempt to open the file ended. Damaged files are moved aside;
  // unavailable ones (locked, read-only, I/O trouble) are left alone, since
  // nothing says their contents are bad.
  enum class Outcome { Ok, Damaged, Unavailable };

  SettingsStore() = default;

  static Outcome classify(int sqliteCode);
  // Codes that only the file's own bytes can cause.
  static bool isDamageCode(int sqliteCode);
  static Value fromOperation(const SettingsBatch::Operation& op);

  bool openFile(const std::string& path);
  Outcome tryOpen(const std::string& path, std::string& fault);
  Outcome readExisting(const std::string& path, bool& fresh, std::string& fault, int& code);
  Outcome inspect(sqlite3* db, bool& fresh, std::string& fault, int& code);
  int prepareStatements();
  int loadAll(sqlite3* db);
  void closeDatabase();
  bool writeOne(const SettingsBatch::Operation& op);
  // Applies one operation to the database; `fault` gets SQLite's message.
  bool apply(const SettingsBatch::Operation& op, std::string& fault);
  bool execSimple(sqlite3_stmt* stmt, std::string& fault);
  void publish(const SettingsBatch::Operation& op);
  static void notifyCommitted();
  const Value* find(const std::string& key) const;  // cacheMutex_ held
  const char* describe() const;

  std::string path_;
  sqlite3* db_ = nullptr;
  bool valuesRead_ = false;  // the cache holds the file's values
  int lastCode_ = 0;         // SQLite's answer behind the last failed open
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;

  // Writers hold writeMutex_ for the whole database round trip and take
  // cacheMutex_ exclusively only to publish the result; readers need just a
  // shared cacheMutex_.
  std::mutex writeMutex_;
  mutable std::shared_mutex cacheMutex_;
  std::unordered_map<std::string, Value> cache_;
};

}  // namespace engine
