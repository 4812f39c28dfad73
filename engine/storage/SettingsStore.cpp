#include "engine/storage/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <stdlib.h>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
constexpr const char* kFileName = "settings.sqlite";
// Long enough to ride out a tool holding the file for a moment; a store
// that stays locked is treated as unavailable, never as damaged.
constexpr int kBusyTimeoutMs = 2000;
// How long a closing store keeps trying to write the changes that wait: long
// enough for a tool to finish a short transaction, short enough that a quit
// never seems to hang.
constexpr int kCloseRetryMs = 1000;
// A commit reopens a file that could not be opened at most this often (an
// open reads the whole file); retryPending() always tries.
constexpr auto kReattachInterval = std::chrono::milliseconds(500);
// Nothing shorter is a database: its first page holds the 100-byte header
// and pages are at least this long.
constexpr uintmax_t kSmallestDatabase = 512;
constexpr char kDatabaseMagic[] = "SQLite format 3";  // with its NUL: 16 bytes

constexpr const char* kCreateSchema =
    "CREATE TABLE settings("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL CHECK(type BETWEEN 1 AND 4), "
    "value"
    ") WITHOUT ROWID";

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

// Runs a statement that returns text rows and collects the first column.
int queryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) rows.push_back(columnText(s.stmt, 0));
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryInt(sqlite3* db, const char* sql, int64_t& out) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  out = sqlite3_column_int64(s.stmt, 0);
  return SQLITE_OK;
}

std::string errorText(sqlite3* db, int rc) {
  const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
  return message != nullptr && *message != '\0' ? message : sqlite3_errstr(rc);
}

int clampToInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int truncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// atoi without its undefined overflow: blanks, an optional sign, digits.
int64_t parseLeadingInteger(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  constexpr int64_t kLimit = int64_t{1} << 40;  // far past int; stops growth
  int64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    if (value < kLimit) value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

// Numbers are read and written in the C locale's notation, whatever locale
// the program runs under (a decimal comma would change every stored float).
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// atof's reading, but independent of the C locale's decimal point.
double parseLeadingReal(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  // Only what atof's syntax allows, so that strtod's extras (hexadecimal)
  // read as they always did: digits with an optional point and exponent,
  // or inf / nan.
  const char* text = s.c_str() + i;
  const char* digits = *text == '-' ? text + 1 : text;
  if (*digits == '0' && (digits[1] == 'x' || digits[1] == 'X')) return 0.0;
  char* end = nullptr;
  const double value = strtod_l(text, &end, cLocale());
  // Overflow gives an infinity of the text's sign, as before.
  return end == text ? 0.0 : value;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The fewest significant digits that read back to the same float, in the
// C locale's notation whatever the program's locale is.
std::string floatToText(double v) {
  const auto f = static_cast<float>(v);
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  const locale_t previous = uselocale(cLocale());
  char buffer[64];
  for (int digits = 1; digits <= std::numeric_limits<float>::max_digits10; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
    if (strtof_l(buffer, nullptr, cLocale()) == f) break;
  }
  uselocale(previous);
  return buffer;
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string timestampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return std::string(buffer, n);
}

bool hasContents(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

// SQLite reads a file too short to hold a page (a 1-byte file, say) as an
// empty database and would write a fresh one over it: such a file, or one
// that does not begin with SQLite's header, holds something else.
bool looksLikeDatabase(const std::string& path, uintmax_t size) {
  if (size < kSmallestDatabase) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return true;  // unreadable: SQLite's own open will say why
  char header[sizeof kDatabaseMagic] = {};
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  return got == sizeof header && std::equal(header, header + sizeof header, kDatabaseMagic);
}

// "file:" URI of `path` opened as immutable (no locks, no -shm). The
// characters a URI gives meaning to are escaped.
std::string immutableUri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Renames `path` and its journal files to the first free
// "<path>.corrupt-<stamp>[-N]". Returns the new name, or "" with `fault` set.
std::string moveAside(const std::string& path, std::string& fault) {
  const std::string base = path + ".corrupt-" + timestampNow();
  std::string target = base;
  for (int n = 1;; ++n) {
    bool taken = pathExists(target);
    for (const char* suffix : kCompanions) taken = taken || pathExists(target + suffix);
    if (!taken) break;
    target = base + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    fault = ec.message();
    return {};
  }
  // The journals carry committed pages of the damaged file; keeping them
  // beside it keeps the pair openable for whoever examines it.
  for (const char* suffix : kCompanions) {
    if (pathExists(path + suffix)) fs::rename(path + suffix, target + suffix, ec);
  }
  return target;
}

std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}

std::unique_ptr<SettingsStore>& instanceSlot() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}

}  // namespace

