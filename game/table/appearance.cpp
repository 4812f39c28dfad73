/*
 * Restyles the table in play: card faces, card backs and the background picture. The two card
 * setters remember the new style, which later deals also use, and pass it to the cards lying in
 * the cells. The background goes through backTexture, which resetBack reads again whenever the
 * picture has to be applied.
 */
#include <string>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "game/card/Poker.h"
#include "game/dialogs/StyleDialog.h"
#include "game/table/GameScene.h"

namespace {

// The host reports a photo from its own call; the picture is loaded from the
// frame loop a moment later.
constexpr float kBackTexDelay = 0.01f;

}  // namespace

void GameScene::resetCardStyle(Card_Style s) {
  if (s == cardStyle) return;
  cardStyle = s;
  forEachTableCard([s](Poker* card) { card->resetCardStyle(s); });
}

void GameScene::resetCardbackStyle(Cardback_Style s) {
  if (s == cardbackStyle) return;
  cardbackStyle = s;
  forEachTableCard([s](Poker* card) { card->resetCardbackStyle(s); });
}

void GameScene::forEachTableCard(const std::function<void(Poker*)>& visit) {
  for (const CellGroup* group : {&moveGroup, &downGroup, &helpGroup}) {
    for (const auto& cell : group->cells) {
      for (Poker* card : cell) visit(card);
    }
  }
}

void GameScene::resetDesktopTexture(std::string name) {
  if (backImage == nullptr) return;
  backTexture = name;
  applyBackground(name, true);
}

// The path is stored at once but applied by the delayed resetBack, so of two quick calls both load
// the later path.
void GameScene::setBackTex(std::string path) {
  backTexture = std::move(path);
  runAction(engine::Sequence::create(engine::DelayTime::create(kBackTexDelay),
                                     engine::CallFunc::create([this] { resetBack(); })));
}

void GameScene::resetBack() {
  if (backImage == nullptr) return;
  applyBackground(backTexture, true);
}

// The style dialog is refreshed right away, before the delayed load runs; without an open dialog
// only the background changes.
void GameScene::showPickedPhoto(const std::string& path) {
  setBackTex(path);
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (auto* styles = scene != nullptr ? dynamic_cast<StyleDialog*>(scene->getChildByName("StyleDialog")) : nullptr) {
    styles->initBackStyle();
  }
}
