/*
 * Connects the application's life cycle to the scenes. Launch sets the frame size, orientation,
 * design resolution and texture key, then runs a scene holding the loading screen; showTable later
 * swaps that for the game table. Size changes, pausing and exit requests find the table, the
 * loading screen and the dialogs by name among the running scene's children, so those names must
 * match the ones used here.
 */
#include "game/app/GameApp.h"

#include <nlohmann/json.hpp>

#include "engine/app/SceneManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/resources/TextureContainer.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/data/AssetNames.h"
#include "game/data/CsvTables.h"
#include "game/dialogs/DialogFrame.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/LoadingScene.h"
#include "game/dialogs/ScreenSizeAware.h"
#include "game/host/HostBridge.h"
#include "game/table/GameScene.h"

namespace {

void applyDesignResolution(float frameWidth, float frameHeight) {
  auto& sm = engine::SceneManager::getInstance();
  // A square frame counts as portrait, as it does in applicationScreenSizeChanged.
  if (frameWidth > frameHeight) {
    // A window wider than the table can take at 1280 units shows more width
    // instead of squeezing the columns under the menu bar.
    sm.setMinimumWinHeight(GameScene::LANDSCAPE_MIN_WIN_HEIGHT);
    sm.setDesignResolutionSize(GameApp::DESIGN_WIDTH, GameApp::DESIGN_HEIGHT * frameWidth / GameApp::DESIGN_WIDTH);
  } else {
    // Clears the landscape minimum, which would otherwise stay in force after a turn to portrait.
    sm.setMinimumWinHeight(0);
    sm.setDesignResolutionSize(GameApp::DESIGN_HEIGHT, GameApp::DESIGN_WIDTH * frameWidth / GameApp::DESIGN_WIDTH);
  }
}

// Dialogs re-lay themselves after the table, in this order.
constexpr const char* kDialogNames[] = {"Setting",      "StartOpitionDialog", "StyleDialog",      "GameWin",
                                        "SolvedDialog", "PropDialog",         "StatisticsDialog", "UnlocktipsDialog",
                                        "ExitDialog",   "ResetDialog",        "RemoveDialog",     "DealDialog"};

// Null when no child has that name or it is not a GameScene. The scene itself must not be null.
GameScene* tableIn(engine::Scene* scene) { return dynamic_cast<GameScene*>(scene->getChildByName("GameScene")); }

// An orientation from outside, as the game's enumeration holds it: a value
// it has no name for would not even be a valid enumerator.
ScreenOrientation knownOrientation(int value, ScreenOrientation otherwise) {
  switch (value) {
    case SCREEN_LANDSCAPE:
      return SCREEN_LANDSCAPE;
    case SCREEN_PORTRAIT:
      return SCREEN_PORTRAIT;
    case SCREEN_AUTO:
      return SCREEN_AUTO;
    default:
      return otherwise;
  }
}

}  // namespace

GameApp::GameApp() { followHostLocale(); }

void GameApp::followHostLocale() {
  // Hands over two functions rather than their results, so the host is not asked for language or
  // country at this point.
  swCsvLanguage::setDeviceLocale(
      {[] { return host::HostBridge::getInstance().getDeviceLanguage(); }, [] { return host::getCurrentCountry(); }});
}

void GameApp::initGLContextAttrs() { setGLContextAttrs(engine::GLContextAttrs{8, 8, 8, 8, 24, 8}); }

bool GameApp::applyTextureKey() {
  const auto text = engine::FileUtils::getInstance().getStringFromFile("config.json");
  if (!text) {
    engine::logError("config.json: not found; encrypted textures cannot be read");
    return false;
  }
  // With exceptions turned off, malformed JSON gives a discarded value. It is not an object, so
  // the word list stays empty and parseTextureKey has the last word.
  const nlohmann::json config = nlohmann::json::parse(*text, nullptr, false);
  std::vector<std::string> words;
  // contains must come before the lookup: operator[] on a const object requires the key to exist.
  if (config.is_object() && config.contains("textureKey") && config["textureKey"].is_array()) {
    for (const auto& w : config["textureKey"]) {
      // Entries that are not strings are skipped, so they shorten the list instead of throwing in
      // get.
      if (w.is_string()) words.push_back(w.get<std::string>());
    }
  }
  const auto key = engine::parseTextureKey(words);
  if (!key) {
    engine::logError("config.json: \"textureKey\" must be four 32-bit hexadecimal words");
    return false;
  }
  engine::TextureCache::setTextureKey(key->words[0], key->words[1], key->words[2], key->words[3]);
  return true;
}

void GameApp::prefetchFirstFrame(float frameWidth, float frameHeight) {
  // Without a real frame size nothing is set, and launch falls back to its own default.
  if (frameWidth <= 0 || frameHeight <= 0) return;
  // Frame size and design resolution are set as at launch, before the loading screen's pictures
  // are requested.
  engine::SceneManager::getInstance().setFrameSize(frameWidth, frameHeight);
  applyDesignResolution(frameWidth, frameHeight);
  LoadingScene::prefetchPictures();
}