SettingsStore::Outcome SettingsStore::classify(int sqliteCode) {
  switch (sqliteCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return Outcome::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
    case SQLITE_CANTOPEN:  // permission, a missing directory: not the bytes
      return Outcome::Unavailable;
    default:
      return Outcome::Damaged;
  }
}

bool SettingsStore::isDamageCode(int sqliteCode) {
  const int primary = sqliteCode & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A value too big, a constraint the schema or a trigger holds against it: the
// same batch would fail the same way on every try. Everything else (a lock, a
// full disk, a read-only file, I/O trouble, even a file damaged under us) is
// the file's state, and the change waits for it to mend.
bool SettingsStore::isRefusalCode(int sqliteCode) {
  switch (sqliteCode & 0xff) {
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
      return true;
    default:
      return false;
  }
}

SettingsStore& SettingsStore::getInstance() {
  std::lock_guard lock(instanceMutex());
  auto& slot = instanceSlot();
  if (!slot) {
    const std::string dir = FileUtils::getInstance().getWritablePath();
    if (dir.empty()) {
      logError("SettingsStore: no writable directory for %s; keeping settings in memory for this session",
               kFileName);
      slot = openInMemory();
      slot->link_ = Link::Lost;
      slot->target_ = kFileName;
    } else {
      slot = open(dir + kFileName);
    }
  }
  return *slot;
}

namespace {

std::mutex& observerMutex() {
  static std::mutex m;
  return m;
}

SettingsStore::CommitObserver& observerSlot() {
  static SettingsStore::CommitObserver observer;
  return observer;
}

}  // namespace

void SettingsStore::setCommitObserver(CommitObserver observer) {
  std::lock_guard lock(observerMutex());
  observerSlot() = std::move(observer);
}

void SettingsStore::notifyCommitted() {
  std::lock_guard lock(observerMutex());
  if (observerSlot()) observerSlot()();
}

void SettingsStore::destroyInstance() {
  std::unique_ptr<SettingsStore> doomed;
  {
    std::lock_guard lock(instanceMutex());
    doomed = std::move(instanceSlot());
  }
}

std::unique_ptr<SettingsStore> SettingsStore::openInMemory() {
  return std::unique_ptr<SettingsStore>(new SettingsStore());
}

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path) {
  std::unique_ptr<SettingsStore> store(new SettingsStore());
  store->openFile(path);
  return store;
}

SettingsStore::~SettingsStore() { closeStore(); }

