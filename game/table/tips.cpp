#include <algorithm>
#include <string>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kTipsFadeTime = 0.2f;
constexpr float kTipsRiseTime = 0.5f;
constexpr float kTipsRise = 50.0f;
constexpr float kTipsBackPadding = 100.0f;
// Kept free between a message's frame and each side of the window.
constexpr float kTipsWindowMargin = 20.0f;

}  // namespace

void GameScene::addTips(float duration, std::string text, std::string layout) {
  const std::string file = layout.empty() ? kLockTipsLayout : layout;
  engine::ui::Widget* tips = engine::ui::LayoutLoader::createNodeWithFile(file);
  if (tips == nullptr) return;  // the loader has logged the fault
  auto* label = engine::ui::childByName<engine::ui::Text>(tips, "text");
  float extraHeight = 0;
  if (label != nullptr) {
    label->setString(text);
    // A message wider than the window wraps to it, and its frame grows by
    // the lines added.
    const float oneLine = label->getContentSize().height;
    const float room = winSize().width - 2 * kTipsWindowMargin - kTipsBackPadding;
    if (room > 0 && label->getContentSize().width > room) {
      label->setTextAreaSize(engine::Size(room, 0));
      extraHeight = std::max(0.0f, label->getContentSize().height - oneLine);
    }
  } else {
    engine::logWarning("GameScene: %s has no text \"text\", the tip shows no words", file.c_str());
  }
  if (auto* back = engine::ui::childByName<engine::ui::Widget>(tips, "back")) {
    back->setTouchEnabled(false);
    const float width = label != nullptr ? label->getContentSize().width : 0.0f;
    back->setContentSize(engine::Size(width + kTipsBackPadding, back->getContentSize().height + extraHeight));
  }
  // The running scene, so the message floats above any dialog too; a table
  // that is not on stage yet still shows it over itself.
  engine::Node* host = engine::SceneManager::getInstance().getRunningScene();
  if (host == nullptr) host = this;
  host->addChild(tips, TIPS_Z);
  tipsNodes.push_back(tips);
  const engine::Size win = winSize();
  tips->setPosition(win.width * 0.5f, win.height * 0.5f);
  tips->setCascadeOpacityEnabled(true);
  tips->setOpacity(0);
  tips->runAction(engine::Sequence::create(
      engine::FadeIn::create(kTipsFadeTime), engine::MoveBy::create(kTipsRiseTime, engine::Vec2(0, kTipsRise)),
      engine::DelayTime::create(duration), engine::FadeOut::create(kTipsFadeTime),
      engine::CallFuncN::create([this](engine::Node* node) { tipsMoveCallFun(node); })));
}

void GameScene::tipsMoveCallFun(engine::Node* node) {
  if (node == nullptr) return;
  // Struck from the list before the removal, which may free the node.
  tipsNodes.erase(std::remove(tipsNodes.begin(), tipsNodes.end(), node), tipsNodes.end());
  node->removeFromParent();
}
