/*
 * Keeps the table's status line (score, clock and steps) and shows the combo sign. initStatuBar
 * hangs the head layout in the scene, binds the labels and fills them; after that addScore,
 * addStep and updateSomething change a counter and rewrite its label, skipping a label that is
 * null. startAddTime schedules the clock tick, which also saves the time and adds up idle time
 * until automatic tips start. The combo sign is held in comboNode from its first showing until
 * commboComplete removes it.
 */
#include <string>

#include "engine/actions/CallFuncN.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "game/data/swCsvMgr.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kComboSlideTime = 0.2f;
constexpr float kComboFadeTime = 0.1f;
constexpr float kComboShowTime = 2.0f;
// Times for a combo that arrives while the sign is still up: it stays 0.1 + 0.5 = 0.6 seconds
// more, against 0.2 + 2.0 = 2.2 for a new sign.
constexpr float kComboRefreshSlideTime = 0.1f;
constexpr float kComboRefreshShowTime = 0.5f;
constexpr float kComboPulseTime = 0.1f;
constexpr float kComboPulseScale = 1.3f;
constexpr const char* kComboSmallFrame = "combo_5_points.png";
constexpr const char* kComboBigFrame = "combo_10_points.png";

// Language texts of the three label captions.
constexpr int kTextScore = 1;
constexpr int kTextTime = 2;
constexpr int kTextSteps = 3;

}  // namespace

std::string GameScene::languageText(int id) { return swCsvMgr::GetInst()->GetCsvLanguage()->getByID(id); }

// Minutes are not folded into hours: 3725 seconds give " 62:05", and 65 give " 01:05". The leading
// space parts the time from the caption, so setStatusLabels adds none.
std::string GameScene::formatGameTime(uint64_t seconds) {
  const uint64_t minutes = seconds / 60;
  const uint64_t rest = seconds % 60;
  const std::string m = std::to_string(minutes);
  const std::string s = std::to_string(rest);
  if (minutes <= 9 && rest <= 9) return " 0" + m + ":0" + s;
  if (minutes <= 9) return " 0" + m + ":" + s;
  if (rest <= 9) return " " + m + ":0" + s;
  return " " + m + ":" + s;
}

void GameScene::initStatuBar() {
  if (headRoot == nullptr) return;
  addChild(headRoot);
  findStatusLabels();
  setStatusLabels();
  placeHead();
}

void GameScene::findStatusLabels() {
  engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr;
  scoreText = engine::ui::childByName<engine::ui::Text>(head, "score");
  timeText = engine::ui::childByName<engine::ui::Text>(head, "time");
  stepText = engine::ui::childByName<engine::ui::Text>(head, "step");
  // Comes last because the mark takes its parent, font and place from timeText.
  placeSolverMark();
}

void GameScene::setStatusLabels() {
  if (scoreText != nullptr) scoreText->setString(languageText(kTextScore) + " " + std::to_string(gameScore));
  if (timeText != nullptr) timeText->setString(languageText(kTextTime) + formatGameTime(gameTime));
  if (stepText != nullptr) stepText->setString(languageText(kTextSteps) + " " + std::to_string(gameSteps));
}

void GameScene::stopAddTime() {
  if (!clockRunning) return;
  unschedule(kClockKey);
  clockRunning = false;
}

// Takes off the repeating tips as well as the count, so the player must be idle for the full
// IDLE_TIPS_TIME again.
void GameScene::resetIdelTime() {
  idleTime = 0.0f;
  unschedule(kAutoTipsKey);
}

int GameScene::comboPoints(int comboCount) {
  if (comboCount <= 1) return 10;
  return comboCount <= 5 ? 15 : 20;
}

// A delta of -15 becomes 2^64 - 15, and adding that to 100 wraps round to 85.
void GameScene::addScore(int points) {
  // Unsigned arithmetic: a negative delta takes off exactly what it names.
  gameScore += static_cast<uint64_t>(static_cast<int64_t>(points));
  if (scoreText != nullptr) scoreText->setString(languageText(kTextScore) + " " + std::to_string(gameScore));
}

// Both arguments are ignored: a call adds exactly one step. popOperation calls it too, so an undo
// raises the count.
void GameScene::addStep(int /*n*/, bool /*flag*/) {
  ++gameSteps;
  if (stepText != nullptr) stepText->setString(languageText(kTextSteps) + " " + std::to_string(gameSteps));
}

