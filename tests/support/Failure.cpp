#include "support/Failure.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace harness {
namespace {

// Failures may be reported from the I/O worker (a log line it wrote), so the
// reporter is swapped and read under a lock.
struct Installed {
  std::mutex mutex;
  FailureReporter reporter;
};

Installed& installed() {
  static Installed state;
  return state;
}

}  // namespace

void reportFailure(const std::string& message) {
  FailureReporter reporter;
  {
    std::lock_guard lock(installed().mutex);
    reporter = installed().reporter;
  }
  if (!reporter) {
    std::fprintf(stderr, "harness: %s\n", message.c_str());
    return;
  }
  reporter(message);
}

FailureReporter setFailureReporter(FailureReporter reporter) {
  std::lock_guard lock(installed().mutex);
  return std::exchange(installed().reporter, std::move(reporter));
}

}  // namespace harness
