#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace harness {

// Installs a log sink for its lifetime (restoring the previous one after)
// that records every line. With failOnError set, each error line fails the
// running test where it is logged (through reportFailure), so the failure
// points at the culprit.
// Lines may come from the I/O worker too; access is locked.
class LogCapture {
 public:
  struct Line {
    engine::LogLevel level;
    std::string text;
  };

  explicit LogCapture(bool failOnError = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void setFailOnError(bool fail);
  std::vector<Line> lines() const;
  std::vector<std::string> errors() const;
  size_t count(engine::LogLevel level) const;
  size_t count() const;
  // Every line, each ended by a newline (for failure messages).
  std::string all() const;
  // Whether some line (of any level) contains `text`.
  bool contains(const std::string& text) const;
  void clear();
  // A failure listing the error lines, if there were any.
  void expectNoErrors() const;

 private:
  void record(engine::LogLevel level, const std::string& text);

  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  bool failOnError_;
  engine::LogSink previous_;
};

}  // namespace harness
