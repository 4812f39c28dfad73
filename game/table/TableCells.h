#pragma once

#include <string>
#include <vector>

#include "game/card/CardRules.h"
#include "game/table/CellGroup.h"

namespace engine {
class Node;
}

// The board: the table's three cell groups (the move cells are the columns,
// the help cells the free cells, the down cells the foundations) under the
// names the table has always given their vectors, nodes and saved texts, and
// each kind's own names for the one code all three groups share (the
// table's tapTarget, collides, dropTarget, flyTo, landed and placeCard, and
// CellGroup's own). The table inherits it, so `table->moveCells` and
// `table->getClickHelpCell(card)` read as they always have.
template <class Table>
class TableCells {
 public:
  TableCells() = default;
  TableCells(const TableCells&) = delete;
  TableCells& operator=(const TableCells&) = delete;

  void initnlist() { moveGroup.reset(); }
  void initclist() { downGroup.reset(); }
  void inithlist() { helpGroup.reset(); }
  int getClickMoveCell(Poker* card) { return self().tapTarget(moveGroup, card); }
  int getClickHelpCell(Poker* card) { return self().tapTarget(helpGroup, card); }
  int getClickDownCell(Poker* card) { return self().tapTarget(downGroup, card); }
  bool isCollisonMoveCell(Poker* card, int n) { return self().collides(moveGroup, card, n); }
  bool isCollisonHelpCell(Poker* card, int n) { return self().collides(helpGroup, card, n); }
  bool isCollisonDownCell(Poker* card, int n) { return self().collides(downGroup, card, n); }
  int getCollisionMoveCell(Poker* card) { return self().dropTarget(moveGroup, card); }
  int getCollisionHelpCell(Poker* card) { return self().dropTarget(helpGroup, card); }
  int getCollisionDownCell(Poker* card) { return self().dropTarget(downGroup, card); }
  void clickMovePoke(Poker* card, unsigned long n, bool undo) { self().flyTo(moveGroup, card, n, undo); }
  void clickHelpPoke(Poker* card, unsigned long n, bool undo) { self().flyTo(helpGroup, card, n, undo); }
  void clickDownPoke(Poker* card, unsigned long n, bool undo) { self().flyTo(downGroup, card, n, undo); }
  void clickMovePokeCallFun(engine::Node* node, unsigned long n, bool u) { self().landed(moveGroup, node, n, u); }
  void clickHelpPokeCallFun(engine::Node* node, unsigned long n, bool u) { self().landed(helpGroup, node, n, u); }
  void clickDownPokeCallFun(engine::Node* node, unsigned long n, bool u) { self().landed(downGroup, node, n, u); }
  void movePoke(Poker* card, unsigned long n, bool undo) { self().placeCard(moveGroup, card, n, undo); }
  void helpPoke(Poker* card, unsigned long n, bool undo) { self().placeCard(helpGroup, card, n, undo); }
  void downPoke(Poker* card, unsigned long n, bool undo) { self().placeCard(downGroup, card, n, undo); }
  void updataMoveStrAtCell(int n) { moveGroup.updateText(n); }
  void updataHelpStrAtCell(int n) { helpGroup.updateText(n); }
  void updataDownStrAtCell(int n) { downGroup.updateText(n); }

  CellGroup moveGroup{CellGroup::Role::Move, cardrules::COLUMNS};
  CellGroup helpGroup{CellGroup::Role::Help, cardrules::FREE_CELLS};
  CellGroup downGroup{CellGroup::Role::Down, cardrules::FOUNDATIONS};
  engine::Node*& moveNode = moveGroup.node;
  engine::Node*& helpNode = helpGroup.node;
  engine::Node*& downNode = downGroup.node;
  std::vector<std::vector<Poker*>>& moveCells = moveGroup.cells;
  std::vector<std::vector<Poker*>>& helpCells = helpGroup.cells;
  std::vector<std::vector<Poker*>>& downCells = downGroup.cells;
  std::vector<std::string>& moveStrList = moveGroup.texts;
  std::vector<std::string>& helpStrList = helpGroup.texts;
  std::vector<std::string>& downStrList = downGroup.texts;

 private:
  Table& self() { return static_cast<Table&>(*this); }
};
