#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/AutomationRunner.h"
#include "engine/app/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/dialogs/DialogFrame.h"
#include "game/table/GameScene.h"

namespace desktop {
namespace {

nlohmann::json box(const engine::Rect& r) {
  return nlohmann::json::array({r.origin.x, r.origin.y, r.size.width, r.size.height});
}

// A node's own rectangle in world space.
engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

nlohmann::json cell(engine::Node* container, int n, const std::vector<Poker*>& cards) {
  nlohmann::json c;
  engine::Node* node = container != nullptr ? GameScene::cellNode(container, n) : nullptr;
  c["box"] = node != nullptr ? box(worldBox(node)) : nlohmann::json(nullptr);
  c["cards"] = nlohmann::json::array();
  for (const Poker* card : cards) {
    const engine::Node* picture = card->cardImage != nullptr ? static_cast<const engine::Node*>(card->cardImage)
                                                             : static_cast<const engine::Node*>(card);
    c["cards"].push_back({{"face", card->face},
                          {"suit", card->suit},
                          {"type", static_cast<int>(card->cardType)},
                          {"box", box(worldBox(picture))}});
  }
  return c;
}

nlohmann::json cells(engine::Node* container, const std::vector<std::vector<Poker*>>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (size_t i = 0; i < list.size(); ++i) out.push_back(cell(container, static_cast<int>(i) + 1, list[i]));
  return out;
}

// The node's box grown by its visible children's but `besides`: a bar
// picture may stand out of its layout's box.
engine::Rect barBox(const engine::Node* node, const engine::Node* besides = nullptr) {
  engine::Rect r = worldBox(node);
  for (const engine::Node* child : node->getChildren()) {
    if (!child->isVisible() || child == besides) continue;
    const engine::Rect c = worldBox(child);
    const float x0 = std::min(r.getMinX(), c.getMinX()), y0 = std::min(r.getMinY(), c.getMinY());
    const float x1 = std::max(r.getMaxX(), c.getMaxX()), y1 = std::max(r.getMaxY(), c.getMaxY());
    r = engine::Rect(x0, y0, x1 - x0, y1 - y0);
  }
  return r;
}

std::string label(const engine::ui::Text* text) { return text != nullptr ? text->getString() : std::string(); }

bool shown(const engine::Node* node) {
  for (; node != nullptr; node = node->getParent()) {
    if (!node->isVisible()) return false;
  }
  return true;
}

// A label's words, or a button's caption (its "Label"/"label" child, else its title).
std::optional<std::string> textOf(engine::Node* node) {
  if (auto* text = dynamic_cast<engine::ui::Text*>(node)) return text->getString();
  if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
    for (const char* caption : {"Label", "label"}) {
      if (auto* t = engine::ui::childByName<engine::ui::Text>(button, caption)) return t->getString();
    }
    if (!button->getTitleText().empty()) return button->getTitleText();
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Depth first, in child order, through shown nodes only.
engine::Node* seekShown(engine::Node* root, const std::string& name) {
  if (root == nullptr || !root->isVisible()) return nullptr;
  if (root->getName() == name) return root;
  for (engine::Node* child : root->getChildren()) {
    if (engine::Node* found = seekShown(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

nlohmann::json describeNode(const std::string& name, const std::string& under, bool shownOnly) {
  engine::Node* root = engine::SceneManager::getInstance().getRunningScene();
  if (root != nullptr && !under.empty()) root = engine::ui::seekNodeByName(root, under);
  engine::Node* node = nullptr;
  if (root != nullptr) node = shownOnly ? seekShown(root, name) : engine::ui::seekNodeByName(root, name);
  if (node == nullptr) return {{"found", false}};
  nlohmann::json f = {{"found", true}, {"box", box(worldBox(node))}, {"visible", shown(node)}};
  if (auto text = textOf(node)) f["text"] = *text;
  return f;
}

nlohmann::json describeTable() {
  nlohmann::json s;
  const engine::Size win = engine::SceneManager::getInstance().getWinSize();
  s["window"] = nlohmann::json::array({win.width, win.height});
  s["scene"] = nlohmann::json::array();
  engine::Scene* running = engine::SceneManager::getInstance().getRunningScene();
  if (running == nullptr) return s;
  s["dialogs"] = nlohmann::json::array();
  for (engine::Node* child : running->getChildren()) {
    s["scene"].push_back(child->getName());
    if (DialogFrame::isDialogName(child->getName())) s["dialogs"].push_back(child->getName());
  }

  auto* table = dynamic_cast<GameScene*>(running->getChildByName("GameScene"));
  if (table == nullptr) return s;
  s["gameState"] = table->gameState;
  s["busy"] = table->busy;
  s["score"] = table->gameScore;
  s["steps"] = table->gameSteps;
  s["time"] = table->gameTime;
  s["combo"] = table->combo;
  s["undo"] = table->operationStr;
  s["redo"] = table->redoStr;
  s["deal"] = table->dealNumber != 0 ? nlohmann::json(table->dealNumber) : nlohmann::json(nullptr);
  switch (table->solveState) {
    case GameScene::SOLVE_WINNABLE: s["solvable"] = true; break;
    case GameScene::SOLVE_LOST: s["solvable"] = false; break;
    default: s["solvable"] = nullptr; break;
  }
  s["solving"] = table->autoSolving;
  // The deal's label as shown: empty for a shuffled deal.
  const bool dealShown = table->dealText != nullptr && table->dealText->isVisible();
  s["labels"] = {{"score", label(table->scoreText)},
                 {"time", label(table->timeText)},
                 {"step", label(table->stepText)},
                 {"deal", dealShown ? label(table->dealText) : std::string()}};
  nlohmann::json bars = nlohmann::json::object();
  if (engine::Node* head = table->headRoot != nullptr ? table->headRoot->getChildByName("head") : nullptr) {
    bars["head"] = box(barBox(head));
  }
  if (engine::Node* menu = table->menuRoot != nullptr ? table->menuRoot->getChildByName("menu") : nullptr) {
    // The app wall stands above the bar; `find` gives its own box.
    bars["menu"] = box(barBox(menu, table->appwallButton));
  }
  s["bars"] = bars;
  s["move"] = cells(table->moveNode, table->moveCells);
  s["help"] = cells(table->helpNode, table->helpCells);
  s["down"] = cells(table->downNode, table->downCells);
  return s;
}

}  // namespace desktop
