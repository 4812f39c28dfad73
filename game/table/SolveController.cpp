#include "game/table/SolveController.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/TextIds.h"
#include "game/dialogs/SolvedDialog.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SolverWorker.h"

namespace {

constexpr float kMarkFontScale = 0.8f;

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

SolveController::SolveController(GameScene& table) : table_(table) {}

SolveController::~SolveController() = default;

bool SolveController::solverOn() const { return UserData::getInstance()->solverSwitch; }

void SolveController::keepTicking() {
  if (!table_.isScheduled(kSolverKey)) table_.schedule([this](float dt) { solverTick(dt); }, kSolverKey);
}

solver::Position SolveController::currentPosition() const {
  const auto& columns = table_.moveGroup.cells;
  const auto& free = table_.helpGroup.cells;
  const auto& home = table_.downGroup.cells;
  solver::Position p;
  for (size_t c = 0; c < columns.size() && c < p.columns.size(); ++c) {
    for (const Poker* card : columns[c]) p.columns[c].push_back({card->face, card->suit});
  }
  for (size_t h = 0; h < free.size() && h < p.freeCells.size(); ++h) {
    if (!free[h].empty()) p.freeCells[h] = {free[h].back()->face, free[h].back()->suit};
  }
  for (size_t d = 0; d < home.size() && d < p.foundations.size(); ++d) {
    if (!home[d].empty()) p.foundations[d] = home[d].back()->face;
  }
  return p;
}

solver::Collection SolveController::solveCollection() {
  return UserData::getInstance()->autoCompeleteSwitch ? solver::Collection::Automatic : solver::Collection::Optional;
}

void SolveController::positionChanged() {
  if (solverWorker) solverWorker->cancel();
  solveRunning = false;
  solvedMoves.clear();
  if (!solverOn() && !autoSolving) {
    solveState = SOLVE_OFF;
    solveDelay = -1.0f;
    updataSolverMark();
    return;
  }
  if (!table_.isPlaying()) {
    // A finished game has nothing left to answer.
    solveState = SOLVE_OFF;
    solveDelay = -1.0f;
    updataSolverMark();
    return;
  }
  solveState = SOLVE_PENDING;
  solveDelay = SOLVE_DEBOUNCE_TIME;
  updataSolverMark();
  keepTicking();
}

void SolveController::forgetSolve() {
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
  table_.unschedule(kSolverKey);
}

void SolveController::solverSwitchChanged() {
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
  table_.unschedule(kSolverKey);
}

void SolveController::collectSwitchChanged() {
  if (solveState == SOLVE_OFF && !autoSolving) return;  // nothing was asked, nothing to ask again
  // A verdict under the other rule says nothing of this one.
  lastVerdict = SOLVE_OFF;
  // A plan made for the other rule is dropped; the answer under this one
  // replaces it.
  autoPlan.clear();
  autoExpected = solver::Position{};
  positionChanged();
}

void SolveController::solverTick(float dt) {
  if (solveDelay >= 0.0f) {
    solveDelay -= dt;
    // A flight still under way (an automatic collection, say) changes the
    // position again at its end: wait for the table to be still.
    if (solveDelay < 0.0f && (table_.busy || !table_.isPlaying())) solveDelay = 0.0f;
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
    if (table_.gameState == GameScene::STATE_DEALING) {
      // Asked for during the deal: the answer comes once the cards lie.
    } else if (!table_.isPlaying()) {
      stopSolveFromHere();
    } else if (autoSolveWait <= 0.0f && !table_.busy) {
      const solver::Position now = currentPosition();
      if (!(now == autoExpected) || autoNext >= autoPlan.size()) {
        // Automatic collection (or anything else) moved cards the plan did
        // not: take the answer for this position, or ask for one.
        const bool answered = !solveRunning && solveDelay < 0.0f && now == solvedPosition;
        const bool runs =
            std::any_of(solvedMoves.begin(), solvedMoves.end(), [](const solver::Move& m) { return m.count > 1; });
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
          table_.addTips(SOLVE_TIP_TIME,
                         languageText(solveState == SOLVE_LOST ? textid::SOLVE_CANNOT : textid::SOLVE_NO_ANSWER),
                         asset::MOVE_TIPS_LAYOUT);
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
  if (!autoSolving && !solveRunning && solveDelay < 0.0f) table_.unschedule(kSolverKey);
}

void SolveController::applySolveResult(const solver::Result& result) {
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
    table_.addTips(SOLVE_LOST_TIP_TIME, lostMessage(), asset::MOVE_TIPS_LAYOUT);
  }
  if (solveState == SOLVE_WINNABLE || solveState == SOLVE_LOST) lastVerdict = solveState;
  if (solveState == SOLVE_WINNABLE) winnablePosition = solvedPosition;
  updataSolverMark();
  // The answer's first move leads the hints from now on.
  GameScene::Tips_info first;
  if (table_.solverTip(first)) table_.updataTipList();
}

std::string SolveController::lostMessage() const {
  solver::Move move;
  std::vector<solver::Move> collected;
  if (!solver::explain(winnablePosition, solvedPosition, solvedCollection, move, collected) || collected.empty()) {
    return languageText(textid::SOLVER_LOST_TIP);
  }
  // What the move did includes the cards the table sent up after it: the
  // message names them.
  std::string cards;
  for (const solver::Move& up : collected) cards += (cards.empty() ? "" : " ") + cardName(up.card);
  return fillText(languageText(textid::SOLVER_LOST_COLLECTED_TIP), cards);
}

const solver::Move* SolveController::firstMove() const {
  if (!solverOn() || !table_.isPlaying() || solveState != SOLVE_WINNABLE || solveRunning || solveDelay >= 0.0f ||
      solvedMoves.empty() || solvedCollection != solveCollection() || !(solvedPosition == currentPosition())) {
    return nullptr;
  }
  return &solvedMoves.front();
}

void SolveController::solveFromHere() {
  if (autoSolving) return;
  const int state = table_.gameState;
  if (state == GameScene::STATE_FINISHED) {
    table_.addTips(SOLVE_TIP_TIME, languageText(textid::SOLVE_GAME_OVER), asset::MOVE_TIPS_LAYOUT);
    return;
  }
  if (state != GameScene::STATE_PLAYING && state != GameScene::STATE_DEALING) return;  // no cards on the table yet
  const bool answered = state == GameScene::STATE_PLAYING && !solveRunning && solveDelay < 0.0f &&
                        solvedCollection == solveCollection() && solvedPosition == currentPosition();
  if (answered && (solveState == SOLVE_LOST || solveState == SOLVE_UNKNOWN)) {
    table_.addTips(SOLVE_TIP_TIME,
                   languageText(solveState == SOLVE_LOST ? textid::SOLVE_CANNOT : textid::SOLVE_NO_ANSWER),
                   asset::MOVE_TIPS_LAYOUT);
    return;
  }
  if (!answered || solveState != SOLVE_WINNABLE) {
    table_.addTips(SOLVE_TIP_TIME, languageText(textid::SOLVE_LOOKING), asset::MOVE_TIPS_LAYOUT);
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
  keepTicking();
}

void SolveController::stopSolveFromHere() {
  if (!autoSolving) return;
  autoSolving = false;
  // With the switch off the answer was only for the player's request.
  if (!solverOn()) solverSwitchChanged();
}

bool SolveController::playSolverMove(const solver::Move& move) {
  Poker* card = nullptr;
  if (move.fromKind == solver::Place::Column) {
    // A run travels as its lowest card with the cards on it.
    card = table_.moveGroup.fromTop(move.from, move.count);
  } else if (move.fromKind == solver::Place::FreeCell && move.count == 1) {
    card = table_.helpGroup.top(move.from);
  }
  if (card == nullptr || card->face != move.card.face || card->suit != move.card.suit) return false;
  const unsigned long to = static_cast<unsigned long>(move.to);
  // The table's own rules have the last word, as for a tap.
  switch (move.toKind) {
    case solver::Place::Column:
      if (!table_.canMoveToCell(card, move.to, false)) return false;
      solverPlayed = true;
      table_.clickMovePoke(card, to, false);
      break;
    case solver::Place::FreeCell:
      if (!table_.canHeldToCell(card, move.to)) return false;
      solverPlayed = true;
      table_.clickHelpPoke(card, to, false);
      break;
    case solver::Place::Foundation:
      if (!table_.canDownToCell(card, move.to)) return false;
      solverPlayed = true;
      table_.clickDownPoke(card, to, false);
      break;
  }
  return table_.busy;
}

void SolveController::openSolvedDialog() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr || scene->getChildByName(SolvedDialog::kName) != nullptr) return;
  if (SolvedDialog* dialog = SolvedDialog::create(table_.screenOrientation)) scene->addChild(dialog);
}

void SolveController::placeSolverMark() {
  engine::ui::Text* timeText = table_.timeText;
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

void SolveController::updataSolverMark() {
  if (solverMark == nullptr) return;
  int text = 0;
  if (solveState == SOLVE_WINNABLE) text = textid::SOLVER_WINNABLE;
  if (solveState == SOLVE_LOST) text = textid::SOLVER_LOST;
  if (solveState == SOLVE_UNKNOWN) text = textid::SOLVER_UNKNOWN;
  solverMark->setString(text != 0 ? languageText(text) : std::string());
  table_.fitStatusBar();
}

bool SolveController::markKept() const {
  return solverMark != nullptr && (solverOn() || autoSolving || solveState != SOLVE_OFF);
}
