#include <string>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"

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
  for (const auto& cell : moveCells) {
    for (Poker* card : cell) visit(card);
  }
  for (const auto& cell : downCells) {
    for (Poker* card : cell) visit(card);
  }
  for (const auto& cell : helpCells) {
    for (Poker* card : cell) visit(card);
  }
}

void GameScene::resetDesktopTexture(std::string name) {
  if (backImage == nullptr) return;
  backTexture = name;
  applyBackground(name, true);
}

void GameScene::setBackTex(std::string path) {
  backTexture = std::move(path);
  // The host reports the photo from its own call; the picture is loaded from
  // the frame loop a moment later.
  runAction(engine::Sequence::create(engine::DelayTime::create(BACK_TEX_DELAY),
                                     engine::CallFunc::create([this] { resetBack(); })));
}

void GameScene::resetBack() {
  if (backImage == nullptr) return;
  applyBackground(backTexture, true);
}
