#include <string>
#include <utility>

#include "engine/app/SceneManager.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/dialogs/DealDialog.h"
#include "game/dialogs/DialogFrame.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableCommands.h"

namespace {

constexpr float kMarkFontScale = 0.8f;

bool solverOn() { return UserData::getInstance()->solverSwitch; }

}  // namespace

solver::Position GameScene::currentPosition() const {
  solver::Position p;
  for (size_t c = 0; c < moveCells.size() && c < p.columns.size(); ++c) {
    for (const Poker* card : moveCells[c]) p.columns[c].push_back({card->face, card->suit});
  }
  for (size_t h = 0; h < helpCells.size() && h < p.freeCells.size(); ++h) {
    if (!helpCells[h].empty()) p.freeCells[h] = {helpCells[h].back()->face, helpCells[h].back()->suit};
  }
  for (size_t d = 0; d < downCells.size() && d < p.foundations.size(); ++d) {
    if (!downCells[d].empty()) p.foundations[d] = downCells[d].back()->face;
  }
  return p;
}

void GameScene::positionChanged() {
  if (solverWorker) solverWorker->cancel();
  solveRunning = false;
  solvedMoves.clear();
  if (!solverOn() && !autoSolving) {
    solveState = SOLVE_OFF;
    solveDelay = -1.0f;
    updataSolverMark();
    return;
  }
  if (gameState != STATE_PLAYING) {
    // A finished game has nothing left to answer.
    solveState = SOLVE_OFF;
    solveDelay = -1.0f;
    updataSolverMark();
    return;
  }
  solveState = SOLVE_PENDING;
  solveDelay = SOLVE_DEBOUNCE_TIME;
  updataSolverMark();
  if (!isScheduled(kSolverKey)) schedule([this](float dt) { solverTick(dt); }, kSolverKey);
}

void GameScene::forgetSolve() {
  autoSolving = false;
  autoPlan.clear();
  solverPlayed = false;
  lastVerdict = SOLVE_OFF;
  if (solverWorker) solverWorker->cancel();
  solveRunning = false;
  solveDelay = -1.0f;
  solveState = SOLVE_OFF;
  solvedMoves.clear();
  updataSolverMark();
  unschedule(kSolverKey);
}

void GameScene::solverSwitchChanged() {
  if (solverOn()) {
    positionChanged();
    return;
  }
  if (autoSolving) return;  // the player's own request runs to its end
  if (solverWorker) solverWorker->cancel();
  solveRunning = false;
  solveDelay = -1.0f;
  solveState = SOLVE_OFF;
  lastVerdict = SOLVE_OFF;
  updataSolverMark();
  unschedule(kSolverKey);
}

void GameScene::solverTick(float dt) {
  if (solveDelay >= 0.0f) {
    solveDelay -= dt;
    // A flight still under way (an automatic collection, say) changes the
    // position again at its end: wait for the table to be still.
    if (solveDelay < 0.0f && (busy || gameState != STATE_PLAYING)) solveDelay = 0.0f;
    if (solveDelay < 0.0f) {
      if (!solverWorker) solverWorker = std::make_unique<SolverWorker>();
      solvedPosition = currentPosition();
      solverWorker->submit(++solveJob, solvedPosition, {SOLVE_MAX_ITERATIONS, SOLVE_MAX_SECONDS});
      solveRunning = true;
    }
  }
  if (solveRunning && solverWorker) {
    if (auto answer = solverWorker->take(); answer && answer->job == solveJob) {
      solveRunning = false;
      applySolveResult(answer->result);
    }
  }
  if (autoSolving) {
    autoSolveWait -= dt;
    if (gameState != STATE_PLAYING) {
      stopSolveFromHere();
    } else if (autoSolveWait <= 0.0f && !busy) {
      const solver::Position now = currentPosition();
      if (!(now == autoExpected) || autoNext >= autoPlan.size()) {
        // Automatic collection (or anything else) moved cards the plan did
        // not: take the answer for this position, or ask for one.
        const bool answered = !solveRunning && solveDelay < 0.0f && now == solvedPosition;
        if (answered && solveState == SOLVE_WINNABLE && !solvedMoves.empty()) {
          autoPlan = solvedMoves;
          autoExpected = now;
          autoNext = 0;
        } else if (answered && (solveState == SOLVE_LOST || solveState == SOLVE_UNKNOWN)) {
          stopSolveFromHere();
        } else if (!solveRunning && solveDelay < 0.0f) {
          positionChanged();
          solveDelay = 0.0f;
        } else if (solveDelay > 0.0f) {
          solveDelay = 0.0f;  // no need to wait for the table to settle: it is still
        }
      }
      if (autoSolving && now == autoExpected && autoNext < autoPlan.size()) {
        const solver::Move move = autoPlan[autoNext];
        if (playSolverMove(move)) {
          solver::apply(autoExpected, move);
          ++autoNext;
          autoSolveWait = SOLVE_PLAY_INTERVAL;
        } else {
          stopSolveFromHere();
        }
      }
    }
  }
  if (!autoSolving && !solveRunning && solveDelay < 0.0f) unschedule(kSolverKey);
}

void GameScene::applySolveResult(const solver::Result& result) {
  switch (result.verdict) {
    case solver::Verdict::Winnable:
      solveState = SOLVE_WINNABLE;
      solvedMoves = result.moves;
      break;
    case solver::Verdict::NotWinnable:
      solveState = SOLVE_LOST;
      break;
    default:
      solveState = SOLVE_UNKNOWN;
      break;
  }
  if (solveState == SOLVE_LOST && lastVerdict == SOLVE_WINNABLE && !autoSolving) {
    addTips(SOLVE_LOST_TIP_TIME, languageText(SOLVER_TEXT_LOST_TIP), kMoveTipsLayout);
  }
  if (solveState == SOLVE_WINNABLE || solveState == SOLVE_LOST) lastVerdict = solveState;
  updataSolverMark();
}

