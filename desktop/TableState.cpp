/*
 * Describes the running scene as JSON: describeTable() gives a snapshot of the whole table,
 * describeNode() a single node found by name. Both start from the scene that SceneManager reports
 * as running, and a missing scene gives a short answer instead of an error. Rectangles go out as
 * [x, y, width, height] through box(). An absent value becomes null or a missing key, so a reader
 * has to test for it first.
 */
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

nlohmann::json cells(const std::vector<TableView::Cell>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const TableView::Cell& cell : list) {
    nlohmann::json c;
    // A cell without a box is still written, with null, so the output keeps the order and indexes
    // of the list.
    c["box"] = cell.box ? box(*cell.box) : nlohmann::json(nullptr);
    c["cards"] = nlohmann::json::array();
    for (const TableView::Card& card : cell.cards) {
      c["cards"].push_back({{"face", card.face}, {"suit", card.suit}, {"type", card.type}, {"box", box(card.box)}});
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The whole parent chain must be visible: a visible button under a hidden parent gives false.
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
    // An empty title counts as no text, while an empty label found above is returned as "".
    if (!button->getTitleText().empty()) return button->getTitleText();
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Depth first, in child order, through shown nodes only.
engine::Node* seekShown(engine::Node* root, const std::string& name) {
  // A hidden node ends the search of its whole branch, so of two nodes with the same name the
  // shown one is found even when the hidden one comes first.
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
  // This lookup ignores shownOnly, and seekShown() does not look above the root it is given. A
  // node found with shownOnly can therefore still report `visible` as false when `under` lies in a
  // hidden branch.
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
  // Without a running scene the answer holds only `window` and an empty `scene`.
  if (running == nullptr) return s;
  s["dialogs"] = nlohmann::json::array();
  for (engine::Node* child : running->getChildren()) {
    s["scene"].push_back(child->getName());
    if (DialogFrame::isDialogName(child->getName())) s["dialogs"].push_back(child->getName());
  }

  // Only a direct child of the scene is looked at. Without a table there the answer ends with the
  // dialogs, and the game's keys are missing.
  auto* table = dynamic_cast<GameScene*>(running->getChildByName("GameScene"));
  if (table == nullptr) return s;
  const TableView v = table->view();
  s["gameState"] = v.gameState;
  s["busy"] = v.busy;
  s["score"] = v.score;
  s["steps"] = v.steps;
  s["time"] = v.time;
  s["combo"] = v.combo;
  s["undo"] = v.undo;
  s["redo"] = v.redo;
  // Deal 0 is written as null. `solvable` is null while it holds no value, which is not the same
  // as false.
  s["deal"] = v.deal != 0 ? nlohmann::json(v.deal) : nlohmann::json(nullptr);
  s["solvable"] = v.solvable ? nlohmann::json(*v.solvable) : nlohmann::json(nullptr);
  s["solving"] = v.solving;
  s["labels"] = {{"score", v.scoreLabel}, {"time", v.timeLabel}, {"step", v.stepLabel}, {"deal", v.dealLabel}};
  // Made an object at once, so that `bars` is {} and not null when neither bar exists.
  nlohmann::json bars = nlohmann::json::object();
  if (v.headBar) bars["head"] = box(*v.headBar);
  if (v.menuBar) bars["menu"] = box(*v.menuBar);
  s["bars"] = bars;
  s["move"] = cells(v.move);
  s["help"] = cells(v.help);
  s["down"] = cells(v.down);
  return s;
}

}  // namespace desktop
