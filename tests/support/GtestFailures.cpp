// Linked into every test program (an object library, so nothing can drop
// it): the harness's failures fail the running test where they happen.

#include <gtest/gtest.h>

#include "support/Failure.h"

namespace {

[[maybe_unused]] const bool installed = [] {
  harness::setFailureReporter([](const std::string& message) { ADD_FAILURE() << message; });
  return true;
}();

}  // namespace
