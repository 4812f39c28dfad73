#pragma once

#include <functional>

#include "desktop/Automation.h"

namespace engine {
class Backend;
}

namespace desktop {

// Drives the real program for the automation protocol: input goes through the
// scene manager's queue exactly as the window's would, and time advances in
// frames of 1/60 s (waiting in real time unless the clock is virtual).
class AutomationRunner : public AutomationDriver {
 public:
  using Screenshot = std::function<bool(const std::string& path, std::string& error)>;
  AutomationRunner(engine::Backend& backend, bool virtualClock, Screenshot screenshot);

  void advance(double seconds) override;
  void touch(engine::TouchPhase phase, engine::Vec2 designPoint) override;
  void backKey() override;
  void key(engine::KeyCode key, unsigned modifiers) override;
  void digitKey(int digit, unsigned modifiers) override;
  void resize(int widthPx, int heightPx) override;
  void background() override;
  void foreground() override;
  void dropFile(const std::string& path) override;
  bool deal(const std::vector<std::pair<int, int>>& deck, std::string& error) override;
  nlohmann::json state() override;
  nlohmann::json find(const std::string& name, const std::string& under, bool shownOnly) override;
  bool screenshot(const std::string& path, std::string& error) override;
  bool dealNumber(int number, std::string& error) override;
  bool solve(std::string& error) override;
  void quit() override;
  void hostEntry(const std::string& entry, const std::vector<HostArg>& args) override;

  // Checked before every frame of a command: once it says so, the command
  // runs no more frames (the program is asked to end).
  void setInterrupt(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }
  // With a real clock, between commands: one turn of the window's own frame
  // loop (its input delivered, what is due stepped in real time, the picture
  // drawn), so the window stays live while a script thinks. Returns how long
  // the caller may wait before the next turn.
  double live();

 private:
  void frame();

  engine::Backend& backend_;
  bool virtualClock_;
  Screenshot screenshot_;
  double lag_ = 0;  // leftover of an advance shorter than a frame
  std::function<bool()> interrupted_;
  double lastFrameAt_ = -1;   // the backend's clock at the last frame
  bool lastTurnBusy_ = true;  // something moved at the last frame
};

// The table as the automation "state" answer shows it.
nlohmann::json describeTable();
// The automation "find" answer for the running scene.
nlohmann::json describeNode(const std::string& name, const std::string& under, bool shownOnly = false);

}  // namespace desktop
