/*
 * Takes a snapshot of the table as plain values, so that a caller can read it without touching a
 * node. GameScene::view copies the counters and flags, takes the label texts and measures the
 * bars, cells and cards in world space. The helpers build on each other: one node's box, then a
 * bar's box with its visible children, then the cells of a whole group.
 */
#include <algorithm>

#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"

namespace {

// A node's own rectangle in world space.
engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

// The node's box grown by its visible children's but `besides`: a bar
// picture may stand out of its layout's box.
engine::Rect barBox(const engine::Node* node, const engine::Node* besides = nullptr) {
  engine::Rect r = worldBox(node);
  for (const engine::Node* child : node->getChildren()) {
    // A hidden child takes no room on screen, so it must not widen the bar. Only direct children
    // are looked at.
    if (!child->isVisible() || child == besides) continue;
    const engine::Rect c = worldBox(child);
    const float x0 = std::min(r.getMinX(), c.getMinX()), y0 = std::min(r.getMinY(), c.getMinY());
    const float x1 = std::max(r.getMaxX(), c.getMaxX()), y1 = std::max(r.getMaxY(), c.getMaxY());
    // The union of both boxes: x 0..100, y 0..20 joined with a child at x 90..120, y 5..15 gives
    // 0, 0, 120, 20.
    r = engine::Rect(x0, y0, x1 - x0, y1 - y0);
  }
  return r;
}

std::string label(const engine::ui::Text* text) { return text != nullptr ? text->getString() : std::string(); }

std::vector<TableView::Cell> cellsOf(const CellGroup& group) {
  std::vector<TableView::Cell> out;
  for (size_t i = 0; i < group.cells.size(); ++i) {
    TableView::Cell cell;
    // cellNode counts from 1 and cells from 0, so cells[0] asks for node 1. Without a node the box
    // keeps its default, but the cards are still listed.
    if (const engine::Node* node = group.cellNode(static_cast<int64_t>(i) + 1)) cell.box = worldBox(node);
    for (const Poker* card : group.cells[i]) {
      // A card's box is its picture's.
      const engine::Node* picture = card->cardImage != nullptr ? static_cast<const engine::Node*>(card->cardImage)
                                                               : static_cast<const engine::Node*>(card);
      cell.cards.push_back({card->face, card->suit, static_cast<int>(card->cardType), worldBox(picture)});
    }
    out.push_back(std::move(cell));
  }
  return out;
}

}  // namespace

TableView GameScene::view() const {
  TableView v;
  v.gameState = gameState;
  v.busy = busy;
  v.score = gameScore;
  v.steps = gameSteps;
  v.time = gameTime;
  v.combo = combo;
  v.undo = operationStr;
  v.redo = redoStr;
  v.deal = dealNumber;
  // Only the two settled answers are written. In any other state, such as SOLVE_PENDING, the field
  // stays as TableView made it, neither true nor false.
  if (solve.solveState == SolveController::SOLVE_WINNABLE) v.solvable = true;
  if (solve.solveState == SolveController::SOLVE_LOST) v.solvable = false;
  v.solving = solve.autoSolving;
  v.scoreLabel = label(scoreText);
  v.timeLabel = label(timeText);
  v.stepLabel = label(stepText);
  // A hidden deal label counts as empty, whatever text it still holds.
  v.dealLabel = dealText != nullptr && dealText->isVisible() ? label(dealText) : std::string();
  if (const engine::Node* head = headRoot != nullptr ? headRoot->getChildByName("head") : nullptr) {
    v.headBar = barBox(head);
  }
  // The app wall stands above the bar; it is no part of it.
  if (const engine::Node* menu = menuNode()) v.menuBar = barBox(menu, appwall.appwallButton);
  v.move = cellsOf(moveGroup);
  v.help = cellsOf(helpGroup);
  v.down = cellsOf(downGroup);
  return v;
}
