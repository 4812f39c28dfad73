// The desktop program: the game in an SDL window, or driven line by line
// through the automation protocol (see docs/automation.md).
#include <SDL.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <langinfo.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/Automation.h"
#include "desktop/AutomationLoop.h"
#include "desktop/AutomationRunner.h"
#include "desktop/DataDirLock.h"
#include "desktop/DesktopHost.h"
#include "desktop/InstanceSocket.h"
#include "desktop/QuitSignals.h"
#include "desktop/WindowShape.h"
#include "desktop/WindowState.h"
#include "engine/app/Application.h"
#include "engine/app/SceneManager.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/GameApp.h"

#ifndef FREECELL_ASSET_DIR
#define FREECELL_ASSET_DIR "assets"
#endif

namespace {

// Exit status of a program that found its data directory in use.
constexpr int kExitDataDirInUse = 3;
// Allocations from this size up get pages of their own (see main).
constexpr int kLargeBlockBytes = 1 << 20;

// A start-up refusal: always on standard error; in a window session also in
// a message box, since a game started from a menu has no terminal to read.
void tellPlayer(const std::string& text, bool showBox) {
  std::fprintf(stderr, "freecell: %s\n", text.c_str());
  if (showBox) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "FreeCell", text.c_str(), nullptr);
}

// Missing, not a folder, or empty: nothing in it could load, and one line
// saying where we looked says more than a line for every file.
bool assetFolderUsable(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return false;
  return std::filesystem::directory_iterator(dir, ec) != std::filesystem::directory_iterator() && !ec;
}

// The host's orientation lock on the desktop: landscape or portrait turns the
// window to that shape, about as large as it was and inside the screen;
// automatic leaves the shape to the player. The player's window remembers
// its turns (the keeper); an offscreen frame is only resized.
void shapeWindow(engine::Backend* backend, desktop::WindowKeeper* keeper, int orientation) {
  if (backend == nullptr) return;
  if (keeper != nullptr) {
    keeper->turn(orientation);
    return;
  }
  auto* sdl = dynamic_cast<engine::SdlBackend*>(backend);
  if (sdl != nullptr && !sdl->isOffscreen()) {
    desktop::turnWindow(sdl->getWindow(), orientation);
    return;
  }
  const auto size = desktop::orientedWindowSize(orientation, backend->getFrameSize(), engine::Size());
  if (size) backend->setFrameSize(static_cast<int>(size->width), static_cast<int>(size->height));
}

