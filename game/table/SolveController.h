#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/table/PositionSolver.h"

namespace engine::ui {
class Text;
}

class GameScene;
class SolverWorker;

// Whether the position on the table can be won, and solve from here. After
// every change of the position the old search stops and a new one starts on
// the worker's thread once the table has been still for a moment; its answer
// becomes the status bar's mark and leads the hints, and solve-from-here
// plays its moves with the table's own flights. The table owns one and tells
// it when the position changed.
class SolveController {
 public:
  // The answer for the position on the table, as the mark and the
  // automation state show it.
  enum Solve_State : int { SOLVE_OFF = 0, SOLVE_PENDING = 1, SOLVE_WINNABLE = 2, SOLVE_LOST = 3, SOLVE_UNKNOWN = 4 };

  explicit SolveController(GameScene& table);
  ~SolveController();
  SolveController(const SolveController&) = delete;
  SolveController& operator=(const SolveController&) = delete;

  // The position changed (a deal landed, a move, an undo or the prop
  // completed, a restore, the game ended): the search for the old one
  // stops and a new one starts once the table has been still for
  // SOLVE_DEBOUNCE_TIME. Nothing at all while the solver switch is off.
  void positionChanged();
  // The table's cards as the solver sees them.
  solver::Position currentPosition() const;
  // The rule the verdict follows: with automatic collection on, a position
  // is winnable only if it can be won with the table's collection after
  // every move.
  static solver::Collection solveCollection();
  // The per-frame work while a search is due, running or being played: the
  // debounce, the answer, the next move of solve-from-here.
  void solverTick(float dt);
  void applySolveResult(const solver::Result& result);
  // The switch was turned: off stops everything and hides the mark.
  void solverSwitchChanged();
  // Automatic collection was switched: the verdict is asked again under the
  // new rule.
  void collectSwitchChanged();
  // A new deal or replay: no answer, no play, nothing played by the solver.
  void forgetSolve();
  // Plays the solver's moves one every SOLVE_PLAY_INTERVAL s with the
  // table's own flights until the game is won, a touch or a key stops it, or
  // the position turns out not to be winnable. A position that cannot be
  // won, or whose answer is not in yet, is said so in a floating message.
  void solveFromHere();
  void stopSolveFromHere();
  // One planned move as an ordinary flight; false when it cannot start.
  bool playSolverMove(const solver::Move& move);
  // The answer's first move, when the answer is for the position on the
  // table and winnable; null otherwise.
  const solver::Move* firstMove() const;
  // The message for a move that lost a winnable game: what the move and the
  // collection after it did.
  std::string lostMessage() const;
  // A game solve-from-here played ends in the Solved dialog.
  void openSolvedDialog();
  // The mark in the status bar, made beside the clock's label; the bar's
  // fit places it.
  void placeSolverMark();
  void updataSolverMark();
  // The mark keeps its room in the status bar while the solver works.
  bool markKept() const;

  std::unique_ptr<SolverWorker> solverWorker;
  int solveState = SOLVE_OFF;
  // The last winnable-or-not answer, for the message when a move loses the game.
  int lastVerdict = SOLVE_OFF;
  uint64_t solveJob = 0;
  // Seconds until the search starts; below 0 when none is due.
  float solveDelay = -1.0f;
  bool solveRunning = false;
  // The answer's moves, the position they start from and the rule they
  // follow.
  solver::Position solvedPosition;
  std::vector<solver::Move> solvedMoves;
  solver::Collection solvedCollection = solver::Collection::Optional;
  // The answer was asked for solve-from-here to play.
  bool solvedForPlay = false;
  // The last position found winnable, for what the move that lost it did.
  solver::Position winnablePosition;
  bool autoSolving = false;
  float autoSolveWait = 0.0f;
  // The moves being played, and the position the next one starts from.
  std::vector<solver::Move> autoPlan;
  solver::Position autoExpected;
  size_t autoNext = 0;
  // Solve-from-here played a move of this game: its win is not counted.
  bool solverPlayed = false;
  engine::ui::Text* solverMark = nullptr;

  static constexpr float SOLVE_DEBOUNCE_TIME = 0.25f;
  static constexpr float SOLVE_PLAY_INTERVAL = 0.4f;
  // The search's budget, chosen by bench/VerdictBench.cpp over the classic
  // deals 1 to 32000 and a thousand random ones: the library holds about
  // 600 bytes a position it has seen, so its iterations are kept few; our
  // own search holds at most SOLVE_MAX_MEMORY and looks at so many
  // positions, the first SOLVE_BEST_FIRST_POSITIONS best first. The
  // seconds are the worker's processor time, so a busy machine changes no
  // answer.
  static constexpr int64_t SOLVE_MAX_ITERATIONS = 40'000;
  static constexpr double SOLVE_MAX_SECONDS = 2.0;
  static constexpr int64_t SOLVE_MAX_POSITIONS = 3'000'000;
  static constexpr size_t SOLVE_MAX_MEMORY = size_t{32} << 20;
  static constexpr int64_t SOLVE_BEST_FIRST_POSITIONS = 700'000;
  static constexpr float SOLVE_LOST_TIP_TIME = 2.5f;
  static constexpr float SOLVE_TIP_TIME = 2.0f;
  static constexpr const char* kSolverKey = "solverTick";
  static constexpr const char* kSolverMarkName = "solverMark";

 private:
  bool solverOn() const;
  // Schedules solverTick on the table unless it runs already.
  void keepTicking();

  GameScene& table_;
};
