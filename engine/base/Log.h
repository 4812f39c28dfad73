#pragma once

#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Where log lines go. The default writes to standard error; the desktop host
// adds its log file, and tests install a sink that records lines or fails the
// test on an unexpected error.
using LogSink = std::function<void(LogLevel, const std::string&)>;

// Installs a sink and returns the previous one (so a scope can restore it).
LogSink setLogSink(LogSink sink);

void log(LogLevel level, const std::string& line);

// printf-style helpers; one call is one line.
void logInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
