#include "engine/storage/SettingsFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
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

std::mutex& observerMutex() {
  static std::mutex m;
  return m;
}

std::function<void()>& observerSlot() {
  static std::function<void()> observer;
  return observer;
}

void notifyCommitted() {
  std::lock_guard lock(observerMutex());
  if (observerSlot()) observerSlot()();
}

}  // namespace

void SettingsFile::setCommitObserver(std::function<void()> observer) {
  std::lock_guard lock(observerMutex());
  observerSlot() = std::move(observer);
}

StoredValue StoredValue::of(const SettingsBatch::Operation& op) {
  StoredValue v;
  switch (op.kind) {
    case SettingsBatch::Kind::SetBool:
      v.type = Type::Bool;
      v.integer = op.integer != 0 ? 1 : 0;
      break;
    case SettingsBatch::Kind::SetInteger:
      v.type = Type::Integer;
      v.integer = op.integer;
      break;
    case SettingsBatch::Kind::SetFloat:
      v.type = Type::Float;
      v.real = op.real;
      break;
    case SettingsBatch::Kind::SetString:
      v.type = Type::String;
      v.text = op.text;
      break;
    case SettingsBatch::Kind::Remove:
      assert(false && "a removal carries no value");
      break;
  }
  return v;
}

std::string SettingsFile::moveAside(const std::string& path, std::string& fault) {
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

SettingsFile::Outcome SettingsFile::classify(int sqliteCode) {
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

bool SettingsFile::isDamageCode(int sqliteCode) {
  const int primary = sqliteCode & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A value too big, a constraint the schema or a trigger holds against it: the
// same batch would fail the same way on every try. Everything else (a lock, a
// full disk, a read-only file, I/O trouble, even a file damaged under us) is
// the file's state, and the change waits for it to mend.
bool SettingsFile::isRefusalCode(int sqliteCode) {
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

// Every path ends in at most one log line.
SettingsFile::Opening SettingsFile::openForStore(const std::string& path) {
  Opening opening;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular && !ec) {
    opening.link = SettingsLink::Lost;
    logError("SettingsStore: %s is not a regular file; keeping settings in memory for this session", path.c_str());
    return opening;
  }
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  const bool hadContents = hasContents(path);

  std::string fault;
  Outcome outcome = open(path, kBusyTimeoutMs, fault);
  // Programs opening one file at the same moment can meet in SQLite's own
  // deadlock guard (two readers both asking to change the journal mode),
  // which answers "busy" at once rather than waiting: try again shortly.
  // A file someone keeps locked is given up on after the busy timeout, as
  // a single attempt would.
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int attempt = 1; outcome == Outcome::Unavailable && std::chrono::steady_clock::now() < giveUpAt; ++attempt) {
    const int primary = lastCode_ & 0xff;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) break;
    close();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10 * attempt, 100)));
    outcome = open(path, kBusyTimeoutMs, fault);
  }
  if (outcome == Outcome::Ok) {
    opening.link = SettingsLink::Attached;
    opening.startedFresh = !valuesRead_;
    opening.values = takeValues();
    return opening;
  }

  if (outcome == Outcome::Unavailable) {
    // What was read stays: the session plays with the player's values, and
    // the file is left exactly as it was until it can take the changes.
    close();
    if (valuesRead_ || !hadContents) {
      opening.link = SettingsLink::Detached;
      opening.startedFresh = !valuesRead_;
      opening.values = takeValues();
      if (valuesRead_) {
        logError(
            "SettingsStore: cannot write %s (%s); using the %zu values read from it, and changes wait in "
            "memory until it can be written",
            path.c_str(), fault.c_str(), opening.values.size());
      } else {
        logError("SettingsStore: cannot create %s (%s); changes wait in memory until it can be written", path.c_str(),
                 fault.c_str());
      }
    } else {
      // Whatever the file holds, the session cannot know it: writing its
      // changes there would put values the player never had over real ones.
      opening.link = SettingsLink::Lost;
      opened_.clear();
      logError("SettingsStore: cannot use %s (%s); keeping settings in memory for this session", path.c_str(),
               fault.c_str());
    }
    return opening;
  }

  close();
  opened_.clear();
  std::string moveFault;
  const std::string aside = moveAside(path, moveFault);
  if (aside.empty()) {
    opening.link = SettingsLink::Lost;
    logError(
        "SettingsStore: %s is damaged (%s) and could not be moved aside (%s); keeping settings in memory "
        "for this session",
        path.c_str(), fault.c_str(), moveFault.c_str());
    return opening;
  }
  std::string freshFault;
  opening.startedFresh = true;
  if (open(path, kBusyTimeoutMs, freshFault) != Outcome::Ok) {
    // The damaged bytes are safe aside; the new file can be made later.
    close();
    opened_.clear();
    opening.link = SettingsLink::Detached;
    logError(
        "SettingsStore: %s is damaged (%s); moved it aside to %s, but a new one cannot be created (%s); "
        "changes wait in memory until it can be",
        path.c_str(), fault.c_str(), aside.c_str(), freshFault.c_str());
    return opening;
  }
  opened_.clear();
  opening.link = SettingsLink::Attached;
  logError("SettingsStore: %s is damaged (%s); moved it aside to %s and started with empty settings", path.c_str(),
           fault.c_str(), aside.c_str());
  return opening;
}

