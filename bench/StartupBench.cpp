#include <SDL_opengles2.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "support/TestApp.h"

// Start-up cost.
//  - The loading scene's 23 steps (21 sounds, then the two sprite sheets, one
//    a frame) as the main thread pays for them: headless (game and engine
//    code only; sounds are recorded, nothing is drawn) and offscreen on the
//    real renderer and mixer. Each has to fit a 60 Hz frame. Frame 1 also
//    carries the first draw; the frame that builds the table after the
//    splash is reported beside them.
//  - The real program, from fork to its answer to a one-frame advance, that
//    is to the first frame drawn; the aim is 250 ms.
// The headline time of the step benchmarks is each boot's slowest step.
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBudget = 1.0 / 60.0;
constexpr double kFirstFrameBudget = 0.250;
constexpr int kSoundSteps = 21;
constexpr int kSteps = kSoundSteps + 2;
// A frame from each sheet, to tell which step loaded it.
constexpr const char* kGameSheetFrame = "add_button.png";
constexpr const char* kPokerSheetFrame = "back_1.png";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void resetGameSingletons() {
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
}

std::string makeTempDir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern + "/";
}

// Per-step times over all boots of one benchmark run.
class StepTimes {
 public:
  void add(int step, double s) {
    const auto i = static_cast<size_t>(step - 1);
    sum_[i] += s;
    worst_[i] = std::max(worst_[i], s);
    bootWorst_ = std::max(bootWorst_, s);
  }
  // The slowest step of the boot that just ended; starts the next boot.
  double endBoot() {
    const double w = bootWorst_;
    bootWorst_ = 0;
    ++boots_;
    return w;
  }
  void addLaunch(double s) { launch_ += s; }
  void addHandOver(double s) {
    handOver_ += s;
    handOverWorst_ = std::max(handOverWorst_, s);
  }
  void addBackend(double s) { backend_ += s; }

  void report(benchmark::State& state) const {
    if (boots_ == 0) return;
    const double n = boots_;
    double total = 0;
    double sounds = 0;
    double soundWorst = 0;
    double worst = 0;
    size_t slowest = 0;
    size_t slowestSound = 0;
    for (size_t i = 0; i < sum_.size(); ++i) {
      total += sum_[i];
      if (i < kSoundSteps) {
        sounds += sum_[i];
        soundWorst = std::max(soundWorst, worst_[i]);
        if (sum_[i] > sum_[slowestSound]) slowestSound = i;
      }
      worst = std::max(worst, worst_[i]);
      if (sum_[i] > sum_[slowest]) slowest = i;
    }
    auto ms = [](double s) { return s * 1e3; };
    if (backend_ > 0) state.counters["backend_ms"] = ms(backend_ / n);
    state.counters["launch_ms"] = ms(launch_ / n);
    state.counters["step_mean_ms"] = ms(total / (n * kSteps));
    state.counters["step_worst_ms"] = ms(worst);
    state.counters["slowest_step"] = static_cast<double>(slowest + 1);
    state.counters["slowest_mean_ms"] = ms(sum_[slowest] / n);
    state.counters["sound_mean_ms"] = ms(sounds / (n * kSoundSteps));
    state.counters["sound_worst_ms"] = ms(soundWorst);
    state.counters["slowest_sound_step"] = static_cast<double>(slowestSound + 1);
    state.counters["sheet_game_ms"] = ms(sum_[kSoundSteps] / n);
    state.counters["sheet_poker_ms"] = ms(sum_[kSoundSteps + 1] / n);
    // Share of the 16.7 ms frame the worst step ever took; above 1 it drops a frame.
    state.counters["worst_per_frame"] = worst / kFrameBudget;
    // The frame that builds the table and deals: not a loading step, but
    // the same budget.
    state.counters["handover_ms"] = ms(handOver_ / n);
    state.counters["handover_per_frame"] = handOverWorst_ / kFrameBudget;
  }

 private:
  std::array<double, kSteps> sum_{};
  std::array<double, kSteps> worst_{};
  double bootWorst_ = 0;
  double launch_ = 0;
  double backend_ = 0;
  double handOver_ = 0;
  double handOverWorst_ = 0;
  int boots_ = 0;
};

