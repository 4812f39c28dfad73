#include "support/Failure.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace harness {
namespace {

// Failures may be reported from the I/O worker (a log line it wrote).
std::mutex& reporterMutex() {
  static std::mutex mutex;
  return mutex;
}

FailureReporter& installedReporter() {
  static FailureReporter reporter;
  return reporter;
}

}  // namespace

void reportFailure(const std::string& message) {
  FailureReporter reporter;
  {
    std::lock_guard lock(reporterMutex());
    reporter = installedReporter();
  }
  if (reporter) {
    reporter(message);
  } else {
    std::fprintf(stderr, "harness: %s\n", message.c_str());
  }
}

FailureReporter setFailureReporter(FailureReporter reporter) {
  std::lock_guard lock(reporterMutex());
  return std::exchange(installedReporter(), std::move(reporter));
}

}  // namespace harness