// Tries the file as it is; on damage moves it aside and starts a fresh one;
// on anything else keeps what could be read, and the changes wait for the
// file. Every path ends in at most one log line.
bool SettingsStore::openFile(const std::string& path) {
  target_ = path;
  openBusyMs_ = kBusyTimeoutMs;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular && !ec) {
    link_ = Link::Lost;
    logError("SettingsStore: %s is not a regular file; keeping settings in memory for this session", path.c_str());
    return false;
  }
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  const bool hadContents = hasContents(path);

  std::string fault;
  Outcome outcome = tryOpen(path, fault);
  // Programs opening one file at the same moment can meet in SQLite's own
  // deadlock guard (two readers both asking to change the journal mode),
  // which answers "busy" at once rather than waiting: try again shortly.
  // A file someone keeps locked is given up on after the busy timeout, as
  // a single attempt would.
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int attempt = 1; outcome == Outcome::Unavailable && std::chrono::steady_clock::now() < giveUpAt; ++attempt) {
    const int primary = lastCode_ & 0xff;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) break;
    closeDatabase();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10 * attempt, 100)));
    outcome = tryOpen(path, fault);
  }
  if (outcome == Outcome::Ok) {
    path_ = path;
    link_ = Link::Attached;
    startedFresh_ = !valuesRead_;
    std::unique_lock lock(cacheMutex_);
    cache_ = std::move(opened_);
    opened_.clear();
    return true;
  }

  if (outcome == Outcome::Unavailable) {
    // What was read stays: the session plays with the player's values, and
    // the file is left exactly as it was until it can take the changes.
    closeDatabase();
    if (valuesRead_ || !hadContents) {
      path_ = path;
      link_ = Link::Detached;
      startedFresh_ = !valuesRead_;
      {
        std::unique_lock lock(cacheMutex_);
        cache_ = std::move(opened_);
      }
      opened_.clear();
      if (valuesRead_) {
        logError("SettingsStore: cannot write %s (%s); using the %zu values read from it, and changes wait in "
                 "memory until it can be written",
                 path.c_str(), fault.c_str(), keyCount());
      } else {
        logError("SettingsStore: cannot create %s (%s); changes wait in memory until it can be written",
                 path.c_str(), fault.c_str());
      }
    } else {
      // Whatever the file holds, the session cannot know it: writing its
      // changes there would put values the player never had over real ones.
      link_ = Link::Lost;
      opened_.clear();
      logError("SettingsStore: cannot use %s (%s); keeping settings in memory for this session", path.c_str(),
               fault.c_str());
    }
    return false;
  }

  closeDatabase();
  opened_.clear();
  std::string moveFault;
  const std::string aside = moveAside(path, moveFault);
  if (aside.empty()) {
    link_ = Link::Lost;
    logError("SettingsStore: %s is damaged (%s) and could not be moved aside (%s); keeping settings in memory "
             "for this session",
             path.c_str(), fault.c_str(), moveFault.c_str());
    return false;
  }
  std::string freshFault;
  if (tryOpen(path, freshFault) != Outcome::Ok) {
    // The damaged bytes are safe aside; the new file can be made later.
    closeDatabase();
    opened_.clear();
    path_ = path;
    link_ = Link::Detached;
    startedFresh_ = true;
    logError("SettingsStore: %s is damaged (%s); moved it aside to %s, but a new one cannot be created (%s); "
             "changes wait in memory until it can be",
             path.c_str(), fault.c_str(), aside.c_str(), freshFault.c_str());
    return false;
  }
  opened_.clear();
  path_ = path;
  link_ = Link::Attached;
  startedFresh_ = true;
  logError("SettingsStore: %s is damaged (%s); moved it aside to %s and started with empty settings",
           path.c_str(), fault.c_str(), aside.c_str());
  return true;
}

// Looks at an existing file's contents: its quick check and its schema.
// `fresh` says the file holds no schema yet (an empty database); `code` is
// SQLite's answer when a query itself failed.
SettingsStore::Outcome SettingsStore::inspect(sqlite3* db, bool& fresh, std::string& fault, int& code) {
  code = SQLITE_OK;
  auto fail = [&](int rc) {
    fault = errorText(db, rc);
    code = rc;
    const Outcome o = classify(rc);
    return o == Outcome::Ok ? Outcome::Damaged : o;
  };

  std::vector<std::string> check;
  int rc = queryTexts(db, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) return fail(rc);
  if (check.size() != 1 || check[0] != "ok") {
    fault = "quick check: " + (check.empty() ? std::string("no answer") : check[0]);
    return Outcome::Damaged;
  }

  int64_t version = 0;
  int64_t objects = 0;
  rc = queryInt(db, "PRAGMA user_version", version);
  if (rc != SQLITE_OK) return fail(rc);
  rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects);
  if (rc != SQLITE_OK) return fail(rc);
  fresh = objects == 0 && version == 0;
  if (fresh) return Outcome::Ok;
  if (version != kSchemaVersion) {
    fault = "schema version " + std::to_string(version) + ", expected " + std::to_string(kSchemaVersion);
    return Outcome::Damaged;
  }
  std::vector<std::string> columns;
  rc = queryTexts(db,
                  "SELECT name || ':' || type || ':' || \"notnull\" || ':' || pk FROM pragma_table_info('settings')",
                  columns);
  if (rc != SQLITE_OK) return fail(rc);
  const std::vector<std::string> expected = {"key:TEXT:1:1", "type:INTEGER:1:0", "value::0:0"};
  if (columns != expected) {
    fault = columns.empty() ? "no settings table" : "unexpected settings table";
    return Outcome::Damaged;
  }
  return Outcome::Ok;
}