// A program starts in the "C" locale, whose characters stop at ASCII, and
// Xlib converts window titles through it: SDL's "FreeCell — Deal 617" then
// never reaches _NET_WM_NAME. Only the character type is taken, from the
// environment or else C.UTF-8, so printf, strtod and every number the
// program writes or reads keep the C locale's decimal point.
void useUtf8Characters() {
  const char* chosen = std::setlocale(LC_CTYPE, "");
  if (chosen == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

int runAutomation(engine::Backend& backend, GameApp& app, desktop::AutomationRunner::Screenshot shot,
                  bool virtualClock) {
  auto& sm = engine::SceneManager::getInstance();
  sm.setBackend(&backend);
  if (!app.applicationDidFinishLaunching()) return 1;
  desktop::AutomationRunner runner(backend, virtualClock, std::move(shot));
  const desktop::QuitSignals& signals = desktop::QuitSignals::install();
  runner.setInterrupt([&signals] { return signals.raised(); });
  desktop::AutomationSession session(runner);
  desktop::AutomationLoopIo io;
  io.input = STDIN_FILENO;
  io.quitFd = signals.fd();
  io.write = [](const std::string& answer) { return static_cast<bool>(std::cout << answer << std::endl); };
  if (!virtualClock) io.live = [&runner] { return runner.live(); };
  io.ended = [&sm] { return sm.isEnded(); };
  const int status = desktop::runAutomationLoop(session, io);
  if (!sm.isEnded()) sm.end();
  return status;
}

// Without --headless the program is for a display: with none to be found,
// SDL would fall back to its offscreen driver and play on unseen. A driver
// named in SDL_VIDEODRIVER is the caller's choice.
bool noDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Large blocks (decoded pictures, decoder surfaces, upload copies) are
  // mapped for themselves and unmapped when freed. Left to itself glibc
  // raises this threshold after the first large free, and later blocks of
  // that size stay in its arenas once freed: 15 MB of a dealt table's
  // resident memory.
  mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
  useUtf8Characters();
  std::string error;
  auto options = desktop::parseArguments(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "freecell: %s\n%s", error.c_str(), desktop::usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(desktop::usage().c_str(), stdout);
    return 0;
  }

  if (!options->headless && noDisplay()) {
    std::fprintf(stderr,
                 "freecell: no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "to play without a window, run freecell --automation --headless\n");
    return 2;
  }

  // A reader that goes away must not kill the program mid-write: writes then
  // fail, and the automation loop stops on its own.
  std::signal(SIGPIPE, SIG_IGN);
  const bool windowSession = !options->automation;

  // An installed program finds its assets beside itself; one in the build
  // tree uses the sources'.
  const std::string assetDir =
      options->assetDir.empty()
          ? desktop::findAssetDir(desktop::programPath(argc > 0 ? argv[0] : nullptr), FREECELL_ASSET_DIR)
          : options->assetDir;
  if (!assetFolderUsable(assetDir)) {
    std::error_code ec;
    const std::string where = std::filesystem::absolute(assetDir, ec).string();
    tellPlayer("the asset folder was not found (looked in " + (ec ? assetDir : where) + "); use --assets DIR",
               windowSession);
    return 1;
  }

  // One game per data directory, settled before anything in it is touched.
  if (options->dataDir.empty()) options->dataDir = desktop::defaultDataDir();
  {
    std::error_code ec;
    std::filesystem::create_directories(options->dataDir, ec);
  }
  const desktop::DataDirLock dataDirLock(options->dataDir);
  if (dataDirLock.state() == desktop::DataDirLock::State::HeldElsewhere) {
    const std::string holder = dataDirLock.detail().empty() ? "" : " (" + dataDirLock.detail() + ")";
    // A player who starts the game again wants the one already running.
    if (windowSession &&
        desktop::InstanceSocket::askToRaise(options->dataDir) == desktop::InstanceSocket::Answer::Raised) {
      std::fprintf(
          stderr,
          "freecell: FreeCell%s is already running on the data directory %s; its window is brought to the front\n",
          holder.c_str(), options->dataDir.c_str());
      return kExitDataDirInUse;
    }
    tellPlayer("another FreeCell" + holder + " is already using the data directory " + options->dataDir +
                   "; only one may run on it at a time",
               windowSession);
    return kExitDataDirInUse;
  }
  if (dataDirLock.state() == desktop::DataDirLock::State::Unusable) {
    tellPlayer("cannot lock the data directory " + options->dataDir + " (" + dataDirLock.detail() +
                   "); without the lock a second FreeCell could run on it too, so this one stops",
               windowSession);
    return kExitDataDirInUse;
  }
  // From here a signal ends the game the way its close button does; a
  // refusal's message box above still ends at once.
  desktop::QuitSignals& quitSignals = desktop::QuitSignals::install();
  // The next start on this directory finds the window through it; a
  // headless run has none to show.
  std::unique_ptr<desktop::InstanceSocket> door;
  if (dataDirLock.state() == desktop::DataDirLock::State::Held && !options->headless) {
    door = std::make_unique<desktop::InstanceSocket>(options->dataDir, [] {
      // Before the window exists the request is kept by nobody, and needs
      // no keeping: a new window opens in front.
      engine::SdlBackend::requestRaise();
      return true;
    });
  }

  engine::Backend* backendForHost = nullptr;
  desktop::WindowKeeper* keeperForHost = nullptr;
  desktop::DesktopHost host(
      *options, [&backendForHost, &keeperForHost](int o) { shapeWindow(backendForHost, keeperForHost, o); },
      [&backendForHost](const std::string& title) {
        if (backendForHost != nullptr) backendForHost->setWindowTitle(title);
      });
  if (dataDirLock.state() == desktop::DataDirLock::State::NotLockable) {
    engine::logWarning("cannot lock %s (%s); a second program on this directory would not be stopped",
                       dataDirLock.path().c_str(), dataDirLock.detail().c_str());
  }

  auto& files = engine::FileUtils::getInstance();
  files.setWritablePath(host.dataDir());
  // A game killed while writing a file leaves its temporary behind; with the
  // directory ours, no write of another program can be under way.
  if (dataDirLock.state() == desktop::DataDirLock::State::Held) {
    files.removeUnfinishedWrites(host.dataDir());
  }
  files.addSearchPath(assetDir);
  engine::logInfo("freecell: assets in %s", assetDir.c_str());
  host.readConfig();

  GameApp app;
  app.initGLContextAttrs();
  engine::SceneManager::getInstance().setFileDropHandler(
      [&host](const std::string& path) { host.photoPicker().fileDropped(path); });

  // The window's class and the Wayland app id name the menu entry
  // (org.freecell.FreeCell.desktop), so the desktop shows its icon and
  // groups the window with its launcher.
  setenv("SDL_VIDEO_X11_WMCLASS", desktop::kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop::kAppId, 0);

  engine::SdlBackendConfig config;
  config.width = 1280;
  config.height = 720;
  config.surface = engine::Application::getGLContextAttrs();
  config.offscreen = options->headless;
  if (options->headless) {
    // Nobody listens to a headless run: sound goes to SDL's dummy device
    // unless the caller chose a driver, so a machine without one logs no
    // audio errors.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A virtual clock: frames run back to back, nothing waits for a display.
    config.frameInterval = 0;
    config.vsync = false;
  }
  // The player's window is placed before it is first shown.
  config.hidden = windowSession;
  if (!options->automation) {
    // Making the window and its GL context is most of the time to the first
    // frame; the splash's pictures decode meanwhile, for the size the
    // window will come back at.
    desktop::WindowState stored;
    const bool restored = desktop::readWindowState(engine::SettingsStore::getInstance(), stored);
    GameApp::prefetchFirstFrame(static_cast<float>(restored ? stored.width : config.width),
                                static_cast<float>(restored ? stored.height : config.height));
  }
  std::unique_ptr<engine::SdlBackend> sdl = engine::SdlBackend::create(config);
  if (sdl && !sdl->isOffscreen()) {
    desktop::setWindowIcon(sdl->getWindow(), files.fullPathForFilename(desktop::kWindowIconFile));
  }

  int status = 0;
  if (options->automation) {
    if (sdl) {
      backendForHost = sdl.get();
      engine::SdlBackend* raw = sdl.get();
      const bool headless = options->headless;
      // Headless, frames are drawn only for a screenshot.
      if (headless) engine::SceneManager::getInstance().setRenderEachFrame(false);
      status = runAutomation(
          *sdl, app,
          [raw, headless](const std::string& path, std::string& why) {
            if (headless) {
              int w = 0, h = 0;
              std::vector<unsigned char> rgba;
              if (engine::SceneManager::getInstance().capturePixels(w, h, rgba) &&
                  engine::Image::savePng(path, w, h, rgba)) {
                return true;
              }
            } else if (raw->saveScreenshot(path)) {
              return true;
            }
            why = "could not write " + path;
            return false;
          },
          headless);
    } else if (options->headless) {
      // No GL at all: play on, without pictures.
      engine::logWarning("no offscreen renderer; screenshots are unavailable");
      engine::HeadlessBackend headless(1280, 720);
      backendForHost = &headless;
      status = runAutomation(headless, app, nullptr, true);
    } else {
      std::fprintf(stderr, "freecell: cannot open a window (try --headless)\n");
      status = 1;
    }
  } else {
    if (!sdl) {
      std::fprintf(stderr, "freecell: cannot open a window\n");
      return 1;
    }
    backendForHost = sdl.get();
    engine::SceneManager::getInstance().setQuitRequestHandler([] { engine::SceneManager::getInstance().end(); });
    // A signal ends the game as its close button does, the window's size and
    // place kept.
    quitSignals.forward([] {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    // The window comes back as the player left it, inside the screens of
    // this run; automation runs keep the plain 1280 x 720 their scripts
    // expect.
    desktop::WindowKeeper keeper(*sdl);
    keeper.open(engine::SettingsStore::getInstance());
    keeperForHost = &keeper;
    // Kept while the engine's store is still open: saving after the run
    // would open the store a second time, which a store another program
    // holds locked makes slow.
    bool windowSaved = false;
    engine::SceneManager::getInstance().setEndingHandler([&keeper, &windowSaved] {
      keeper.save(engine::SettingsStore::getInstance());
      windowSaved = true;
    });
    status = app.run(*sdl);
    keeperForHost = nullptr;
    if (!windowSaved) keeper.save(engine::SettingsStore::getInstance());
  }
  backendForHost = nullptr;
  // Nothing may post to the window's queue once it is gone.
  quitSignals.stopForwarding();
  door.reset();
  // The picker's threads end before the engine they report to.
  host.photoPicker().shutdown();
  engine::SceneManager::destroyInstance();
  return status;
}
