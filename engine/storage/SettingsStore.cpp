#include "engine/storage/SettingsStore.h"

#include <locale.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

namespace engine {
namespace {

constexpr const char* kFileName = "settings.sqlite";
// How long a closing store keeps trying to write the changes that wait: long
// enough for a tool to finish a short transaction, short enough that a quit
// never seems to hang.
constexpr int kCloseRetryMs = 1000;
// A commit reopens a file that could not be opened at most this often (an
// open reads the whole file); retryPending() always tries.
constexpr auto kReattachInterval = std::chrono::milliseconds(500);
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

// Runs `f` with the calling thread in the "C" locale, so that the numbers
// it reads and writes use '.' whatever locale the program runs under. Only
// this thread's locale changes, and only for the call.
template <typename F>
auto inCLocale(F&& f) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = cLocale != static_cast<locale_t>(nullptr) ? uselocale(cLocale) : nullptr;
  auto result = f();
  if (previous != nullptr) uselocale(previous);
  return result;
}

// atof's reading, but independent of the locale's decimal point, and
// rounded to the nearest float at once (through a double, a text halfway
// between two floats by a hair could round to the wrong one). As ever here
// no hexadecimal is read ("0x10" is 0), and the sign stands right before
// the number. Past the largest float it is infinite; below the smallest it
// is zero.
float parseLeadingFloat(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i < s.size() && s[i] == '+') ++i;
  const size_t start = i;
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-')) return 0.0f;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) return i > start ? -0.0f : 0.0f;
  return inCLocale([&] { return std::strtof(s.c_str() + start, nullptr); });
}

// The digits of a float to `digits` significant places, correctly rounded,
// as a whole number (`mantissa`, exactly `digits` long) and the decimal
// exponent of its first digit.
void decimalDigits(float v, int digits, uint64_t& mantissa, int& exponent) {
  char text[48];
  inCLocale([&] { return std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(v)); });
  mantissa = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  exponent = std::atoi(p + 1);
}

// Whether the decimal mantissa × 10^(exponent - digits + 1) reads back as v.
bool readsBackAs(float v, uint64_t mantissa, int digits, int exponent) {
  const std::string text = std::to_string(mantissa) + "e" + std::to_string(exponent - digits + 1);
  return inCLocale([&] { return std::strtof(text.c_str(), nullptr); }) == v;
}

// The shortest text that reads back to the same float, as printf would lay
// it out in the "C" locale with %f or with %e, whichever is shorter (%f on
// a tie): 0.5, -2.75, 1e+20, 1e-04, 100.
std::string floatToText(double stored) {
  const float v = static_cast<float>(stored);
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  const std::string sign = std::signbit(v) ? "-" : "";
  const float magnitude = std::fabs(v);
  if (std::isinf(magnitude)) return sign + "inf";
  if (magnitude == 0) return sign + "0";
  uint64_t mantissa = 0;
  int exponent = 0;
  for (int digits = 1, lowest = 1;; ++digits, lowest *= 10) {
    decimalDigits(magnitude, digits, mantissa, exponent);
    if (readsBackAs(magnitude, mantissa, digits, exponent)) break;
    // Where the gap to the next float below is half the gap above (at a
    // power of two), the nearest decimal may miss while its neighbour reads
    // back: as short, so it is the one.
    const auto low = static_cast<uint64_t>(lowest);
    if (mantissa > low && readsBackAs(magnitude, mantissa - 1, digits, exponent)) {
      --mantissa;
      break;
    }
    if (mantissa + 1 < low * 10 && readsBackAs(magnitude, mantissa + 1, digits, exponent)) {
      ++mantissa;
      break;
    }
  }
  const std::string d = std::to_string(mantissa);
  const int n = static_cast<int>(d.size());
  const int e = std::abs(exponent);
  const std::string scientific = d.substr(0, 1) + (n > 1 ? "." + d.substr(1) : "") + (exponent < 0 ? "e-" : "e+") +
                                 (e < 10 ? "0" : "") + std::to_string(e);
  if (exponent >= n - 1) {
    // A whole number: every text as long as its integer part reads back,
    // and the nearest is the number itself (67108872, not 67108870).
    if (exponent + 1 > static_cast<int>(scientific.size())) return sign + scientific;
    return sign + std::to_string(std::llround(magnitude));
  }
  const std::string fixed =
      exponent >= 0 ? d.substr(0, static_cast<size_t>(exponent + 1)) + "." + d.substr(static_cast<size_t>(exponent + 1))
                    : "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + d;
  return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}
