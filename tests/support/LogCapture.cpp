/*
 * Keeps the lines the engine logs while a capture is alive and answers questions about them. The
 * sink set by the constructor leads to record, and the destructor puts the earlier sink back, so
 * nested captures must end in the reverse order of their start. The lines and the failOnError flag
 * share one mutex, and the readers hand out copies or counts, so callers never touch the guarded
 * list.
 */
#include "support/LogCapture.h"

#include "support/Failure.h"

namespace harness {

LogCapture::LogCapture(bool failOnError) : failOnError_(failOnError) {
  // The sink holds `this`, so the object must stay at its address while installed. Lines are not
  // passed on to the previous sink.
  previous_ = engine::setLogSink([this](engine::LogLevel level, const std::string& text) { record(level, text); });
}

LogCapture::~LogCapture() { engine::setLogSink(std::move(previous_)); }

void LogCapture::record(engine::LogLevel level, const std::string& text) {
  bool fail = false;
  {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, text});
    fail = failOnError_ && level == engine::LogLevel::Error;
  }
  // Reported after the lock is released: the reporter may log or read this capture, and the mutex
  // is not recursive.
  if (fail) reportFailure("unexpected error logged: " + text);
}

void LogCapture::setFailOnError(bool fail) {
  std::lock_guard lock(mutex_);
  failOnError_ = fail;
}

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Line& line : lines_)
    if (line.level == engine::LogLevel::Error) out.push_back(line.text);
  return out;
}

size_t LogCapture::count(engine::LogLevel level) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const Line& line : lines_) n += line.level == level;
  return n;
}

size_t LogCapture::count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::string LogCapture::all() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const Line& line : lines_) text += line.text + "\n";
  return text;
}

bool LogCapture::contains(const std::string& text) const {
  std::lock_guard lock(mutex_);
  for (const Line& line : lines_)
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

void LogCapture::expectNoErrors() const {
  // errors() takes the lock itself, so locking here as well would deadlock.
  const std::vector<std::string> found = errors();
  if (found.empty()) return;
  std::string all;
  for (const std::string& line : found) all += "\n  " + line;
  reportFailure(std::to_string(found.size()) + " error line(s) logged:" + all);
}

}  // namespace harness
