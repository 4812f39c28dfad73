/*
 * Shows a short message that fades in, rises, waits and fades out over the running scene. addTips
 * builds it from a layout, records it in tipsNodes and starts its actions; the last action calls
 * tipsMoveCallFun, which strikes it from the list and removes it. Messages do not wait for one
 * another, so several may be up at once.
 */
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

}  // namespace

void GameScene::addTips(float duration, std::string text, std::string layout) {
  const std::string file = layout.empty() ? kLockTipsLayout : layout;
  engine::ui::Widget* tips = engine::ui::LayoutLoader::createNodeWithFile(file);
  if (tips == nullptr) return;  // the loader has logged the fault
  auto* label = engine::ui::childByName<engine::ui::Text>(tips, "text");
  if (label != nullptr) {
    label->setString(text);
  } else {
    engine::logWarning("GameScene: %s has no text \"text\", the tip shows no words", file.c_str());
  }
  if (auto* back = engine::ui::childByName<engine::ui::Widget>(tips, "back")) {
    back->setTouchEnabled(false);
    // Measured after setString, so the width fits the words: a label 300 wide gives a back of 400,
    // and no label gives 100.
    const float width = label != nullptr ? label->getContentSize().width : 0.0f;
    back->setContentSize(engine::Size(width + kTipsBackPadding, back->getContentSize().height));
  }
  // The running scene, so the message floats above any dialog too; a table
  // that is not on stage yet still shows it over itself.
  engine::Node* host = engine::SceneManager::getInstance().getRunningScene();
  if (host == nullptr) host = this;
  host->addChild(tips, TIPS_Z);
  tipsNodes.push_back(tips);
  const engine::Size win = winSize();
  tips->setPosition(win.width * 0.5f, win.height * 0.5f);
  // Lets the fades of the root reach the label and the back.
  tips->setCascadeOpacityEnabled(true);
  tips->setOpacity(0);
  // On screen for 0.2 + 0.5 + duration + 0.2 seconds, so 2.9 for a duration of 2.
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
