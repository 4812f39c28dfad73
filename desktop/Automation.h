#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"

namespace desktop {

// What the automation protocol can do to the running program. Points are
// design units in window space (origin bottom-left).
class AutomationDriver {
 public:
  virtual ~AutomationDriver() = default;
  virtual void advance(double seconds) = 0;
  virtual void touch(engine::TouchPhase phase, engine::Vec2 designPoint) = 0;
  virtual void backKey() = 0;
  // A press and release of a play or shortcut key with its modifier bits.
  virtual void key(engine::KeyCode key, unsigned modifiers) = 0;
  // The same for a digit key (0 to 9), which the deal-number entry types.
  virtual void digitKey(int digit, unsigned modifiers) {
    static_cast<void>(digit);
    key(engine::KeyCode::Digit, modifiers);
  }
  virtual void resize(int widthPx, int heightPx) = 0;
  virtual void background() = 0;
  virtual void foreground() = 0;
  // A file dropped onto the window.
  virtual void dropFile(const std::string& path) = 0;
  // Lays `deck` as the next deal (the deal takes the last entry first);
  // false with a reason when there is no table to deal on.
  virtual bool deal(const std::vector<std::pair<int, int>>& deck, std::string& error) = 0;
  virtual nlohmann::json state() = 0;
  // The first node named `name` (depth first, under the first node named
  // `under` when that is not empty; with `shownOnly`, the first that is shown,
  // so one of several copies of a layout can be told apart):
  // {"found":false} or its box, visibility and text.
  virtual nlohmann::json find(const std::string& name, const std::string& under, bool shownOnly) = 0;
  // False with a reason when no picture could be taken.
  virtual bool screenshot(const std::string& path, std::string& error) = 0;
  // The classic numbered deal `number` on the table; false with a reason
  // when there is no table to deal on.
  virtual bool dealNumber(int number, std::string& error) {
    (void)number;
    error = "no table";
    return false;
  }
  // Solve-from-here starts on the table; false with a reason when it cannot.
  virtual bool solve(std::string& error) {
    error = "no table";
    return false;
  }
  virtual void quit() = 0;
  // One of the game's native entry points, called the way the host calls
  // it; the session has checked the arguments against the entry's.
  using HostArg = std::variant<int, float, std::string>;
  virtual void hostEntry(const std::string& entry, const std::vector<HostArg>& args) = 0;
};

// One JSON command a line in, one JSON answer a line out. A malformed or
// unknown command answers {"ok":false,"error":...} and changes nothing.
class AutomationSession {
 public:
  explicit AutomationSession(AutomationDriver& driver) : driver_(driver) {}

  std::string handleLine(const std::string& line);
  bool quitRequested() const { return quit_; }

  // Frames a tap or a drag step lasts, so handlers see the phases on
  // separate frames as they would with a real mouse.
  static constexpr double kFrame = 1.0 / 60.0;

 private:
  nlohmann::json handle(const nlohmann::json& cmd);

  AutomationDriver& driver_;
  bool quit_ = false;
};

}  // namespace desktop
