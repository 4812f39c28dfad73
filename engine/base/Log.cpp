/*
 * Builds one string from a printf-style call and hands it to the installed sink, or to standard
 * error when there is none. The helpers format before log takes the mutex that setLogSink also
 * takes. The sink runs under that lock, so it must not log or swap the sink itself: the mutex is
 * not recursive.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// The sink is read from the I/O worker too, so swapping it is guarded.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

// The format comes from a caller that the compiler checked (the log
// functions carry printf's format attribute).
__attribute__((format(printf, 1, 0))) std::string vformat(const char* format, va_list args) {
  // Measuring uses up an argument list, so the first pass gets a copy. "%d px" with 12 gives n = 5
  // and a buffer of 6, terminator included; an empty or failing format gives an empty string.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex());
  LogSink old = std::move(currentSink());
  currentSink() = std::move(sink);
  return old;
}

void log(LogLevel level, const std::string& line) {
  std::lock_guard lock(sinkMutex());
  if (currentSink()) {
    currentSink()(level, line);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
}

// va_start must run in the variadic function itself, hence a macro; it needs a parameter named
// format.
#define ENGINE_LOG_AT(level)                \
  va_list args;                             \
  va_start(args, format);                   \
  std::string line = vformat(format, args); \
  va_end(args);                             \
  log(level, line)

void logInfo(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Info); }
void logWarning(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Warning); }
void logError(const char* format, ...) { ENGINE_LOG_AT(LogLevel::Error); }

#undef ENGINE_LOG_AT

}  // namespace engine
