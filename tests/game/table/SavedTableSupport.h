#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "game/table/GameScene.h"
#include "game/table/PositionSolver.h"

// Table positions written straight into the store as a saved game, so a test
// can start the table on any position through the restore.
namespace savedtable {

struct Position {
  std::array<std::string, 4> down{};
  std::array<std::string, 4> help{};
  std::array<std::string, 8> move{};  // "face,suit,type" entries, bottom first
  std::string operations;
  std::string redo;
  bool solverPlayed = false;
  uint64_t steps = 0;
  uint64_t time = 0;
  uint64_t score = 0;
  int combo = 0;
};

// "f,s" entries of the cards of `text` (the type field of a column is dropped).
inline std::vector<std::pair<int, int>> cardsOf(const std::string& text) {
  std::vector<std::pair<int, int>> cards;
  for (const auto& entry : savedgame::splitText(text)) {
    cards.emplace_back(entry.size() > 0 ? entry[0] : 0, entry.size() > 1 ? entry[1] : 0);
  }
  return cards;
}

// The cards no cell of `p` holds, in new-deck order, as a deck text: the
// undealt rest, so the saved table holds all 52.
inline std::string restOfDeck(const Position& p) {
  std::set<std::pair<int, int>> used;
  for (const auto* group : {&p.down, &p.help}) {
    for (const std::string& t : *group) {
      for (auto c : cardsOf(t)) used.insert(c);
    }
  }
  for (const std::string& t : p.move) {
    for (auto c : cardsOf(t)) used.insert(c);
  }
  std::vector<GameScene::Card_Info> rest;
  for (const auto& info : GameScene::newDeck()) {
    if (!used.count({info.face, info.suit})) rest.push_back(info);
  }
  return GameScene::cardInfoListText(rest);
}

inline SaveSnapshot snapshotOf(const Position& p) {
  SaveSnapshot s;
  s.gameState = 3;
  s.gameSteps = p.steps;
  s.gameTime = p.time;
  s.gameScore = p.score;
  s.combo = p.combo;
  s.downStr.assign(p.down.begin(), p.down.end());
  s.helpStr.assign(p.help.begin(), p.help.end());
  s.moveStr.assign(p.move.begin(), p.move.end());
  s.cardListStr = restOfDeck(p);
  s.operationStr = p.operations;
  s.redoStr = p.redo;
  s.solverPlayed = p.solverPlayed;
  return s;
}

// The columns the deal lays from `deck` (its last card first, one a column
// in turn, all face up): the saved game of a deal not yet played.
inline Position dealtFrom(const std::vector<GameScene::Card_Info>& deck) {
  Position p;
  for (size_t k = 0; k < deck.size(); ++k) {
    std::string& column = p.move[k % 8];
    column += (column.empty() ? "" : "|") + GameScene::cardInfoText(deck[deck.size() - 1 - k]) + ",2";
  }
  return p;
}

// Two Kings short of a win, the diamond one on column 1 and the spade one
// on column 2; the other 50 cards are home. A game under way.
inline Position twoKingsToWin() {
  Position p;
  for (int d = 1; d <= 4; ++d) {
    const int suit = 5 - d;
    const int top = suit == 1 || suit == 4 ? 12 : 13;
    for (int face = 1; face <= top; ++face) {
      std::string& cell = p.down[static_cast<size_t>(d - 1)];
      cell += (cell.empty() ? "" : "|") + std::to_string(face) + "," + std::to_string(suit);
    }
  }
  p.move[0] = "13,4,2";
  p.move[1] = "13,1,2";
  p.steps = 80;
  p.score = 600;
  p.operations = "3,2,1,1,1,0,0,0,0,0";
  return p;
}

// The solver's move of the King of diamonds home, as solve-from-here plays it.
inline solver::Move kingOfDiamondsHome() {
  solver::Move move;
  move.card = {13, 4};
  move.fromKind = solver::Place::Column;
  move.from = 1;
  move.toKind = solver::Place::Foundation;
  move.to = 1;
  return move;
}

// The position as the saved game of a later launch.
inline void writePosition(engine::SettingsStore& store, const Position& p) {
  GameScene::writeSnapshot(store, snapshotOf(p));
  store.setStringForKey("clone_list", GameScene::cardInfoListText(GameScene::newDeck()));
  store.setBoolForKey("first_time", false);
}

// Every saved-game key with its stored text, to see that nothing changed.
inline std::vector<std::string> savedKeys(const engine::SettingsStore& store) {
  std::vector<std::string> v;
  for (const char* key : {"save_game_state", "save_step", "save_time", "save_score", "game_combo"}) {
    v.push_back(store.hasKey(key) ? store.getStringForKey(key) : "<absent>");
  }
  for (const char* prefix : {"save_down", "save_help", "save_move"}) {
    const int count = std::string(prefix) == "save_move" ? 8 : 4;
    for (int n = 0; n < count; ++n) {
      const std::string key = prefix + std::to_string(n);
      v.push_back(store.hasKey(key) ? store.getStringForKey(key) : "<absent>");
    }
  }
  for (const char* key : {"card_list", "clone_list", "oprate_step", "redo_step", "solver_played"}) {
    v.push_back(store.hasKey(key) ? store.getStringForKey(key) : "<absent>");
  }
  return v;
}

}  // namespace savedtable
