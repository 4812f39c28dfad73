#pragma once

#include <functional>
#include <optional>
#include <string>

#include "desktop/Automation.h"

namespace desktop {

// Lines from a descriptor, read as they come: what a wait found is split
// here, so a loop can wait on the descriptor beside others.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next whole line (without its newline), or at the end of the input
  // the last one that had none; nothing until more is read.
  std::optional<std::string> next();
  // One read of what the descriptor holds. False at the end of the input or
  // on an error (the reader is then at its end).
  bool fill();
  bool atEnd() const { return end_; }

 private:
  int fd_;
  std::string buffer_;
  bool end_ = false;
};

struct AutomationLoopIo {
  int input = 0;    // commands, one a line
  int quitFd = -1;  // readable once the program is asked to end (-1: never)
  // One answer line; false when it could not be written.
  std::function<bool(const std::string& line)> write;
  // Between commands, with a window: one turn of its real-time loop, which
  // says how long the loop may wait for a command before the next turn.
  // Empty: frames run only for commands (a virtual clock).
  std::function<double()> live;
  // The engine has ended (the game quit by itself).
  std::function<bool()> ended;
};

// Reads and answers commands until "quit", the end of the input, the end
// of the engine or a quit signal, whichever comes first; a signal is seen
// within a command's frames too (see AutomationRunner::setInterrupt), never
// only when more input comes. 0, or 1 when an answer could not be written.
int runAutomationLoop(AutomationSession& session, const AutomationLoopIo& io);

}  // namespace desktop
