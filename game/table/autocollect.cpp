#include <cstdint>
#include <string>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "game/card/CardRules.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/GameWin.h"
#include "game/record/SaveQueue.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"

namespace {

constexpr float kRewardTipTime = 2.2f;
constexpr float kCeilingTipDelay = 3.0f;

}  // namespace

int TableForms::getDownIndex(int32_t suit) { return cardrules::downCellOf(suit); }

void GameScene::autoCollect() {
  if (!UserData::getInstance()->autoCompeleteSwitch) return;
  // Solve-from-here's moves were found with this same collection after each.
  if (Poker* next = getCanDownPoke()) clickDownPoke(next, static_cast<unsigned long>(getDownIndex(next->suit)), false);
}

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
    if (!downGroup.has(d)) return false;
    const Poker* top = downGroup.top(d);
    return cardrules::foundationTakes(d, top == nullptr ? 0 : top->face, {card->face, card->suit});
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
  SaveQueue::Scope scope;
  stopAddTime();
  gameState = STATE_FINISHED;
  UserData* user = UserData::getInstance();
  user->playEffectSound(asset::WIN_SOUND, 1);
  resetIdelTime();
  // A finished game has nothing left for the solver to answer.
  solve.positionChanged();
  save();

  // Solve-from-here played it: the statistics and the reward are the
  // player's own wins only, and the Solved dialog says so.
  if (solve.solverPlayed) {
    solve.autoSolving = false;
    operationList.clear();
    operationStr.clear();
    clearRedo();
    updataBtnBackStatu();
    solve.openSolvedDialog();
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
      addTips(kRewardTipTime, languageText(textid::PROP_AWARDED), "");
      if (user->propNum == UserData::MAX_PROP_NUM) {
        runAction(engine::Sequence::create(
            engine::DelayTime::create(kCeilingTipDelay),
            engine::CallFunc::create([this] { addTips(kRewardTipTime, languageText(textid::PROP_CEILING), ""); })));
      }
    } else {
      addTips(kRewardTipTime, languageText(textid::PROP_CEILING), "");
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
