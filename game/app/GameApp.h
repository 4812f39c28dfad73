#pragma once

#include "engine/app/Application.h"
#include "game/host/NativeEntryPoints.h"

// The application object: prepares the engine, tells the host which screen
// orientation to hold, warms the texture cache with the player's photos and
// starts the loading scene; relays size changes to the table and dialogs,
// and the host's requests for the exit dialog and the table.
class GameApp : public engine::Application, public host::GameShell {
 public:
  // Points the language table at the host (followHostLocale).
  GameApp();
  ~GameApp() override = default;

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationScreenSizeChanged(int newWidth, int newHeight) override;

  void exitRequested(int orientation) override;
  void showTable() override;

  // Landscape reference size; the design width is 1280 in landscape and 720
  // in portrait, the height follows the window (fixed-width policy).
  static constexpr float DESIGN_WIDTH = 1280;
  static constexpr float DESIGN_HEIGHT = 720;

  // Before the window exists: sets the scene manager up for a window of
  // this size (pixels) and starts decoding what the first frame shows, so
  // the decoding overlaps the making of the window and its GL context.
  // applicationDidFinishLaunching sets everything again from the real window.
  static void prefetchFirstFrame(float frameWidth, float frameHeight);

  // Reads the texture key from the asset set's "config.json" and gives it to
  // the texture cache; false (and one log line) when it is missing or bad.
  static bool applyTextureKey();

  // Points the language table at the host's language and country, asked on
  // every lookup: the host may answer differently after a SIM change.
  static void followHostLocale();
};
