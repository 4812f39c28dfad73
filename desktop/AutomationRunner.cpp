#include "desktop/AutomationRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "desktop/ScreenshotTarget.h"
#include "engine/app/SceneManager.h"
#include "engine/backend/Backend.h"
#include "engine/scene/Scene.h"
#include "game/host/NativeEntryPoints.h"
#include "game/table/GameScene.h"

namespace desktop {

AutomationRunner::AutomationRunner(engine::Backend& backend, bool virtualClock, Screenshot screenshot)
    : backend_(backend), virtualClock_(virtualClock), screenshot_(std::move(screenshot)) {}

void AutomationRunner::frame() {
  auto& sm = engine::SceneManager::getInstance();
  std::vector<engine::InputEvent> input;
  backend_.pollInput(input);
  for (const auto& e : input) sm.postInput(e);
  const auto start = std::chrono::steady_clock::now();
  sm.mainLoop(static_cast<float>(AutomationSession::kFrame));
  if (!virtualClock_) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(AutomationSession::kFrame));
    lastFrameAt_ = backend_.now();
    lastTurnBusy_ = sm.getIdleTime() <= sm.getAnimationInterval();
  }
}

double AutomationRunner::live() {
  // The longest wait between turns: the window's own events (a click, an
  // expose) reach the program only when it looks.
  constexpr double kLongestWait = AutomationSession::kFrame;
  auto& sm = engine::SceneManager::getInstance();
  if (virtualClock_ || sm.isEnded()) return -1;
  std::vector<engine::InputEvent> input;
  backend_.pollInput(input);
  const double now = backend_.now();
  if (lastFrameAt_ < 0) lastFrameAt_ = now;
  double dt = now - lastFrameAt_;
  if (dt < 0) dt = 0;
  // Nothing runs and nothing came: wait for the next timer, looking round
  // every so often.
  const double idle = sm.getIdleTime();
  if (input.empty() && idle > sm.getAnimationInterval() && dt < idle) return std::min(idle - dt, kLongestWait);
  // A stall while something moved (a debugger, a long command) must not
  // fling the animation to its end; after a quiet wait the time is real.
  if (dt > 0.25 && lastTurnBusy_) dt = sm.getAnimationInterval();
  lastFrameAt_ = now;
  for (const auto& e : input) sm.postInput(e);
  sm.mainLoop(static_cast<float>(dt));
  const double next = sm.getIdleTime();
  lastTurnBusy_ = next <= sm.getAnimationInterval();
  // A busy scene's frames are paced by the backend's present().
  return lastTurnBusy_ ? 0 : std::min(next, kLongestWait);
}

void AutomationRunner::advance(double seconds) {
  // Whole frames only; a remainder carries over to the next advance, so
  // many short advances add up to the right number of frames.
  lag_ += seconds;
  const double frames = std::floor(lag_ / AutomationSession::kFrame + 1e-6);
  lag_ -= frames * AutomationSession::kFrame;
  if (lag_ < 0) lag_ = 0;
  auto& sm = engine::SceneManager::getInstance();
  for (int i = 0; i < static_cast<int>(frames) && !sm.isEnded(); ++i) {
    if (interrupted_ && interrupted_()) return;
    frame();
  }
}

void AutomationRunner::touch(engine::TouchPhase phase, engine::Vec2 designPoint) {
  auto& sm = engine::SceneManager::getInstance();
  // Queued touches are in the space convertToUI() yields, not in design units, so the point is
  // converted before it is posted.
  sm.postInput(engine::TouchInput{phase, 0, sm.convertToUI(designPoint)});
}

void AutomationRunner::backKey() {
  auto& sm = engine::SceneManager::getInstance();
  // Press and release are queued together, as in key(), with no frame between them; a tap, by
  // contrast, spreads its two touches over two frames.
  sm.postInput(engine::KeyInput{engine::KeyCode::Back, true});
  sm.postInput(engine::KeyInput{engine::KeyCode::Back, false});
}

void AutomationRunner::key(engine::KeyCode key, unsigned modifiers) {
  auto& sm = engine::SceneManager::getInstance();
  sm.postInput(engine::KeyInput{key, true, modifiers});
  sm.postInput(engine::KeyInput{key, false, modifiers});
}

void AutomationRunner::digitKey(int digit, unsigned modifiers) {
  auto& sm = engine::SceneManager::getInstance();
  engine::KeyInput press{engine::KeyCode::Digit, true, modifiers};
  press.digit = digit;
  sm.postInput(press);
  press.pressed = false;
  sm.postInput(press);
}

