#pragma once

#include <functional>
#include <string>

namespace harness {

// How the harness reports a fault in the way it is used (a tap on a node
// that is not on stage, an error line where none was allowed). The harness
// itself knows no test framework: the tests' support library installs a
// reporter that fails the running test, and a program without one (the
// benchmarks) gets the message on standard error.
using FailureReporter = std::function<void(const std::string& message)>;

void reportFailure(const std::string& message);
// Returns the reporter it replaces; an empty one restores standard error.
FailureReporter setFailureReporter(FailureReporter reporter);

}  // namespace harness