bool GameApp::applicationDidFinishLaunching() {
  auto& sm = engine::SceneManager::getInstance();
  // Only a fallback: a size already given, for instance by prefetchFirstFrame, is kept. 360 by 640
  // leads to the portrait layout.
  if (sm.getFrameSize().width <= 0 || sm.getFrameSize().height <= 0) sm.setFrameSize(360, 640);
  sm.setAnimationInterval(1.0 / 60.0);

  engine::audio().preloadBackgroundMusic(asset::BACKGROUND_MUSIC);

  // An out-of-range value is named in the log by the player record when it
  // loads; here it only must not reach the enumeration.
  const ScreenOrientation orientation =
      UserData::orientationOf(engine::SettingsStore::getInstance().getIntegerForKey("screen_oritation_type", 3));
  // The loading scene below receives this same value, so host and first screen start from one
  // orientation.
  host::setScreenOrientarion(orientation);

  applyDesignResolution(sm.getFrameSize().width, sm.getFrameSize().height);

  auto& files = engine::FileUtils::getInstance();
  // Looks for custom_back_1.jpg to custom_back_10.jpg in the writable folder. Gaps in the
  // numbering are fine, as each file is checked on its own.
  for (int n = 1; n <= 10; ++n) {
    const std::string path = files.getWritablePath() + "custom_back_" + std::to_string(n) + ".jpg";
    if (files.isFileExist(path)) engine::TextureCache::getInstance().addImageAsync(path, nullptr);
  }

  // Comes before the loading scene is created. The result is not used here: a failure is logged
  // and the launch goes on.
  applyTextureKey();

  engine::Scene* scene = engine::Scene::create();
  LoadingScene* loading = LoadingScene::create(orientation);
  // If the loading screen cannot be created, the scene still runs, only empty.
  if (loading != nullptr) scene->addChild(loading);
  sm.runWithScene(scene);
  return true;
}

void GameApp::applicationDidEnterBackground() {
  auto& sm = engine::SceneManager::getInstance();
  // Frames stop first; then the table's banner is hidden, if there is a table, and the music
  // pauses. applicationWillEnterForeground restarts the frames and the music.
  sm.stopAnimation();
  if (engine::Scene* running = sm.getRunningScene()) {
    if (auto* table = dynamic_cast<GameScene*>(running->getChildByName("GameScene"))) {
      table->bannerShow(false, 0.0f);
    }
  }
  engine::audio().pauseBackgroundMusic();
}

void GameApp::applicationWillEnterForeground() {
  auto& sm = engine::SceneManager::getInstance();
  sm.startAnimation();
  if (engine::Scene* running = sm.getRunningScene()) {
    if (auto* table = dynamic_cast<GameScene*>(running->getChildByName("GameScene"))) {
      // The number is asked from the host again on each return, as it may have changed while the
      // game was away.
      table->setAppNum(host::getNum());
    }
  }
  engine::audio().resumeBackgroundMusic();
}

void GameApp::applicationScreenSizeChanged(int newWidth, int newHeight) {
  auto& sm = engine::SceneManager::getInstance();
  sm.setFrameSize(static_cast<float>(newWidth), static_cast<float>(newHeight));
  GameScene::showlog("applicationScreenSizeChanged++ :width = " + std::to_string(newWidth) +
                     " height = " + std::to_string(newHeight));
  // Must precede the screenSizeChanged calls below, so that whatever lays itself out again
  // measures against the new resolution.
  applyDesignResolution(static_cast<float>(newWidth), static_cast<float>(newHeight));
  const ScreenOrientation o = newWidth > newHeight ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;

  engine::Scene* running = sm.getRunningScene();
  // The sizes above are already stored by now, so a scene started later still gets them.
  if (running == nullptr) return;
  if (auto* table = dynamic_cast<GameScene*>(running->getChildByName("GameScene"))) {
    table->screenSizeChanged(o);
  }
  if (auto* loading = dynamic_cast<LoadingScene*>(running->getChildByName("LoadingScene"))) {
    GameScene::showlog("change");
    loading->screenSizeChanged(o);
  }
  for (const char* name : kDialogNames) {
    // A dialog that is not open, or a child that is not ScreenSizeAware, gives null and is
    // skipped.
    if (auto* dialog = dynamic_cast<ScreenSizeAware*>(running->getChildByName(name))) {
      dialog->screenSizeChanged(o);
    }
  }
}

void GameApp::exitRequested(int orientation) {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  // Works as a toggle: a request while the dialog is open closes it instead of stacking a second
  // one.
  if (engine::Node* open = scene->getChildByName("ExitDialog")) {
    if (auto* dialog = dynamic_cast<DialogFrame*>(open)) {
      dialog->animationClose();
    } else {
      open->removeFromParent();
    }
    return;
  }
  const engine::Size win = engine::SceneManager::getInstance().getWinSize();
  // The window's shape is only the fallback; a known value passed in wins, even against the shape.
  const ScreenOrientation shape = win.width > win.height ? SCREEN_LANDSCAPE : SCREEN_PORTRAIT;
  if (ExitDialog* dialog = ExitDialog::create(knownOrientation(orientation, shape))) scene->addChild(dialog);
}

void GameApp::showTable() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return;
  // The splash has already handed over: a second table would stack two games.
  if (tableIn(scene) != nullptr) {
    GameScene::showlog("GameShow: the table is already shown");
    return;
  }
  if (engine::Node* loading = scene->getChildByName("LoadingScene")) {
    // Cut short, the splash still hands over everything the table draws with.
    if (auto* splash = dynamic_cast<LoadingScene*>(loading)) splash->finishLoading();
    loading->removeFromParent();
  }
  // The stored number may be anything, so it goes through knownOrientation, where an unknown value
  // becomes SCREEN_AUTO.
  const int stored = engine::SettingsStore::getInstance().getIntegerForKey("screen_oritation_type", 3);
  GameScene* table = GameScene::create(knownOrientation(stored, SCREEN_AUTO), UserData::getInstance()->operateMode);
  if (table != nullptr) scene->addChild(table);
}
