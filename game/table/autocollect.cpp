#include <cstdint>
#include <string>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "game/card/Poker.h"
#include "game/dialogs/GameWin.h"
#include "game/record/UserData.h"
#include "game/table/CardRules.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kRewardTipTime = 2.2f;
constexpr float kCeilingTipDelay = 3.0f;
constexpr int kPropAwardedText = 115;
constexpr int kPropCeilingText = 116;
constexpr const char* kWinSound = "sound/Win.mp3";

}  // namespace

int GameScene::getDownIndex(int32_t suit) { return cardrules::downCellOf(suit); }

bool GameScene::canWin() {
  for (const auto& cell : moveCells) {
    if (!cell.empty()) return false;
  }
  for (const auto& cell : helpCells) {
    if (!cell.empty()) return false;
  }
  return true;
}

Poker* GameScene::getCanDownPoke() {
  auto fits = [this](Poker* card) {
    const int d = getDownIndex(card->suit);
    if (d == 0 || static_cast<size_t>(d) > downCells.size()) return false;
    const auto& down = downCells[static_cast<size_t>(d - 1)];
    return cardrules::foundationTakes(d, down.empty() ? 0 : down.back()->face, {card->face, card->suit});
  };
  // Move cells before help cells, lower numbers first.
  for (const auto& cell : moveCells) {
    if (!cell.empty() && fits(cell.back())) return cell.back();
  }
  for (const auto& cell : helpCells) {
    if (!cell.empty() && fits(cell.back())) return cell.back();
  }
  return nullptr;
}

void GameScene::sucess() {
  // The finished save and every statistic of the win are one commit: a kill
  // can neither count the win twice nor keep the one without the other.
  WriteScope scope(this);
  stopAddTime();
  gameState = STATE_FINISHED;
  UserData* user = UserData::getInstance();
  user->playEffectSound(kWinSound, 1);
  resetIdelTime();
  save();

  // Solve-from-here played it: the statistics and the reward are the
  // player's own wins only, and the Solved dialog says so.
  if (solverPlayed) {
    autoSolving = false;
    operationList.clear();
    operationStr.clear();
    clearRedo();
    updataBtnBackStatu();
    openSolvedDialog();
    return;
  }

  const uint64_t steps = gameSteps;
  const uint64_t score = gameScore;
  const uint64_t time = gameTime;
  if (steps < user->bestStep || user->bestStep == 0) user->setBestStep(steps);
  if (user->bestScore < score) user->setBestScore(score);
  if (user->getTodayBestScore() < score) user->setTodayBestScore(score);
  if (time < user->bestTime || user->bestTime == 0) user->setBestTime(time);
  // The store keeps 32-bit counters; the sum wraps the way the store would.
  user->setTotalScore(static_cast<uint32_t>(user->totalScore) + static_cast<uint32_t>(score));
  user->setWinTimes(user->winTimes + 1);
  const uint64_t streak = user->winStreak + 1;
  user->setWinStreak(streak);
  if (streak > user->bestWinStreak) user->setBestWinStreak(streak);
  user->setForeverWinTimes(user->foreverWinTimes + 1);

  // Every win earns one prop; the count of wins toward it goes back to 0.
  const uint64_t wins = user->refreshWinTimes + 1;
  user->setRefreshWinTimes(wins);
  if (wins != 0) {
    user->setRefreshWinTimes(0);
    if (user->propNum < UserData::MAX_PROP_NUM) {
      user->setPropNum(user->propNum + 1);
      updataPropNum();
      addTips(kRewardTipTime, languageText(kPropAwardedText), "");
      if (user->propNum == UserData::MAX_PROP_NUM) {
        runAction(engine::Sequence::create(
            engine::DelayTime::create(kCeilingTipDelay),
            engine::CallFunc::create([this] { addTips(kRewardTipTime, languageText(kPropCeilingText), ""); })));
      }
    } else {
      addTips(kRewardTipTime, languageText(kPropCeilingText), "");
    }
  }

  // A won game cannot be undone or redone; the text goes with the records
  // so the two never disagree.
  operationList.clear();
  operationStr.clear();
  clearRedo();
  updataBtnBackStatu();

  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr || scene->getChildByName("GameWin") != nullptr) return;
  if (GameWin* win = GameWin::create(screenOrientation, static_cast<int>(gameScore), static_cast<int>(gameSteps),
                                     static_cast<int>(gameTime))) {
    scene->addChild(win);
  }
}