// What frame `step` must have done, checked after it on the headless boot,
// where the recorded sounds and the sprite-frame cache show it. Empty when
// the frame did its step.
std::string checkStep(harness::TestApp& app, int step) {
  int preloads = 0;
  for (const std::string& call : app.sounds().calls()) preloads += call.rfind("preloadEffect ", 0) == 0;
  const auto& frames = engine::SpriteFrameCache::getInstance();
  const bool game = frames.getSpriteFrameByName(kGameSheetFrame) != nullptr;
  const bool poker = frames.getSpriteFrameByName(kPokerSheetFrame) != nullptr;
  const int expectSounds = std::min(step, kSoundSteps);
  const bool expectGame = step > kSoundSteps;
  const bool expectPoker = step > kSoundSteps + 1;
  if (preloads == expectSounds && game == expectGame && poker == expectPoker) return {};
  return "after frame " + std::to_string(step) + ": " + std::to_string(preloads) + " sounds preloaded, game sheet " +
         (game ? "in" : "not in") + ", card sheet " + (poker ? "in" : "not in") +
         " the cache; the loading scene no longer does one step a frame";
}

bool tableIsUp() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  return scene != nullptr && scene->getChildByName("GameScene") != nullptr;
}

// Runs frames until the one that puts the table up and returns its time;
// negative when no table came within twice the splash's minimum time.
template <typename Frame>
double timeHandOver(Frame frame) {
  for (int i = 0; i < 420; ++i) {
    const Clock::time_point start = Clock::now();
    frame();
    const double s = seconds(Clock::now() - start);
    if (tableIsUp()) return s;
  }
  return -1;
}