bool equalsIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && b[i] == '\0';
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

SettingsStore& SettingsStore::getInstance() {
  std::lock_guard lock(instanceMutex());
  auto& slot = instanceSlot();
  if (!slot) {
    const std::string dir = FileUtils::getInstance().getWritablePath();
    if (dir.empty()) {
      logError("SettingsStore: no writable directory for %s; keeping settings in memory for this session", kFileName);
      slot = openInMemory();
      slot->link_ = SettingsLink::Lost;
      slot->target_ = kFileName;
    } else {
      slot = open(dir + kFileName);
    }
  }
  return *slot;
}

void SettingsStore::setCommitObserver(CommitObserver observer) { SettingsFile::setCommitObserver(std::move(observer)); }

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

void SettingsStore::openFile(const std::string& path) {
  target_ = path;
  SettingsFile::Opening opening = file_.openForStore(path);
  link_ = opening.link;
  if (link_ == SettingsLink::Attached || link_ == SettingsLink::Detached) path_ = path;
  startedFresh_ = opening.startedFresh;
  std::unique_lock lock(cacheMutex_);
  cache_ = std::move(opening.values);
}

const StoredValue* SettingsStore::find(const std::string& key) const {
  const auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &it->second;
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const StoredValue* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case StoredValue::Type::Bool:
    case StoredValue::Type::Integer:
      return v->integer != 0;
    case StoredValue::Type::Float:
      return v->real != 0.0;
    case StoredValue::Type::String:
      return equalsIgnoringCase(v->text, "true") || parseLeadingInteger(v->text) != 0;
  }
  return defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const StoredValue* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case StoredValue::Type::Bool:
    case StoredValue::Type::Integer:
      return clampToInt(v->integer);
    case StoredValue::Type::Float:
      return truncateToInt(v->real);
    case StoredValue::Type::String:
      return clampToInt(parseLeadingInteger(v->text));
  }
  return defaultValue;
}

float SettingsStore::getFloatForKey(const std::string& key, float defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const StoredValue* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case StoredValue::Type::Bool:
    case StoredValue::Type::Integer:
      return static_cast<float>(v->integer);
    case StoredValue::Type::Float:
      return static_cast<float>(v->real);
    case StoredValue::Type::String:
      return parseLeadingFloat(v->text);
  }
  return defaultValue;
}