// clockRunning guards against a second schedule. gameStarted outlives stopAddTime, so stopping and
// resuming the clock does not count the game twice.
void GameScene::startAddTime() {
  if (clockRunning) return;
  schedule([this](float dt) { updateSomething(dt); }, CLOCK_INTERVAL, kClockKey);
  clockRunning = true;
  // A restored game under way comes back started: it was counted already.
  if (gameStarted) return;
  gameStarted = true;
  // A game the solver plays from its deal is not the player's game.
  if (autoSolving) return;
  UserData* user = UserData::getInstance();
  user->setGameTimes(user->gameTimes + 1);
}

void GameScene::updateSomething(float dt) {
  // The sum in single precision, the fraction dropped at every tick.
  gameTime = static_cast<uint64_t>(static_cast<float>(gameTime) + dt);
  if (timeText != nullptr) timeText->setString(languageText(kTextTime) + formatGameTime(gameTime));
  // A call with a dt of 0 refreshes the label without saving.
  if (dt > 0) saveTime();  // built by the saved-game code
  if (!UserData::getInstance()->tipsSwitch) return;
  const float idle = idleTime + dt;
  if (idle >= IDLE_TIPS_TIME) {
    idleTime = 0.0f;
    // The tips repeat under their own key until resetIdelTime removes it; the direct call makes
    // the first attempt now instead of after an interval.
    schedule([this](float step) { startAutoTips(step); }, AUTO_TIPS_INTERVAL, kAutoTipsKey);
    startAutoTips(0.0f);
  } else {
    idleTime = idle;
  }
}

void GameScene::addComboEffect(int count) {
  const engine::Size win = winSize();
  const engine::Vec2 middle(win.width * 0.5f, win.height * 0.5f);
  const std::string digits = std::to_string(count);

  if (comboNode == nullptr) {
    engine::ui::Widget* root = engine::ui::LayoutLoader::createNodeWithFile(kComboLayout);
    if (root == nullptr) return;  // the loader has logged the fault
    engine::Node* back = root->getChildByName("back");
    if (back == nullptr) {
      engine::logWarning("GameScene: %s has no node \"back\", no combo is shown", kComboLayout);
      return;
    }
    // removeFromParent ends the layout root's hold on the node; keep holds it until addChild gives
    // it a new parent.
    engine::RefPtr<engine::Node> keep(back);
    back->removeFromParent();
    comboNode = back;
    if (auto* atlas = engine::ui::childByName<engine::ui::TextAtlas>(back, "L_atlas")) atlas->setString(digits);
    if (auto* num = engine::ui::childByName<engine::ui::ImageView>(back, "num")) {
      num->loadTexture(count < 5 ? kComboSmallFrame : kComboBigFrame, engine::ui::Widget::TextureResType::PLIST);
    }
    engine::ui::cascadeOpacity(back);
    // Starts half its width beyond the right edge and slides in to the middle.
    back->setPosition(win.width + back->getContentSize().width * 0.5f, middle.y);
    back->setOpacity(0);
    addChild(back);
    back->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(kComboSlideTime, middle), engine::FadeIn::create(kComboFadeTime)),
        engine::DelayTime::create(kComboShowTime),
        engine::CallFuncN::create([this](engine::Node* node) { commboComplete(node); })));
    return;
  }

  if (auto* atlas = engine::ui::childByName<engine::ui::TextAtlas>(comboNode, "L_atlas")) atlas->setString(digits);
  if (auto* num = engine::ui::childByName<engine::ui::ImageView>(comboNode, "num")) {
    num->loadTexture(count > 4 ? kComboBigFrame : kComboSmallFrame, engine::ui::Widget::TextureResType::PLIST);
    num->setScale(1.0f);
    num->runAction(engine::Sequence::create(engine::ScaleTo::create(kComboPulseTime, kComboPulseScale),
                                            engine::ScaleTo::create(kComboPulseTime, 1.0f)));
  }
  // Stopping the old sequence also drops its pending commboComplete, which would otherwise remove
  // the sign during the new hold. The pulse runs on num, not on comboNode, so it goes on.
  comboNode->stopAllActions();
  comboNode->setOpacity(255);
  comboNode->runAction(engine::Sequence::create(
      engine::Spawn::create(engine::MoveTo::create(kComboRefreshSlideTime, middle),
                            engine::FadeIn::create(kComboFadeTime)),
      engine::DelayTime::create(kComboRefreshShowTime),
      engine::CallFuncN::create([this](engine::Node* node) { commboComplete(node); })));
}

// Clearing the pointer makes the next addComboEffect build a new sign instead of touching the
// removed one.
void GameScene::commboComplete(engine::Node* /*node*/) {
  if (comboNode == nullptr) return;
  comboNode->removeFromParent();
  comboNode = nullptr;
}