SettingsStore::Outcome SettingsStore::tryOpen(const std::string& path, std::string& fault) {
  std::error_code ec;
  const bool existed = pathExists(path);
  const uintmax_t size = existed ? fs::file_size(path, ec) : 0;
  const bool hasContents = existed && !ec && size > 0;
  valuesRead_ = false;
  lastCode_ = SQLITE_OK;
  opened_.clear();
  if (hasContents && !looksLikeDatabase(path, size)) {
    fault = "not a database (" + std::to_string(size) + " bytes without SQLite's header)";
    return Outcome::Damaged;
  }

  // An existing file is judged, and its values read, through a read-only
  // connection first: a read-write one would replay or delete a -wal it finds
  // and checkpoint into the main file on close, rewriting the very bytes we
  // mean to keep aside. Having the values before any write is attempted also
  // keeps them for the session when writing turns out to be impossible.
  bool fresh = !hasContents;
  bool checked = false;
  if (hasContents) {
    int code = SQLITE_OK;
    const Outcome o = readExisting(path, fresh, fault, code);
    if (o == Outcome::Damaged) return o;
    // A hot journal, or a -shm a reader may not create, needs a writer
    // before anyone can read: leave the judgement to the read-write
    // connection. Anything else (a lock, I/O trouble) it would meet too.
    const int primary = code & 0xff;
    lastCode_ = code;
    if (o == Outcome::Unavailable && primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) return o;
    checked = o == Outcome::Ok;
  }

  // One connection guarded by writeMutex_, so SQLite's own locking is not
  // needed on top.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    fault = errorText(db_, rc);
    lastCode_ = rc;
    // Not being able to open a file (permission, missing directory) says
    // nothing about its contents.
    return existed && isDamageCode(rc) ? Outcome::Damaged : Outcome::Unavailable;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, openBusyMs_);

  // Past a clean judgement only the bytes themselves can prove damage; a
  // refused write (read-only, full, locked) or a lost race says nothing
  // about them.
  auto fail = [&](int code) {
    fault = errorText(db_, code);
    lastCode_ = code;
    return isDamageCode(code) && !checked ? Outcome::Damaged : Outcome::Unavailable;
  };

  if (hasContents && !checked) {
    int code = SQLITE_OK;
    const Outcome o = inspect(db_, fresh, fault, code);
    lastCode_ = code;
    if (o != Outcome::Ok) return o;
    checked = true;
    if (!fresh) {
      rc = loadAll(db_, opened_);
      if (rc != SQLITE_OK) return fail(rc);
      valuesRead_ = true;
    }
  }

  // WAL with synchronous=NORMAL: a commit has been written (write(2)) to the
  // -wal file before sqlite3_step returns; the fsync waits for the next
  // checkpoint. A killed process leaves those bytes in the kernel's page
  // cache, and the next open replays the log, so every returned set survives
  // a process kill. Only an OS crash or power cut could drop the last few
  // commits, and sparing the fsync per move keeps sets short. Without WAL
  // (a file system that cannot map the -shm), a rollback journal with FULL
  // gives the same guarantee at the cost of the fsyncs.
  std::vector<std::string> mode;
  rc = queryTexts(db_, "PRAGMA journal_mode=WAL", mode);
  if (rc != SQLITE_OK) return fail(rc);
  const bool wal = mode.size() == 1 && mode[0] == "wal";
  rc = sqlite3_exec(db_, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);

  if (fresh) {
    // Another program may be creating the same file at this moment: the
    // write lock decides who creates the table, and the other one finds it.
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    int64_t objects = 0;
    rc = queryInt(db_, "SELECT count(*) FROM sqlite_master", objects);
    if (rc == SQLITE_OK && objects == 0) {
      const std::string create =
          std::string(kCreateSchema) + "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
      rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
    } else if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) {
        bool stillFresh = false;
        int code = SQLITE_OK;
        const Outcome o = inspect(db_, stillFresh, fault, code);
        if (o != Outcome::Ok) return o;
      }
    }
    if (rc != SQLITE_OK) {
      const Outcome o = fail(rc);
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return o == Outcome::Damaged && !existed ? Outcome::Unavailable : o;
    }
  }

  rc = prepareStatements();
  if (rc != SQLITE_OK) return fail(rc);
  rc = loadAll(db_, opened_);
  if (rc != SQLITE_OK) return fail(rc);
  valuesRead_ = !fresh || !opened_.empty();

  // A file we may read but not write (read-only mount) is not damaged: keep
  // what was read and let the changes wait.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    fault = "the file is read-only";
    return Outcome::Unavailable;
  }
  rc = sqlite3_step(begin_);
  sqlite3_reset(begin_);
  // Another program holding the write lock past the busy timeout says the
  // file is writable, just not now: the connection stays, and the changes
  // wait for the lock without each one waiting the timeout out first.
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    quickAttempts_ = true;
    return Outcome::Ok;
  }
  if (rc != SQLITE_DONE) return fail(rc);
  sqlite3_step(rollback_);
  sqlite3_reset(rollback_);
  return Outcome::Ok;
}