void AutomationRunner::resize(int widthPx, int heightPx) {
  backend_.setFrameSize(widthPx, heightPx);
  // A real window reports its new size through its own event; elsewhere
  // nothing would, so the change is posted here: the size the frame took,
  // which a minimum may have raised, so the layout is made for the picture.
  if (backend_.name() != "sdl") {
    const engine::Size frame = backend_.getFrameSize();
    engine::SceneManager::getInstance().postInput(
        engine::WindowSizeInput{static_cast<int>(frame.width), static_cast<int>(frame.height)});
  }
}

void AutomationRunner::dropFile(const std::string& path) {
  engine::SceneManager::getInstance().postInput(engine::FileDropInput{path});
}

void AutomationRunner::background() {
  engine::SceneManager::getInstance().postInput(engine::LifecycleInput{engine::LifecycleKind::EnterBackground});
  // Runs the frame here because the session does not advance after this command; otherwise the
  // change would still be queued when the answer goes out. foreground() does the same.
  frame();
}

void AutomationRunner::foreground() {
  engine::SceneManager::getInstance().postInput(engine::LifecycleInput{engine::LifecycleKind::EnterForeground});
  frame();
}

bool AutomationRunner::deal(const std::vector<std::pair<int, int>>& deck, std::string& error) {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  auto* table = scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
  if (table == nullptr) {
    error = "no table yet";
    return false;
  }
  // The replay deals the kept deck again, as the new-game options' replay does.
  table->cloneList.clear();
  for (const auto& [face, suit] : deck) table->cloneList.push_back({face, suit});
  // The text form is made from the list just filled, so that both describe the same deck by the
  // time replay() runs.
  table->cloneListStr = GameScene::cardInfoListText(table->cloneList);
  table->replay();
  return true;
}

nlohmann::json AutomationRunner::state() { return describeTable(); }

namespace {

// Null when no scene is running, when the scene has no child of that name, or when the child is of
// another type. Callers have to test for it.
GameScene* runningTable() {
  engine::Scene* running = engine::SceneManager::getInstance().getRunningScene();
  return running != nullptr ? dynamic_cast<GameScene*>(running->getChildByName("GameScene")) : nullptr;
}

}  // namespace

bool AutomationRunner::dealNumber(int number, std::string& error) {
  GameScene* table = runningTable();
  if (table == nullptr) {
    error = "the table is not up yet";
    return false;
  }
  if (!table->startDeal(number)) {
    error = "not a deal number";
    return false;
  }
  return true;
}

bool AutomationRunner::solve(std::string& error) {
  GameScene* table = runningTable();
  if (table == nullptr) {
    error = "the table is not up yet";
    return false;
  }
  if (table->gameState != GameScene::STATE_PLAYING) {
    error = "no game in play";
    return false;
  }
  table->solve.solveFromHere();
  return true;
}

nlohmann::json AutomationRunner::find(const std::string& name, const std::string& under, bool shownOnly) {
  return describeNode(name, under, shownOnly);
}

bool AutomationRunner::screenshot(const std::string& path, std::string& error) {
  // An empty std::function tests false, and calling it would throw.
  if (!screenshot_) {
    error = "this backend draws nothing, so there is no picture";
    return false;
  }
  const auto target = screenshotTarget(path, error);
  // Without a target the picture is not attempted, and `error` is left as screenshotTarget() set
  // it.
  return target && screenshot_(*target, error);
}

void AutomationRunner::quit() { engine::SceneManager::getInstance().end(); }

void AutomationRunner::hostEntry(const std::string& entry, const std::vector<HostArg>& args) {
  // The session has matched the arguments to the entry; a mismatch here is
  // a fault of the protocol's own table.
  auto arg = [&args](size_t i) -> const HostArg& { return args.at(i); };
  // The type in each std::get has to match the entry's letter in the session's table, or it throws
  // std::bad_variant_access. A name that matches no branch calls nothing.
  if (entry == "Gameexit") {
    host::Gameexit(std::get<int>(arg(0)));
  } else if (entry == "ImageByPhoteComplete") {
    host::ImageByPhoteComplete(std::get<std::string>(arg(0)));
  } else if (entry == "BannerShow") {
    host::BannerShow(std::get<float>(arg(0)));
  } else if (entry == "BannerHide") {
    host::BannerHide();
  } else if (entry == "FullAdvFun") {
    host::FullAdvFun(std::get<int>(arg(0)));
  } else if (entry == "GameShow") {
    host::GameShow();
  }
}

}  // namespace desktop
