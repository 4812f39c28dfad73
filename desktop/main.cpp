// The desktop program: the game in an SDL window, or driven line by line
// through the automation protocol (see README).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/Automation.h"
#include "desktop/AutomationRunner.h"
#include "desktop/DesktopHost.h"
#include "desktop/WindowState.h"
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

// Window shapes for the host's orientation lock: a landscape or portrait
// window that fits a common 1080p screen.
void shapeWindow(engine::Backend* backend, int orientation) {
  if (backend == nullptr) return;
  const engine::Size size = backend->getFrameSize();
  const bool landscape = size.width > size.height;
  if (orientation == 1 && !landscape) backend->setFrameSize(1280, 720);
  if (orientation == 2 && landscape) backend->setFrameSize(540, 960);
}

int runAutomation(engine::Backend& backend, GameApp& app, desktop::AutomationRunner::Screenshot shot, bool virtualClock) {
  auto& sm = engine::SceneManager::getInstance();
  sm.setBackend(&backend);
  if (!app.applicationDidFinishLaunching()) return 1;
  desktop::AutomationRunner runner(backend, virtualClock, std::move(shot));
  desktop::AutomationSession session(runner);
  std::string line;
  while (!session.quitRequested() && !sm.isEnded() && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    std::cout << session.handleLine(line) << std::endl;
  }
  if (!sm.isEnded()) sm.end();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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

  engine::Backend* backendForHost = nullptr;
  desktop::DesktopHost host(*options, [&backendForHost](int o) { shapeWindow(backendForHost, o); });

  auto& files = engine::FileUtils::getInstance();
  files.setWritablePath(host.dataDir());
  // An installed program finds its assets beside itself; one in the build
  // tree uses the sources'.
  const std::string assets =
      options->assetDir.empty()
          ? desktop::findAssetDir(desktop::programPath(argc > 0 ? argv[0] : nullptr), FREECELL_ASSET_DIR)
          : options->assetDir;
  files.addSearchPath(assets);
  engine::logInfo("freecell: assets in %s", assets.c_str());

  GameApp app;
  app.initGLContextAttrs();

  // The window's class and the Wayland app id name the menu entry
  // (org.freecell.FreeCell.desktop), so the desktop shows its icon and
  // groups the window with its launcher.
  setenv("SDL_VIDEO_X11_WMCLASS", desktop::kAppId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktop::kAppId, 0);

  engine::SdlBackendConfig config;
  config.width = 1280;
  config.height = 720;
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
      status = runAutomation(*sdl, app, [raw, headless](const std::string& path, std::string& why) {
        if (headless) {
          int w = 0, h = 0;
          std::vector<unsigned char> rgba;
          if (engine::SceneManager::getInstance().capturePixels(w, h, rgba) && engine::Image::savePng(path, w, h, rgba)) {
            return true;
          }
        } else if (raw->saveScreenshot(path)) {
          return true;
        }
        why = "could not write " + path;
        return false;
      }, headless);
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
    // The window comes back as the player left it; automation runs keep
    // the plain 1280 x 720 their scripts expect.
    desktop::WindowKeeper keeper(sdl->getWindow());
    keeper.restore(engine::SettingsStore::getInstance());
    status = app.run(*sdl);
    keeper.save(engine::SettingsStore::getInstance());
  }
  backendForHost = nullptr;
  engine::SceneManager::destroyInstance();
  return status;
}