void GameScene::solveFromHere() {
  if (gameState != STATE_PLAYING || autoSolving) return;
  autoSolving = true;
  autoSolveWait = 0.0f;
  autoPlan.clear();
  autoNext = 0;
  // With the switch off no answer was kept: ask now.
  if (solveState == SOLVE_OFF) {
    positionChanged();
    solveDelay = 0.0f;
  }
  if (!isScheduled(kSolverKey)) schedule([this](float dt) { solverTick(dt); }, kSolverKey);
}

void GameScene::stopSolveFromHere() {
  if (!autoSolving) return;
  autoSolving = false;
  // With the switch off the answer was only for the player's request.
  if (!solverOn()) solverSwitchChanged();
}

bool GameScene::playSolverMove(const solver::Move& move) {
  Poker* card = nullptr;
  if (move.fromKind == solver::Place::Column) {
    if (move.from < 1 || move.from > static_cast<int>(moveCells.size())) return false;
    const auto& column = moveCells[static_cast<size_t>(move.from - 1)];
    if (!column.empty()) card = column.back();
  } else if (move.fromKind == solver::Place::FreeCell) {
    if (move.from < 1 || move.from > static_cast<int>(helpCells.size())) return false;
    const auto& cell = helpCells[static_cast<size_t>(move.from - 1)];
    if (!cell.empty()) card = cell.back();
  }
  if (card == nullptr || card->face != move.card.face || card->suit != move.card.suit) return false;
  const unsigned long to = static_cast<unsigned long>(move.to);
  // The table's own rules have the last word, as for a tap.
  switch (move.toKind) {
    case solver::Place::Column:
      if (!canMoveToCell(card, move.to, false)) return false;
      solverPlayed = true;
      clickMovePoke(card, to, false);
      break;
    case solver::Place::FreeCell:
      if (!canHeldToCell(card, move.to)) return false;
      solverPlayed = true;
      clickHelpPoke(card, to, false);
      break;
    case solver::Place::Foundation:
      if (!canDownToCell(card, move.to)) return false;
      solverPlayed = true;
      clickDownPoke(card, to, false);
      break;
  }
  return busy;
}

Poker* GameScene::getSafeDownPoke() {
  const solver::Position p = currentPosition();
  auto safe = [&p](const Poker* card) { return solver::safeToCollect(p, {card->face, card->suit}); };
  for (const auto& cell : moveCells) {
    if (!cell.empty() && safe(cell.back())) return cell.back();
  }
  for (const auto& cell : helpCells) {
    if (!cell.empty() && safe(cell.back())) return cell.back();
  }
  return nullptr;
}

void GameScene::placeSolverMark() {
  engine::Node* parent = timeText != nullptr ? timeText->getParent() : nullptr;
  if (parent == nullptr) {
    solverMark = nullptr;
    return;
  }
  solverMark = engine::ui::childByName<engine::ui::Text>(parent, kSolverMarkName);
  if (solverMark == nullptr) {
    solverMark = engine::ui::Text::create("", timeText->getFontName(), timeText->getFontSize() * kMarkFontScale);
    if (solverMark == nullptr) return;
    solverMark->setName(kSolverMarkName);
    solverMark->setTextColor(timeText->getTextColor());
    parent->addChild(solverMark);
  }
  // Where it stands is the status bar's fit.
  updataSolverMark();
}

void GameScene::updataSolverMark() {
  if (solverMark == nullptr) return;
  int text = 0;
  if (solveState == SOLVE_WINNABLE) text = SOLVER_TEXT_WINNABLE;
  if (solveState == SOLVE_LOST) text = SOLVER_TEXT_LOST;
  if (solveState == SOLVE_UNKNOWN) text = SOLVER_TEXT_UNKNOWN;
  solverMark->setString(text != 0 ? languageText(text) : std::string());
  fitStatusBar();
}

bool GameScene::solverShortcutKey(const engine::KeyInput& key) {
  // These two act on the press, which is sure to carry the modifiers (a
  // hand may let go of Ctrl before the letter); the letter's release that
  // follows is theirs too.
  if (!key.pressed && shortcutRelease && key.key == shortcutReleaseKey) {
    shortcutRelease = false;
    return true;
  }
  if (autoSolving) {
    // Any key pressed stops the play and does nothing else, its release
    // included. A release alone is no new key: it may be the Enter that
    // pressed "Solve from here" in the options.
    if (key.pressed) {
      stopSolveFromHere();
      shortcutRelease = true;
      shortcutReleaseKey = key.key;
    }
    return true;
  }
  if (!key.pressed) return false;
  const TableCommand command = commandForKey(key);
  if (command != TableCommand::ChooseDeal && command != TableCommand::SolveFromHere) return false;
  if (dialogOpen()) return false;
  if (command == TableCommand::ChooseDeal) {
    openDealDialog();
  } else {
    solveFromHere();
  }
  shortcutRelease = true;
  shortcutReleaseKey = key.key;
  return true;
}

void GameScene::openDealDialog() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr || scene->getChildByName(DealDialog::kName) != nullptr) return;
  UserData::getInstance()->playEffectSound(DialogFrame::kClickSound, 1);
  if (DealDialog* dialog = DealDialog::create(screenOrientation)) scene->addChild(dialog);
}
