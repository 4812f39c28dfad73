#pragma once

#include <string>

// Which picture the table's background shows: the one asked for, or the
// built-in background 1 when that cannot be shown (one log line naming
// why), or none when neither can. The last refusal is remembered, so that a
// re-layout takes the earlier verdict without trying and logging again.
class BackgroundChoice {
 public:
  // `wanted` when it can be shown, else the name to show instead ("" for
  // none). `retry` tries again a name refused before (a choice).
  std::string showable(const std::string& wanted, bool retry);

 private:
  // The last background that could not be shown, and what was shown instead.
  std::string refused_;
  std::string standIn_;
};
