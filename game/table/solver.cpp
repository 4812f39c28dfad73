#include <algorithm>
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
#include "game/dialogs/SolvedDialog.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableCommands.h"

namespace {

constexpr float kMarkFontScale = 0.8f;

bool solverOn() { return UserData::getInstance()->solverSwitch; }

// A card as the player reads it: rank and suit sign ("10♥").
std::string cardName(const solver::Card& card) {
  static const char* const kRanks[] = {"?", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
  static const char* const kSuits[] = {"?", "\u2660", "\u2665", "\u2663", "\u2666"};
  const std::string rank = card.face >= 1 && card.face <= 13 ? kRanks[card.face] : "?";
  return rank + (card.suit >= 1 && card.suit <= 4 ? kSuits[card.suit] : "?");
}

// The language table's text with its "%s" filled in.
std::string fillText(const std::string& format, const std::string& value) {
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + value + format.substr(at + 2);
}

}  // namespace

// Columns are copied whole, in table order; a free cell gives its last card and a foundation only
// the face of its last card. An empty cell keeps the default of Position, and the double bounds
// stop at the smaller of the two sizes.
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

solver::Collection GameScene::solveCollection() {
  return UserData::getInstance()->autoCompeleteSwitch ? solver::Collection::Automatic : solver::Collection::Optional;
}

// Each call starts the wait again, so a run of quick moves leads to one request. With the switch
// off it still asks while autoSolving is set, because the play needs the answer.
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

void GameScene::collectSwitchChanged() {
  if (solveState == SOLVE_OFF && !autoSolving) return;  // nothing was asked, nothing to ask again
  // A verdict under the other rule says nothing of this one.
  lastVerdict = SOLVE_OFF;
  // A plan made for the other rule is dropped; the answer under this one
  // replaces it.
  autoPlan.clear();
  autoExpected = solver::Position{};
  positionChanged();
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
      solvedCollection = solveCollection();
      // While solve-from-here plays, its moves are single cards wherever
      // a win allows it.
      solvedForPlay = autoSolving;
      solverWorker->submit(++solveJob, solvedPosition,
                           {SOLVE_MAX_ITERATIONS, SOLVE_MAX_SECONDS, SOLVE_MAX_POSITIONS, SOLVE_MAX_MEMORY,
                            SOLVE_BEST_FIRST_POSITIONS, solvedForPlay},
                           solvedCollection);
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
    if (gameState == STATE_DEALING) {
      // Asked for during the deal: the answer comes once the cards lie.
    } else if (gameState != STATE_PLAYING) {
      stopSolveFromHere();
    } else if (autoSolveWait <= 0.0f && !busy) {
      const solver::Position now = currentPosition();
      if (!(now == autoExpected) || autoNext >= autoPlan.size()) {
        // Automatic collection (or anything else) moved cards the plan did
        // not: take the answer for this position, or ask for one.
        const bool answered = !solveRunning && solveDelay < 0.0f && now == solvedPosition;
        const bool runs = std::any_of(solvedMoves.begin(), solvedMoves.end(),
                                      [](const solver::Move& m) { return m.count > 1; });
        if (answered && solveState == SOLVE_WINNABLE && runs && !solvedForPlay) {
          // The verdict's win flies a run at once: ask for one of single
          // cards to play.
          positionChanged();
          solveDelay = 0.0f;
        } else if (answered && solveState == SOLVE_WINNABLE && !solvedMoves.empty()) {
          autoPlan = solvedMoves;
          autoExpected = now;
          autoNext = 0;
        } else if (answered && (solveState == SOLVE_LOST || solveState == SOLVE_UNKNOWN)) {
          addTips(SOLVE_TIP_TIME,
                  languageText(solveState == SOLVE_LOST ? SOLVER_TEXT_CANNOT_SOLVE : SOLVER_TEXT_NO_ANSWER),
                  kMoveTipsLayout);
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
          if (solvedCollection == solver::Collection::Automatic) solver::collectAll(autoExpected);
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
    addTips(SOLVE_LOST_TIP_TIME, lostMessage(), kMoveTipsLayout);
  }
  if (solveState == SOLVE_WINNABLE || solveState == SOLVE_LOST) lastVerdict = solveState;
  if (solveState == SOLVE_WINNABLE) winnablePosition = solvedPosition;
  updataSolverMark();
  // The answer's first move leads the hints from now on.
  Tips_info first;
  if (solverTip(first)) updataTipList();
}

std::string GameScene::lostMessage() const {
  solver::Move move;
  std::vector<solver::Move> collected;
  if (!solver::explain(winnablePosition, solvedPosition, solvedCollection, move, collected) || collected.empty()) {
    return languageText(SOLVER_TEXT_LOST_TIP);
  }
  // What the move did includes the cards the table sent up after it: the
  // message names them.
  std::string cards;
  for (const solver::Move& up : collected) cards += (cards.empty() ? "" : " ") + cardName(up.card);
  return fillText(languageText(SOLVER_TEXT_LOST_COLLECTED_TIP), cards);
}

bool GameScene::solverTip(Tips_info& tip) {
  if (!solverOn() || gameState != STATE_PLAYING || solveState != SOLVE_WINNABLE || solveRunning ||
      solveDelay >= 0.0f || solvedMoves.empty() || solvedCollection != solveCollection() ||
      !(solvedPosition == currentPosition())) {
    return false;
  }
  const solver::Move& move = solvedMoves.front();
  Poker* card = nullptr;
  if (move.fromKind == solver::Place::Column && move.from >= 1 && move.from <= static_cast<int>(moveCells.size())) {
    const auto& column = moveCells[static_cast<size_t>(move.from - 1)];
    if (move.count >= 1 && static_cast<size_t>(move.count) <= column.size()) {
      card = column[column.size() - static_cast<size_t>(move.count)];
    }
  } else if (move.fromKind == solver::Place::FreeCell && move.from >= 1 &&
             move.from <= static_cast<int>(helpCells.size())) {
    const auto& cell = helpCells[static_cast<size_t>(move.from - 1)];
    if (!cell.empty()) card = cell.back();
  }
  if (card == nullptr || card->face != move.card.face || card->suit != move.card.suit) return false;
  const bool fromColumn = move.fromKind == solver::Place::Column;
  switch (move.toKind) {
    case solver::Place::Column:
      tip = Tips_info{card, move.to, move.count, 0, 0, fromColumn ? MOVE_TO_MOVE : HELP_TO_MOVE};
      return true;
    case solver::Place::FreeCell:
      if (!fromColumn) return false;  // no hint moves a card between free cells
      tip = Tips_info{card, 0, 1, move.to, 0, MOVE_TO_HELP};
      return true;
    case solver::Place::Foundation:
      tip = Tips_info{card, 0, 1, 0, move.to, fromColumn ? MOVE_TO_DOWN : HELP_TO_DOWN};
      return true;
  }
  return false;
}

void GameScene::solveFromHere() {
  if (autoSolving) return;
  if (gameState == STATE_FINISHED) {
    addTips(SOLVE_TIP_TIME, languageText(SOLVER_TEXT_GAME_OVER), kMoveTipsLayout);
    return;
  }
  if (gameState != STATE_PLAYING && gameState != STATE_DEALING) return;  // no cards on the table yet
  const bool answered = gameState == STATE_PLAYING && !solveRunning && solveDelay < 0.0f &&
                        solvedCollection == solveCollection() && solvedPosition == currentPosition();
  if (answered && (solveState == SOLVE_LOST || solveState == SOLVE_UNKNOWN)) {
    addTips(SOLVE_TIP_TIME,
            languageText(solveState == SOLVE_LOST ? SOLVER_TEXT_CANNOT_SOLVE : SOLVER_TEXT_NO_ANSWER),
            kMoveTipsLayout);
    return;
  }
  if (!answered || solveState != SOLVE_WINNABLE) {
    addTips(SOLVE_TIP_TIME, languageText(SOLVER_TEXT_LOOKING), kMoveTipsLayout);
  }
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
  // Must be cleared first: solverSwitchChanged returns early while autoSolving is set.
  autoSolving = false;
  // With the switch off the answer was only for the player's request.
  if (!solverOn()) solverSwitchChanged();
}

bool GameScene::playSolverMove(const solver::Move& move) {
  Poker* card = nullptr;
  if (move.fromKind == solver::Place::Column) {
    if (move.from < 1 || move.from > static_cast<int>(moveCells.size())) return false;
    const auto& column = moveCells[static_cast<size_t>(move.from - 1)];
    // A run travels as its lowest card with the cards on it.
    if (move.count >= 1 && static_cast<size_t>(move.count) <= column.size()) {
      card = column[column.size() - static_cast<size_t>(move.count)];
    }
  } else if (move.fromKind == solver::Place::FreeCell) {
    if (move.from < 1 || move.from > static_cast<int>(helpCells.size())) return false;
    const auto& cell = helpCells[static_cast<size_t>(move.from - 1)];
    if (!cell.empty() && move.count == 1) card = cell.back();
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

void GameScene::openSolvedDialog() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr || scene->getChildByName(SolvedDialog::kName) != nullptr) return;
  if (SolvedDialog* dialog = SolvedDialog::create(screenOrientation)) scene->addChild(dialog);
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
  // No second dialog is opened while one with this name hangs on the scene.
  if (scene == nullptr || scene->getChildByName(DealDialog::kName) != nullptr) return;
  UserData::getInstance()->playEffectSound(DialogFrame::kClickSound, 1);
  if (DealDialog* dialog = DealDialog::create(screenOrientation)) scene->addChild(dialog);
}