std::string SettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue) const {
  std::shared_lock lock(cacheMutex_);
  const StoredValue* v = find(key);
  if (v == nullptr) return defaultValue;
  switch (v->type) {
    case StoredValue::Type::Bool:
      return v->integer != 0 ? "true" : "false";
    case StoredValue::Type::Integer:
      return std::to_string(v->integer);
    case StoredValue::Type::Float:
      return floatToText(v->real);
    case StoredValue::Type::String:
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

bool SettingsStore::submit(Operations ops) {
  for (size_t i = 0; i < ops.size(); ++i) {
    if (!ops[i].key.empty()) continue;
    if (ops.size() == 1) {
      logError("SettingsStore: %s: refused a change with an empty key", describe());
    } else {
      logError("SettingsStore: %s: refused a batch of %zu changes: change %zu has an empty key", describe(), ops.size(),
               i + 1);
    }
    return false;
  }

  bool landed = false;
  bool changed = false;
  {
    std::lock_guard writeLock(writeMutex_);
    switch (link_) {
      case SettingsLink::Memory:
        for (const auto& op : ops) publish(op);
        landed = true;
        break;
      case SettingsLink::Lost:
        for (const auto& op : ops) publish(op);
        lostChanges_ += ops.size();
        break;
      case SettingsLink::Detached:
      case SettingsLink::Attached:
        if (link_ == SettingsLink::Attached && pending_.empty()) {
          const SettingsFile::Attempt attempt = file_.write(ops, file_.lockedOut() ? 0 : SettingsFile::kBusyTimeoutMs);
          if (attempt.ok()) {
            for (const auto& op : ops) publish(op);
            landed = true;
          } else if (SettingsFile::isRefusalCode(attempt.code)) {
            logError("SettingsStore: %s: could not write %s: %s; nothing of it was written", describe(),
                     SettingsQueue::describe(ops, attempt.failedAt).c_str(), attempt.fault.c_str());
          } else {
            notePending(attempt, ops);
            for (const auto& op : ops) publish(op);
            pending_.push(std::move(ops));
          }
          break;
        }
        // Something older waits, or the file could not be opened: this
        // change goes behind what waits, and the file gets another chance to
        // take them all.
        for (const auto& op : ops) publish(op);
        pending_.push(std::move(ops));
        flushPending(std::chrono::steady_clock::now(), false);
        landed = pending_.empty();
        break;
    }
    changed = refreshUnsaved();
  }
  if (changed) notifyUnsaved();
  return landed;
}

void SettingsStore::notePending(const SettingsFile::Attempt& failure, const Operations& ops) {
  logError(
      "SettingsStore: %s: cannot write %s now (%s); it waits in memory, with every change after it, until "
      "the file takes them",
      describe(), SettingsQueue::describe(ops, failure.failedAt).c_str(), failure.fault.c_str());
}

void SettingsStore::flushPending(std::chrono::steady_clock::time_point deadline, bool forceReattach) {
  if (pending_.empty()) return;
  if (link_ == SettingsLink::Detached) {
    const auto now = std::chrono::steady_clock::now();
    if (!forceReattach && now - lastReattach_ < kReattachInterval) return;
    lastReattach_ = now;
    if (!reattach()) return;
  }
  if (link_ != SettingsLink::Attached) return;
  pending_.writeTo(file_, deadline, describe());
}

// Opens the file again without touching the values the session holds: they
// are the file's (or none, for a session that started without one) plus
// what waits, so writing what waits makes the file what the reads see.
bool SettingsStore::reattach() {
  if (gaveUpReattach_) return false;
  std::string fault;
  const SettingsFile::Outcome outcome = file_.open(path_, 0, fault);
  const bool readAtStart = !startedFresh_;
  const bool holdsValues = file_.valuesRead();
  file_.takeValues();
  if (outcome != SettingsFile::Outcome::Ok) {
    file_.close();
    return false;
  }
  if (readAtStart && !holdsValues) {
    // Emptied or replaced since the start: what waits are only the changes
    // on top of values it no longer has.
    file_.close();
    gaveUpReattach_ = true;
    logError(
        "SettingsStore: %s no longer holds the values read at the start; the %zu changes that wait stay in "
        "memory for this session",
        path_.c_str(), pending_.changesWaiting());
    return false;
  }
  link_ = SettingsLink::Attached;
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
  if (!pending_.empty() && (link_ == SettingsLink::Attached || link_ == SettingsLink::Detached)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseRetryMs);
    for (;;) {
      flushPending(deadline, true);
      if (pending_.empty() || gaveUpReattach_ || std::chrono::steady_clock::now() >= deadline) break;
      // A file that cannot be opened is tried again shortly; an open one
      // has just waited on its lock for what was left.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  pending_.reportLost(describe());
  if (lostChanges_ > 0) {
    logError("SettingsStore: %s: closing; the %zu changes of this session were kept in memory only and are lost",
             describe(), lostChanges_);
  }
  file_.close();
}

// Called with writeMutex_ held, so cache updates happen in commit order.
void SettingsStore::publish(const SettingsBatch::Operation& op) {
  std::unique_lock lock(cacheMutex_);
  if (op.kind == SettingsBatch::Kind::Remove) {
    cache_.erase(op.key);
  } else {
    cache_.insert_or_assign(op.key, StoredValue::of(op));
  }
}

}  // namespace engine