// Opens an existing file read-only, judges it and, when it holds a schema,
// reads its values into the cache. `code` is SQLite's answer when the file
// could not be read at all.
SettingsStore::Outcome SettingsStore::readExisting(const std::string& path, bool& fresh, std::string& fault,
                                                   int& code) {
  Outcome o = Outcome::Unavailable;
  for (const bool immutable : {false, true}) {
    // A WAL file in a directory we may not write, or on a full disk, has no
    // -shm for a reader to map. With no log or journal beside it, the main
    // file alone holds every commit, and reading it as immutable needs no
    // -shm.
    if (immutable && (hasContents(path + "-wal") || hasContents(path + "-journal"))) break;
    sqlite3* reader = nullptr;
    const std::string name = immutable ? immutableUri(path) : path;
    code = sqlite3_open_v2(name.c_str(), &reader,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0), nullptr);
    if (code != SQLITE_OK) {
      fault = errorText(reader, code);
      o = isDamageCode(code) ? Outcome::Damaged : Outcome::Unavailable;
    } else {
      sqlite3_busy_timeout(reader, openBusyMs_);
      o = inspect(reader, fresh, fault, code);
      if (o == Outcome::Ok && !fresh) {
        const int rc = loadAll(reader, opened_);
        if (rc == SQLITE_OK) {
          valuesRead_ = true;
        } else {
          fault = errorText(reader, rc);
          code = rc;
          o = isDamageCode(rc) ? Outcome::Damaged : Outcome::Unavailable;
        }
      }
    }
    sqlite3_close(reader);
    // A lock means another connection is writing: only a normal reader may
    // look then.
    const int primary = code & 0xff;
    if (o != Outcome::Unavailable || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) break;
  }
  return o;
}

int SettingsStore::prepareStatements() {
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&upsert_,
       "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
      {&erase_, "DELETE FROM settings WHERE key = ?1"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (const auto& [slot, sql] : statements) {
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

int SettingsStore::loadAll(sqlite3* db, ValueMap& into) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  ValueMap loaded;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    Value v;
    const int type = sqlite3_column_int(s.stmt, 1);
    switch (type) {
      case static_cast<int>(ValueType::Bool):
        v.type = ValueType::Bool;
        v.integer = sqlite3_column_int64(s.stmt, 2) != 0 ? 1 : 0;
        break;
      case static_cast<int>(ValueType::Integer):
        v.type = ValueType::Integer;
        v.integer = sqlite3_column_int64(s.stmt, 2);
        break;
      case static_cast<int>(ValueType::Float):
        v.type = ValueType::Float;
        // SQLite keeps a NaN as NULL.
        v.real = sqlite3_column_type(s.stmt, 2) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                : sqlite3_column_double(s.stmt, 2);
        break;
      default:
        v.type = ValueType::String;
        v.text = columnText(s.stmt, 2);
        break;
    }
    loaded.insert_or_assign(columnText(s.stmt, 0), std::move(v));
  }
  if (rc != SQLITE_DONE) return rc;
  into = std::move(loaded);
  return SQLITE_OK;
}

void SettingsStore::closeDatabase() {
  for (sqlite3_stmt** stmt : {&upsert_, &erase_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

SettingsStore::Value SettingsStore::fromOperation(const SettingsBatch::Operation& op) {
  Value v;
  switch (op.kind) {
    case SettingsBatch::Kind::SetBool:
      v.type = ValueType::Bool;
      v.integer = op.integer != 0 ? 1 : 0;
      break;
    case SettingsBatch::Kind::SetInteger:
      v.type = ValueType::Integer;
      v.integer = op.integer;
      break;
    case SettingsBatch::Kind::SetFloat:
      v.type = ValueType::Float;
      v.real = op.real;
      break;
    case SettingsBatch::Kind::SetString:
      v.type = ValueType::String;
      v.text = op.text;
      break;
    case SettingsBatch::Kind::Remove:
      assert(false && "a removal carries no value");
      break;
  }
  return v;
}

const SettingsStore::Value* SettingsStore::find(const std::string& key) const {
  const auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &it->second;
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const Value* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case ValueType::Bool:
    case ValueType::Integer:
      return v->integer != 0;
    case ValueType::Float:
      return v->real != 0.0;
    case ValueType::String:
      return equalsIgnoringCase(v->text, "true") || parseLeadingInteger(v->text) != 0;
  }
  return defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const Value* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case ValueType::Bool:
    case ValueType::Integer:
      return clampToInt(v->integer);
    case ValueType::Float:
      return truncateToInt(v->real);
    case ValueType::String:
      return clampToInt(parseLeadingInteger(v->text));
  }
  return defaultValue;
}

float SettingsStore::getFloatForKey(const std::string& key, float defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const Value* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case ValueType::Bool:
    case ValueType::Integer:
      return static_cast<float>(v->integer);
    case ValueType::Float:
      return static_cast<float>(v->real);
    case ValueType::String:
      return static_cast<float>(parseLeadingReal(v->text));
  }
  return defaultValue;
}

std::string SettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const Value* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case ValueType::Bool:
      return v->integer != 0 ? "true" : "false";
    case ValueType::Integer:
      return std::to_string(v->integer);
    case ValueType::Float:
      return floatToText(v->real);
    case ValueType::String:
      return v->text;
  }
  return defaultValue;
}

