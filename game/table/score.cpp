#include <string>

#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/data/swCsvMgr.h"
#include "game/table/GameScene.h"

std::string GameScene::languageText(int id) { return swCsvMgr::GetInst()->GetCsvLanguage()->getByID(id); }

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
}

void GameScene::setStatusLabels() {
  if (scoreText != nullptr) scoreText->setString(languageText(1) + " " + std::to_string(gameScore));
  if (timeText != nullptr) timeText->setString(languageText(2) + formatGameTime(gameTime));
  if (stepText != nullptr) stepText->setString(languageText(3) + " " + std::to_string(gameSteps));
}

void GameScene::stopAddTime() {
  if (!clockRunning) return;
  unschedule(kClockKey);
  clockRunning = false;
}

void GameScene::resetIdelTime() {
  idleTime = 0.0f;
  unschedule(kAutoTipsKey);
}