StoredValues SettingsFile::takeValues() {
  StoredValues values = std::move(opened_);
  opened_.clear();
  return values;
}

// Looks at an existing file's contents: its quick check and its schema.
// `fresh` says the file holds no schema yet (an empty database); `code` is
// SQLite's answer when a query itself failed.
SettingsFile::Outcome SettingsFile::inspect(sqlite3* db, bool& fresh, std::string& fault, int& code) {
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
  rc = queryTexts(
      db, "SELECT name || ':' || type || ':' || \"notnull\" || ':' || pk FROM pragma_table_info('settings')", columns);
  if (rc != SQLITE_OK) return fail(rc);
  const std::vector<std::string> expected = {"key:TEXT:1:1", "type:INTEGER:1:0", "value::0:0"};
  if (columns != expected) {
    fault = columns.empty() ? "no settings table" : "unexpected settings table";
    return Outcome::Damaged;
  }
  return Outcome::Ok;
}

SettingsFile::Outcome SettingsFile::open(const std::string& path, int busyTimeoutMs, std::string& fault) {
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
    const Outcome o = readExisting(path, busyTimeoutMs, fresh, fault, code);
    if (o == Outcome::Damaged) return o;
    // A hot journal, or a -shm a reader may not create, needs a writer
    // before anyone can read: leave the judgement to the read-write
    // connection. Anything else (a lock, I/O trouble) it would meet too.
    const int primary = code & 0xff;
    lastCode_ = code;
    if (o == Outcome::Unavailable && primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) return o;
    checked = o == Outcome::Ok;
  }

  // One connection, used under the store's write lock, so SQLite's own
  // locking is not needed on top.
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    fault = errorText(db_, rc);
    lastCode_ = rc;
    // Not being able to open a file (permission, missing directory) says
    // nothing about its contents.
    return existed && isDamageCode(rc) ? Outcome::Damaged : Outcome::Unavailable;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs);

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
    lockedOut_ = true;
    return Outcome::Ok;
  }
  if (rc != SQLITE_DONE) return fail(rc);
  sqlite3_step(rollback_);
  sqlite3_reset(rollback_);
  return Outcome::Ok;
}

// Opens an existing file read-only, judges it and, when it holds a schema,
// reads its values. `code` is SQLite's answer when the file
// could not be read at all.
SettingsFile::Outcome SettingsFile::readExisting(const std::string& path, int busyTimeoutMs, bool& fresh,
                                                 std::string& fault, int& code) {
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
      sqlite3_busy_timeout(reader, busyTimeoutMs);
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

int SettingsFile::prepareStatements() {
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

int SettingsFile::loadAll(sqlite3* db, StoredValues& into) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  StoredValues loaded;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    StoredValue v;
    const int type = sqlite3_column_int(s.stmt, 1);
    switch (type) {
      case static_cast<int>(StoredValue::Type::Bool):
        v.type = StoredValue::Type::Bool;
        v.integer = sqlite3_column_int64(s.stmt, 2) != 0 ? 1 : 0;
        break;
      case static_cast<int>(StoredValue::Type::Integer):
        v.type = StoredValue::Type::Integer;
        v.integer = sqlite3_column_int64(s.stmt, 2);
        break;
      case static_cast<int>(StoredValue::Type::Float):
        v.type = StoredValue::Type::Float;
        // SQLite keeps a NaN as NULL.
        v.real = sqlite3_column_type(s.stmt, 2) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                               : sqlite3_column_double(s.stmt, 2);
        break;
      default:
        v.type = StoredValue::Type::String;
        v.text = columnText(s.stmt, 2);
        break;
    }
    loaded.insert_or_assign(columnText(s.stmt, 0), std::move(v));
  }
  if (rc != SQLITE_DONE) return rc;
  into = std::move(loaded);
  return SQLITE_OK;
}

void SettingsFile::close() {
  for (sqlite3_stmt** stmt : {&upsert_, &erase_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

SettingsFile::Attempt SettingsFile::write(const Operations& ops, int busyTimeoutMs) {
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
    lockedOut_ = false;
    notifyCommitted();
  }
  return attempt;
}

// Keys and values are always bound, never spliced into SQL. Bound buffers
// stay ours (no copy: the destructor argument is SQLITE_STATIC) and are
// cleared before this returns.
int SettingsFile::apply(const SettingsBatch::Operation& op, std::string& fault) {
  sqlite3_stmt* stmt = op.kind == SettingsBatch::Kind::Remove ? erase_ : upsert_;
  int rc = sqlite3_bind_text64(stmt, 1, op.key.data(), op.key.size(), nullptr, SQLITE_UTF8);
  if (rc == SQLITE_OK && op.kind != SettingsBatch::Kind::Remove) {
    const StoredValue v = StoredValue::of(op);
    rc = sqlite3_bind_int(stmt, 2, static_cast<int>(v.type));
    if (rc == SQLITE_OK) {
      switch (v.type) {
        case StoredValue::Type::Bool:
        case StoredValue::Type::Integer:
          rc = sqlite3_bind_int64(stmt, 3, v.integer);
          break;
        case StoredValue::Type::Float:
          rc = sqlite3_bind_double(stmt, 3, v.real);
          break;
        case StoredValue::Type::String:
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
