// The browser program: the game on the page's canvas. The page (page.js)
// has taken the tab's lock on the game, mounted the player's data folder
// from IndexedDB and loaded the asset package before main runs; main sets
// the game up, starts the frame loop and returns, leaving the loop to the
// browser. What the page calls back (the automation hook, a chosen photo)
// comes through the exported functions below.
#include <emscripten.h>

#include <memory>
#include <string>

#include "desktop/AutomationRunner.h"
#include "engine/app/SceneManager.h"
#include "engine/backend/web/WebBackend.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/GameApp.h"
#include "game/data/TextIds.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/StyleDialog.h"
#include "game/host/NativeEntryPoints.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "web/WebHost.h"

namespace {

constexpr const char* kDataDir = "/data/";
constexpr const char* kAssetDir = "/assets/";
constexpr float kPhotoMessageTime = 2.5f;

// JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(char*, browserLanguage, (), { return stringToNewUTF8(navigator.language || ""); });
EM_JS(char*, pageQuery, (), { return stringToNewUTF8(location.search.substring(1)); });
// clang-format on

std::string takeString(char* s) {
  std::string out = s != nullptr ? s : "";
  free(s);
  return out;
}

// Everything that lives as long as the page. main returns while the loop
// goes on, so nothing of it may live on main's stack.
struct Program {
  std::unique_ptr<web::WebHost> host;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<engine::WebBackend> backend;
  std::unique_ptr<desktop::AutomationRunner> runner;
  std::unique_ptr<desktop::AutomationSession> session;
};
Program g_program;

GameScene* runningTable() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  return scene != nullptr ? dynamic_cast<GameScene*>(scene->getChildByName("GameScene")) : nullptr;
}

}  // namespace

extern "C" {

// One automation command (the desktop's protocol) as a JSON text; returns
// the answer, valid until the next call. Only what a page script needs is
// taken: the rest (advance, resize, quit, ...) is the desktop program's.
EMSCRIPTEN_KEEPALIVE const char* freecell_web_command(const char* line) {
  static std::string answer;
  if (!g_program.session) {
    answer = R"({"ok":false,"error":"the game has not started"})";
    return answer.c_str();
  }
  const nlohmann::json cmd = nlohmann::json::parse(line != nullptr ? line : "", nullptr, false);
  static const char* const kAllowed[] = {"state", "tap", "drag", "touch", "key", "deal", "find", "solve", "host"};
  const std::string name =
      cmd.is_object() && cmd.contains("cmd") && cmd["cmd"].is_string() ? cmd["cmd"].get<std::string>() : "";
  bool allowed = false;
  for (const char* a : kAllowed) allowed = allowed || name == a;
  if (!allowed) {
    answer = nlohmann::json{{"ok", false},
                            {"error", "the page takes state, tap, drag, touch, key, deal, find, solve and host"}}
                 .dump();
    return answer.c_str();
  }
  answer = g_program.session->handleLine(line);
  engine::WebBackend::wake();
  return answer.c_str();
}

// The page wrote the photo the game asked for to `path`.
EMSCRIPTEN_KEEPALIVE void freecell_web_photo_ready(const char* path) {
  engine::logInfo("host: photo written to %s", path);
  host::ImageByPhoteComplete(path != nullptr ? path : "");
  engine::WebBackend::wake();
}

// Where a photo dropped onto the page with no + pressed goes: the first
// free slot's file, or "" when all ten are taken. Nothing is stored until
// the photo is written and reported.
EMSCRIPTEN_KEEPALIVE const char* freecell_web_free_slot() {
  static std::string slot;
  const int n = UserData::getInstance()->addCustomBack();
  slot = n != 0 ? StyleDialog::customBackPath(n) : std::string();
  return slot.c_str();
}

// A floating message over the table: language text `textId`.
EMSCRIPTEN_KEEPALIVE void freecell_web_message(int textId) {
  if (GameScene* table = runningTable()) {
    table->addTips(kPhotoMessageTime, languageText(textId), "");
  }
  engine::WebBackend::wake();
}

}  // extern "C"

int main() {
  web::PageFacts facts;
  facts.language = takeString(browserLanguage());
  facts.startDeal = web::dealFromQuery(takeString(pageQuery()));
  g_program.host = std::make_unique<web::WebHost>(facts);

  auto& files = engine::FileUtils::getInstance();
  files.setWritablePath(kDataDir);
  files.addSearchPath(kAssetDir);
  g_program.host->readConfig();

  // Every commit is copied out to IndexedDB by the page (the data folder
  // lives in memory until then); the call comes from whichever thread
  // committed, and the copy is the page thread's.
  engine::SettingsStore::setCommitObserver([] {
    // clang-format off
    MAIN_THREAD_ASYNC_EM_ASM({
      if (Module.freecellPage) Module.freecellPage.persist();
    });
    // clang-format on
  });

  g_program.app = std::make_unique<GameApp>();
  g_program.app->initGLContextAttrs();
  auto& sm = engine::SceneManager::getInstance();
  // Ctrl+Q: the page cannot quit, so the exit dialog says how to leave.
  sm.setQuitRequestHandler([] {
    engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
    if (scene != nullptr && scene->getChildByName("ExitDialog") == nullptr) host::Gameexit(3);
  });

  g_program.backend = engine::WebBackend::create("#canvas");
  if (!g_program.backend) {
    // clang-format off
    EM_ASM({
      if (Module.freecellPage) Module.freecellPage.cannotRun();
    });
    // clang-format on
    return 1;
  }
  // The automation hook's frames are the loop's own: its clock is the
  // frame count, as under the desktop's --headless.
  g_program.runner = std::make_unique<desktop::AutomationRunner>(*g_program.backend, true, nullptr);
  g_program.session = std::make_unique<desktop::AutomationSession>(*g_program.runner);
  if (!g_program.app->launch(*g_program.backend)) return 1;
  g_program.backend->startFrameLoop([] {
    const engine::Application::Turn turn = g_program.app->turn(g_program.backend->now());
    return turn.ended ? -1.0 : turn.wait;
  });
  // clang-format off
  EM_ASM({
    if (Module.freecellPage) Module.freecellPage.started();
  });
  // clang-format on
  return 0;
}