bool SettingsStore::hasKey(const std::string& key) const {
  std::shared_lock lock(cacheMutex_);
  return find(key) != nullptr;
}

size_t SettingsStore::keyCount() const {
  std::shared_lock lock(cacheMutex_);
  return cache_.size();
}

bool SettingsStore::setBoolForKey(const std::string& key, bool value) {
  return submit({SettingsBatch::Operation{SettingsBatch::Kind::SetBool, key, value ? 1 : 0, 0.0, {}}});
}

bool SettingsStore::setIntegerForKey(const std::string& key, int value) {
  return submit({SettingsBatch::Operation{SettingsBatch::Kind::SetInteger, key, value, 0.0, {}}});
}

bool SettingsStore::setFloatForKey(const std::string& key, float value) {
  return submit({SettingsBatch::Operation{SettingsBatch::Kind::SetFloat, key, 0, static_cast<double>(value), {}}});
}

bool SettingsStore::setStringForKey(const std::string& key, const std::string& value) {
  return submit({SettingsBatch::Operation{SettingsBatch::Kind::SetString, key, 0, 0.0, value}});
}

bool SettingsStore::removeKey(const std::string& key) {
  if (key.empty()) return true;  // the empty key is never stored
  return submit({SettingsBatch::Operation{SettingsBatch::Kind::Remove, key, 0, 0.0, {}}});
}

bool SettingsStore::commit(const SettingsBatch& batch) {
  if (batch.empty()) return true;
  return submit(batch.operations());
}

const char* SettingsStore::describe() const {
  if (!path_.empty()) return path_.c_str();
  return target_.empty() ? "in-memory settings" : target_.c_str();
}

namespace {

std::string whatFailed(const std::vector<SettingsBatch::Operation>& ops, size_t failedAt) {
  if (ops.size() == 1) return "key '" + ops[0].key + "'";
  std::string what = "a batch of " + std::to_string(ops.size()) + " changes";
  if (failedAt > 0) what += " (at change " + std::to_string(failedAt) + ", key '" + ops[failedAt - 1].key + "')";
  return what;
}

}  // namespace

bool SettingsStore::submit(Operations ops) {
  for (size_t i = 0; i < ops.size(); ++i) {
    if (!ops[i].key.empty()) continue;
    if (ops.size() == 1) {
      logError("SettingsStore: %s: refused a change with an empty key", describe());
    } else {
      logError("SettingsStore: %s: refused a batch of %zu changes: change %zu has an empty key", describe(),
               ops.size(), i + 1);
    }
    return false;
  }

  bool landed = false;
  bool changed = false;
  {
    std::lock_guard writeLock(writeMutex_);
    switch (link_) {
      case Link::Memory:
        for (const auto& op : ops) publish(op);
        landed = true;
        break;
      case Link::Lost:
        for (const auto& op : ops) publish(op);
        lostChanges_ += ops.size();
        break;
      case Link::Detached:
      case Link::Attached:
        if (link_ == Link::Attached && pending_.empty()) {
          const Attempt attempt = write(ops, quickAttempts_ ? 0 : kBusyTimeoutMs);
          if (attempt.ok()) {
            for (const auto& op : ops) publish(op);
            landed = true;
          } else if (isRefusalCode(attempt.code)) {
            logError("SettingsStore: %s: could not write %s: %s; nothing of it was written", describe(),
                     whatFailed(ops, attempt.failedAt).c_str(), attempt.fault.c_str());
          } else {
            notePending(attempt, ops);
            for (const auto& op : ops) publish(op);
            pendingSince_ += ops.size();
            pending_.push_back(std::move(ops));
          }
          break;
        }
        // Something older waits, or the file could not be opened: this
        // change goes behind what waits, and the file gets another chance to
        // take them all.
        for (const auto& op : ops) publish(op);
        pendingSince_ += ops.size();
        pending_.push_back(std::move(ops));
        flushPending(std::chrono::steady_clock::now(), false);
        landed = pending_.empty();
        break;
    }
    changed = refreshUnsaved();
  }
  if (changed) notifyUnsaved();
  return landed;
}

void SettingsStore::notePending(const Attempt& failure, const Operations& ops) {
  logError("SettingsStore: %s: cannot write %s now (%s); it waits in memory, with every change after it, until "
           "the file takes them",
           describe(), whatFailed(ops, failure.failedAt).c_str(), failure.fault.c_str());
}

SettingsStore::Attempt SettingsStore::write(const Operations& ops, int busyTimeoutMs) {
  Attempt attempt;
  sqlite3_busy_timeout(db_, std::max(busyTimeoutMs, 0));
  auto fail = [&](int code, size_t at) {
    attempt.code = code != SQLITE_OK ? code : SQLITE_ERROR;
    attempt.failedAt = at;
    attempt.fault = errorText(db_, attempt.code);
  };
  int rc = sqlite3_step(begin_);
  sqlite3_reset(begin_);
  if (rc != SQLITE_DONE) fail(rc, 0);
  for (size_t i = 0; attempt.ok() && i < ops.size(); ++i) {
    rc = apply(ops[i], attempt.fault);
    if (rc != SQLITE_DONE) fail(rc, i + 1);
  }
  if (attempt.ok()) {
    rc = sqlite3_step(commit_);
    sqlite3_reset(commit_);
    if (rc != SQLITE_DONE) fail(rc, 0);
  }
  // A failed COMMIT (e.g. busy) leaves the transaction open; some I/O errors
  // have already rolled it back.
  if (!attempt.ok() && !sqlite3_get_autocommit(db_)) {
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
  }
  if (attempt.ok()) {
    quickAttempts_ = false;
    notifyCommitted();
  }
  return attempt;
}

// Oldest first, each batch its own transaction as it was committed, so a
// win's statistics and its finished save still land together; the first
// batch the file will not take stops the rest behind it.
void SettingsStore::flushPending(std::chrono::steady_clock::time_point deadline, bool forceReattach) {
  if (pending_.empty()) return;
  if (link_ == Link::Detached) {
    const auto now = std::chrono::steady_clock::now();
    if (!forceReattach && now - lastReattach_ < kReattachInterval) return;
    lastReattach_ = now;
    if (!reattach()) return;
  }
  if (link_ != Link::Attached) return;
  while (!pending_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const Attempt attempt = write(pending_.front(), static_cast<int>(left.count()));
    if (attempt.ok()) {
      pending_.pop_front();
      continue;
    }
    if (!isRefusalCode(attempt.code)) return;
    // It was accepted once and the reads have seen it; only the file never
    // will. Dropping it keeps it from holding back everything after it.
    logError("SettingsStore: %s: dropped %s that had waited: %s", describe(),
             whatFailed(pending_.front(), attempt.failedAt).c_str(), attempt.fault.c_str());
    pendingSince_ -= std::min(pendingSince_, pending_.front().size());
    pending_.pop_front();
  }
  logInfo("SettingsStore: %s: wrote the %zu changes that had waited", describe(), pendingSince_);
  pendingSince_ = 0;
}

// Opens the file again without touching the values the session holds: they
// are the file's (or none, for a session that started without one) plus
// what waits, so writing what waits makes the file what the reads see.
bool SettingsStore::reattach() {
  if (gaveUpReattach_) return false;
  std::string fault;
  const int busy = openBusyMs_;
  openBusyMs_ = 0;
  const Outcome outcome = tryOpen(path_, fault);
  openBusyMs_ = busy;
  const bool readAtStart = !startedFresh_;
  const bool holdsValues = valuesRead_;
  opened_.clear();
  if (outcome != Outcome::Ok) {
    closeDatabase();
    return false;
  }
  if (readAtStart && !holdsValues) {
    // Emptied or replaced since the start: what waits are only the changes
    // on top of values it no longer has.
    closeDatabase();
    gaveUpReattach_ = true;
    logError("SettingsStore: %s no longer holds the values read at the start; the %zu changes that wait stay in "
             "memory for this session",
             path_.c_str(), pendingSince_);
    return false;
  }
  link_ = Link::Attached;
  return true;
}

bool SettingsStore::retryPending() {
  bool changed = false;
  bool saved = false;
  {
    std::lock_guard writeLock(writeMutex_);
    flushPending(std::chrono::steady_clock::now(), true);
    changed = refreshUnsaved();
    saved = !unsaved_.load(std::memory_order_relaxed);
  }
  if (changed) notifyUnsaved();
  return saved;
}

bool SettingsStore::refreshUnsaved() {
  const bool now = !pending_.empty() || lostChanges_ > 0;
  return unsaved_.exchange(now, std::memory_order_acq_rel) != now;
}

void SettingsStore::setUnsavedListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void SettingsStore::notifyUnsaved() {
  std::function<void()> listener;
  {
    std::lock_guard lock(listenerMutex_);
    listener = listener_;
  }
  if (listener) listener();
}

// At close the changes that wait get a last, bounded chance; what still
// cannot be written is named in the log, never dropped in silence.
void SettingsStore::closeStore() {
  {
    std::lock_guard lock(listenerMutex_);
    listener_ = nullptr;
  }
  std::lock_guard writeLock(writeMutex_);
  if (!pending_.empty() && (link_ == Link::Attached || link_ == Link::Detached)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseRetryMs);
    for (;;) {
      flushPending(deadline, true);
      if (pending_.empty() || gaveUpReattach_ || std::chrono::steady_clock::now() >= deadline) break;
      // A file that cannot be opened is tried again shortly; an open one
      // has just waited on its lock for what was left.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!pending_.empty()) {
    size_t changes = 0;
    std::vector<std::string> keys;
    for (const auto& batch : pending_) {
      changes += batch.size();
      for (const auto& op : batch) {
        if (std::find(keys.begin(), keys.end(), op.key) == keys.end()) keys.push_back(op.key);
      }
    }
    std::string named;
    for (size_t i = 0; i < keys.size() && i < 12; ++i) named += (i > 0 ? ", " : "") + keys[i];
    if (keys.size() > 12) named += ", and " + std::to_string(keys.size() - 12) + " more";
    logError("SettingsStore: %s: closing with %zu changes in %zu batches that could not be written; lost: %s",
             describe(), changes, pending_.size(), named.c_str());
    pending_.clear();
  }
  if (lostChanges_ > 0) {
    logError("SettingsStore: %s: closing; the %zu changes of this session were kept in memory only and are lost",
             describe(), lostChanges_);
  }
  closeDatabase();
}

// Called with writeMutex_ held, so cache updates happen in commit order.
void SettingsStore::publish(const SettingsBatch::Operation& op) {
  std::unique_lock lock(cacheMutex_);
  if (op.kind == SettingsBatch::Kind::Remove) {
    cache_.erase(op.key);
  } else {
    cache_.insert_or_assign(op.key, fromOperation(op));
  }
}

// Keys and values are always bound, never spliced into SQL. Bound buffers
// stay ours (no copy: the destructor argument is SQLITE_STATIC) and are
// cleared before this returns.
int SettingsStore::apply(const SettingsBatch::Operation& op, std::string& fault) {
  sqlite3_stmt* stmt = op.kind == SettingsBatch::Kind::Remove ? erase_ : upsert_;
  int rc = sqlite3_bind_text64(stmt, 1, op.key.data(), op.key.size(), nullptr, SQLITE_UTF8);
  if (rc == SQLITE_OK && op.kind != SettingsBatch::Kind::Remove) {
    const Value v = fromOperation(op);
    rc = sqlite3_bind_int(stmt, 2, static_cast<int>(v.type));
    if (rc == SQLITE_OK) {
      switch (v.type) {
        case ValueType::Bool:
        case ValueType::Integer:
          rc = sqlite3_bind_int64(stmt, 3, v.integer);
          break;
        case ValueType::Float:
          rc = sqlite3_bind_double(stmt, 3, v.real);
          break;
        case ValueType::String:
          rc = sqlite3_bind_text64(stmt, 3, op.text.data(), op.text.size(), nullptr, SQLITE_UTF8);
          break;
      }
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc != SQLITE_DONE) fault = errorText(db_, rc);
  return rc;
}

}  // namespace engine
