#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "engine/storage/SettingsBatch.h"
#include "engine/storage/SettingsFile.h"
#include "engine/storage/SettingsQueue.h"

namespace engine {

// Typed key-value settings kept in an SQLite file (schema and type codes:
// docs/settings-store.md).
//
// Every set is committed before it returns, so a value survives the process
// being killed right after; commit() applies a SettingsBatch all-or-nothing.
//
// Safe to use from several threads at once (the saved-game writer on the
// TaskPool writes while the main thread reads and writes other keys). Writes
// are serialised on the one connection; reads are served from an in-memory
// copy of the table, so a read never waits for a write's disk I/O. Only this
// object may write the file while it is open: changes made by other
// connections are not seen.
//
// A change the file cannot take now (another program holds SQLite's write
// lock, the disk is full, the directory is read-only) is not lost: it waits
// in memory, the copy reads already see it, and every later commit and every
// retryPending() tries again. Waiting changes reach the file in the order
// they were made, each batch still one transaction, and nothing made later
// overtakes them; hasUnsavedChanges() says whether any wait. When the store
// closes with changes still waiting it tries for a moment more, then logs
// what is lost.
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
// A file that holds bytes but is not a database, fails its quick check or
// has another schema is renamed to "<name>.corrupt-YYYYMMDD-HHMMSS" (with a
// "-N" counter if that name is taken; its -wal, -shm and -journal files
// follow it), never deleted, and the store starts empty; one log line says
// so. A file that cannot be opened (permission, a lock) or written
// (read-only, a full disk) is never renamed: what could be read from it
// serves the session, and the changes wait for the file as above. A file
// whose values could not be read at all is never written by this session
// (what it holds would be overwritten by values the player never had): its
// changes stay in memory and count as unsaved.
//
// The file's health (opening, judging, moving aside) is SettingsFile's; the
// changes that wait for the file are a SettingsQueue; this class keeps the
// typed values, decides where each change goes and answers the reads.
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

  // True once the value is in the file (or kept, for an in-memory store).
  // False when it is not: either the change waits for the file (the reads
  // already see it; one log line when the waiting starts) or it was refused
  // (the empty key, or a value SQLite will not take: the old value stays,
  // one log line).
  bool setBoolForKey(const std::string& key, bool value);
  bool setIntegerForKey(const std::string& key, int value);
  bool setFloatForKey(const std::string& key, float value);
  bool setStringForKey(const std::string& key, const std::string& value);

  bool hasKey(const std::string& key) const;
  // True when the key is gone from the file afterwards (also when it was
  // never there); false as for a set.
  bool removeKey(const std::string& key);
  size_t keyCount() const;

  // One transaction: true when every operation landed; false as for a set,
  // and then none did. An empty batch is true.
  bool commit(const SettingsBatch& batch);

  // Tries once more to write the changes that wait (reopening the file when
  // it could not be opened before). Never waits for another program's lock.
  // True when nothing waits afterwards.
  bool retryPending();
  // Whether changes made in this session have not reached the file: some
  // wait, or the file can never take them. Always false for openInMemory().
  bool hasUnsavedChanges() const { return unsaved_.load(std::memory_order_acquire); }
  // Called, on the thread that made it so, each time hasUnsavedChanges()
  // changes its answer; the store's locks are not held then. The listener
  // reads the answer itself. Null removes it. Not called while the store
  // closes.
  void setUnsavedListener(std::function<void()> listener);

  // The file this store writes, now or once it can; "" when it keeps its
  // values in memory only.
  const std::string& getPath() const { return path_; }
  bool isPersistent() const { return !path_.empty(); }

  // Called after every transaction that reached a store's file (a set, a
  // removal, a batch, or changes that had waited), on the thread that wrote
  // it, with the store's write lock held so calls come in commit order: a
  // platform whose files live in memory until copied out (the browser's)
  // copies them then. Keep it quick. Empty: none. Process-wide, for the
  // shared store and any other.
  using CommitObserver = std::function<void()>;
  static void setCommitObserver(CommitObserver observer);

 private:
  using Operations = SettingsQueue::Operations;

  SettingsStore() = default;

  void openFile(const std::string& path);
  // The one path of every change. Returns whether it reached the file.
  bool submit(Operations ops);
  // Writes what waits, oldest first, until one fails, waiting on a lock no
  // later than `deadline`; writeMutex_ held. A file that could not be opened
  // is tried again (at most every kReattachInterval unless forced).
  void flushPending(std::chrono::steady_clock::time_point deadline, bool forceReattach);
  bool reattach();
  void notePending(const SettingsFile::Attempt& failure, const Operations& ops);
  void closeStore();
  // Recomputes unsaved_; true when its answer changed. writeMutex_ held.
  bool refreshUnsaved();
  void notifyUnsaved();
  void publish(const SettingsBatch::Operation& op);
  const StoredValue* find(const std::string& key) const;  // cacheMutex_ held
  const char* describe() const;

  std::string path_;
  std::string target_;  // the file meant, for the log even when Lost
  SettingsLink link_ = SettingsLink::Memory;
  SettingsFile file_;
  bool startedFresh_ = false;  // the session started with no file contents
  std::chrono::steady_clock::time_point lastReattach_{};

  // Changes the cache holds and the file does not yet. Guarded by
  // writeMutex_.
  SettingsQueue pending_;
  size_t lostChanges_ = 0;  // changes a Lost store could not keep
  bool gaveUpReattach_ = false;
  std::atomic<bool> unsaved_{false};
  std::mutex listenerMutex_;
  std::function<void()> listener_;

  // Writers hold writeMutex_ for the whole database round trip and take
  // cacheMutex_ exclusively only to publish the result; readers need just a
  // shared cacheMutex_.
  std::mutex writeMutex_;
  mutable std::shared_mutex cacheMutex_;
  StoredValues cache_;
};

}  // namespace engine