void BM_LoadingStepsHeadless(benchmark::State& state) {
  StepTimes times;
  for (auto _ : state) {
    resetGameSingletons();
    harness::TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    options.launch = false;
    harness::TestApp app([] { return std::make_unique<GameApp>(); }, options);
    const Clock::time_point launchStart = Clock::now();
    const bool launched = app.launch();
    times.addLaunch(seconds(Clock::now() - launchStart));
    if (!launched) {
      state.SkipWithError("GameApp did not launch");
      break;
    }
    std::string fault;
    for (int step = 1; step <= kSteps && fault.empty(); ++step) {
      const Clock::time_point start = Clock::now();
      app.step(harness::TestApp::kFrame);
      times.add(step, seconds(Clock::now() - start));
      fault = checkStep(app, step);
    }
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
    const double handOver = timeHandOver([&app] { app.step(harness::TestApp::kFrame); });
    if (handOver < 0) {
      state.SkipWithError("the table never came");
      break;
    }
    times.addHandOver(handOver);
    state.SetIterationTime(times.endBoot());
  }
  resetGameSingletons();
  times.report(state);
}
BENCHMARK(BM_LoadingStepsHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The game on the real renderer and mixer, the way the program runs it, with
// a fresh backend every boot so no decoded sound or texture carries over.
class OffscreenBoot {
 public:
  explicit OffscreenBoot(engine::SdlBackend& backend) : writable_(makeTempDir("fc-bench-data")) {
    engine::SceneManager::destroyInstance();
    resetGameSingletons();
    engine::FileUtils& files = engine::FileUtils::getInstance();
    files.setWritablePath(writable_);
    files.setSearchPaths({FREECELL_SOURCE_DIR "/assets"});
    engine::SceneManager::getInstance().setBackend(&backend);
    app_ = std::make_unique<GameApp>();
    app_->initGLContextAttrs();
  }
  ~OffscreenBoot() {
    engine::SceneManager::getInstance().end();
    app_.reset();
    engine::SceneManager::destroyInstance();
    engine::AutoreleasePool::instance().drain();
    engine::FileUtils::destroyInstance();
    resetGameSingletons();
    std::error_code ec;
    if (!writable_.empty()) fs::remove_all(writable_, ec);
  }
  OffscreenBoot(const OffscreenBoot&) = delete;
  OffscreenBoot& operator=(const OffscreenBoot&) = delete;

  bool launch() { return app_->applicationDidFinishLaunching(); }
  // One frame, including the GPU work it queued (llvmpipe draws on the CPU,
  // and the program's next frame would wait for it).
  void frame() {
    engine::SceneManager::getInstance().mainLoop(static_cast<float>(kFrameBudget));
    glFinish();
  }

 private:
  std::string writable_;
  std::unique_ptr<GameApp> app_;
};

// Only errors get through; the host's "method not found" warnings would bury
// the benchmark's table.
class QuietLog {
 public:
  QuietLog()
      : previous_(engine::setLogSink([](engine::LogLevel level, const std::string& line) {
          if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %s\n", line.c_str());
        })) {}
  ~QuietLog() { engine::setLogSink(std::move(previous_)); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  engine::LogSink previous_;
};

void BM_LoadingStepsOffscreen(benchmark::State& state) {
  // A device that opens everywhere, so the effects are really decoded as on
  // a machine with sound; without one the player stays silent and loads nothing.
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  QuietLog quiet;
  StepTimes times;
  engine::SdlBackendConfig config;
  config.width = 1280;
  config.height = 720;
  config.offscreen = true;
  config.vsync = false;
  config.frameInterval = 0;  // no pacing sleep inside the timed frame
  for (auto _ : state) {
    const Clock::time_point backendStart = Clock::now();
    std::unique_ptr<engine::SdlBackend> backend = engine::SdlBackend::create(config);
    times.addBackend(seconds(Clock::now() - backendStart));
    if (!backend) {
      state.SkipWithError("no offscreen GL context");
      break;
    }
    {
      OffscreenBoot boot(*backend);
      const Clock::time_point launchStart = Clock::now();
      const bool launched = boot.launch();
      times.addLaunch(seconds(Clock::now() - launchStart));
      if (!launched) {
        state.SkipWithError("GameApp did not launch");
        break;
      }
      for (int step = 1; step <= kSteps; ++step) {
        const Clock::time_point start = Clock::now();
        boot.frame();
        times.add(step, seconds(Clock::now() - start));
      }
      const double handOver = timeHandOver([&boot] { boot.frame(); });
      if (handOver < 0) {
        state.SkipWithError("the table never came");
        break;
      }
      times.addHandOver(handOver);
    }
    state.SetIterationTime(times.endBoot());
  }
  times.report(state);
}
BENCHMARK(BM_LoadingStepsOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The program beside this benchmark in the build directory.
std::string programPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path program = self.parent_path() / "freecell";
  return fs::exists(program, ec) ? program.string() : std::string();
}

struct Run {
  double firstAnswer = 0;  // seconds from fork
  double exit = 0;
  std::string answer;
  int status = -1;
  std::string fault;
};

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Runs `freecell --automation --headless` on a fresh data directory, feeds it
// a one-frame advance and quit, and times the first answer line.
Run runProgram(const std::string& program, bool dummyAudio) {
  Run run;
  const std::string dataDir = makeTempDir("fc-bench-run");
  if (dataDir.empty()) {
    run.fault = "cannot create a data directory";
    return run;
  }
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    run.fault = "pipe failed";
    return run;
  }
  // Everything the child needs is built before the fork: other threads of
  // this process may hold the allocator's lock at that moment.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!dummyAudio || std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
  }
  if (dummyAudio) env.emplace_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* argv[] = {"freecell", "--automation", "--headless", "--data-dir", dataDir.c_str(), nullptr};

  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::execve(program.c_str(), const_cast<char* const*>(argv), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    run.fault = "fork failed";
    return run;
  }
  // Both lines at once: the program reads them only once it has launched.
  if (!writeAll(in[1], "{\"cmd\":\"advance\",\"seconds\":0.0167}\n{\"cmd\":\"quit\"}\n")) {
    run.fault = "the program closed its input";
  }
  ::close(in[1]);

  std::string text;
  char buf[512];
  bool answered = false;
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (!answered && text.find('\n') != std::string::npos) {
      run.firstAnswer = seconds(Clock::now() - start);
      answered = true;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exit = seconds(Clock::now() - start);
  run.status = status;
  run.answer = text.substr(0, text.find('\n'));
  if (run.fault.empty() && !answered) run.fault = "no answer from the program";
  if (run.fault.empty() && run.answer != "{\"ok\":true}") run.fault = "first answer was " + run.answer;
  if (run.fault.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    run.fault = "the program did not exit cleanly (status " + std::to_string(status) + ")";
  }
  std::error_code ec;
  fs::remove_all(dataDir, ec);
  return run;
}

// Arg 0: the environment as it is (here no sound device: the mixer probes
// ALSA and gives up); arg 1: SDL's dummy device, which opens at once.
void BM_ProcessStartToFirstFrame(benchmark::State& state) {
  const std::string program = programPath();
  if (program.empty()) {
    state.SkipWithError("no freecell program beside the benchmark; build the freecell target");
    return;
  }
  // A program that dies before reading its input must not take us along.
  ::signal(SIGPIPE, SIG_IGN);
  const bool dummyAudio = state.range(0) != 0;
  double first = 0;
  double worst = 0;
  double exit = 0;
  for (auto _ : state) {
    const Run run = runProgram(program, dummyAudio);
    if (!run.fault.empty()) {
      state.SkipWithError(run.fault.c_str());
      break;
    }
    state.SetIterationTime(run.firstAnswer);
    first += run.firstAnswer;
    worst = std::max(worst, run.firstAnswer);
    exit += run.exit;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["first_frame_ms"] = first / n * 1e3;
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["exit_ms"] = exit / n * 1e3;
  // Share of the 250 ms aim the mean start took; above 1 it misses.
  state.counters["per_250ms"] = first / n / kFirstFrameBudget;
}
BENCHMARK(BM_ProcessStartToFirstFrame)
    ->ArgName("dummy_audio")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace
