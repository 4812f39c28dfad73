#include "game/table/TableKeyboard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/dialogs/DialogFrame.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableCommands.h"

using engine::KeyCode;

namespace {

// The nine-slice borders of the hint's frame picture, which the focus reuses.
const engine::Rect kFocusFrameInsets(20, 20, 69, 98);

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size size = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, size.width, size.height));
}

engine::Rect unite(const engine::Rect& a, const engine::Rect& b) {
  const float x0 = std::min(a.getMinX(), b.getMinX());
  const float y0 = std::min(a.getMinY(), b.getMinY());
  const float x1 = std::max(a.getMaxX(), b.getMaxX());
  const float y1 = std::max(a.getMaxY(), b.getMaxY());
  return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

engine::Vec2 centre(const engine::Rect& r) { return engine::Vec2(r.getMidX(), r.getMidY()); }

bool released(const engine::KeyInput& key) { return !key.pressed; }

engine::ui::ImageView* makeFrame(GameScene& table, int z) {
  auto* frame = engine::ui::ImageView::create(asset::FRAME_PICTURE, engine::ui::Widget::TextureResType::LOCAL);
  if (frame == nullptr) return nullptr;
  frame->setScale9Enabled(true);
  frame->setCapInsets(kFocusFrameInsets);
  frame->ignoreContentAdaptWithSize(false);
  frame->setVisible(false);
  table.addChild(frame, z);
  return frame;
}

}  // namespace

bool TableKeyboard::dialogOpen() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return false;
  for (engine::Node* child : scene->getChildren()) {
    if (DialogFrame::isDialogName(child->getName())) return true;
  }
  return false;
}

bool TableKeyboard::onKeyEvent(const engine::KeyInput& key) {
  // A key says the player is back, as a touch does: hints at rest may come
  // again after the idle time.
  table_.autoTipsShown = 0;
  if (solverShortcutKey(key)) return true;
  if (key.key == KeyCode::Back) {
    if (!released(key)) return false;
    // A run picked up by the keyboard is put back before the back key does
    // anything else: nothing else on screen shows it is held.
    if (holding && !dialogOpen()) {
      cancelHold();
      return true;
    }
    table_.onKeyReleased(key.key);
    return true;
  }
  // Everything else acts on the press, as desktop programs do: a Ctrl or
  // Shift is often let go before the key it came with.
  if (released(key)) return false;
  if (shortcutKey(key)) {
    // A new deal or an undo moves the cards under the frame.
    updataFocusFrame();
    return true;
  }
  if (dialogOpen()) return false;
  playKey(key);
  return true;
}

bool TableKeyboard::shortcutKey(const engine::KeyInput& key) {
  // Over an open dialog the table's buttons are out of reach, except that
  // the new-game options are those buttons' own dialog.
  const bool options = DialogFrame::findDialog("StartOpitionDialog") != nullptr;
  const bool free = !dialogOpen();
  switch (commandForKey(key)) {
    case TableCommand::NewGame:
      if (!free && !options) return false;
      cancelHold();
      table_.startTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Replay:
      if (!free && !options) return false;
      cancelHold();
      // The options dialog's replay button.
      UserData::getInstance()->playEffectSound(asset::BUTTON_SOUND, 1);
      table_.replay();
      if (engine::Node* dialog = DialogFrame::findDialog("StartOpitionDialog")) dialog->removeFromParent();
      return true;
    case TableCommand::Undo:
      if (!free) return false;
      cancelHold();
      table_.returnTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Redo:
      if (!free) return false;
      cancelHold();
      table_.redoTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Hint:
      if (!free) return false;
      table_.tipsTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::ChooseDeal:
    case TableCommand::SolveFromHere:  // the solver's keys (solverShortcutKey)
    case TableCommand::None:
      return false;
  }
  return false;
}

void TableKeyboard::playKey(const engine::KeyInput& key) {
  const bool arrow =
      key.key == KeyCode::Left || key.key == KeyCode::Right || key.key == KeyCode::Up || key.key == KeyCode::Down;
  const bool enter = key.key == KeyCode::Enter || key.key == KeyCode::Space;
  if (!arrow && !enter) return;
  if (key.hasModifier(engine::KEYMOD_CTRL) || key.hasModifier(engine::KEYMOD_ALT)) return;
  if (!focusShown) {
    // The first arrow after the mouse only brings the frame back where it
    // was; Enter acts on nothing unseen.
    if (arrow) showFocusFrame();
    return;
  }
  if (enter) {
    focusEnter();
  } else if (key.hasModifier(engine::KEYMOD_SHIFT) && (key.key == KeyCode::Up || key.key == KeyCode::Down)) {
    changeFocusDepth(key.key == KeyCode::Up ? 1 : -1);
  } else {
    moveFocus(key.key);
  }
  updataFocusFrame();
}

engine::Node* TableKeyboard::placeNode(const Focus_Place& place) {
  const CellGroup& group = place.kind == FOCUS_MOVE   ? table_.moveGroup
                           : place.kind == FOCUS_HELP ? table_.helpGroup
                                                      : table_.downGroup;
  return group.cellNode(place.cell);
}

std::vector<TableKeyboard::Focus_Place> TableKeyboard::focusRow(bool upper) {
  struct Placed {
    Focus_Place place;
    float x;
  };
  std::vector<Placed> row;
  auto add = [&](const CellGroup& group, int kind) {
    for (int n = 1; n <= group.count; ++n) {
      engine::Node* cell = group.cellNode(n);
      if (cell == nullptr) continue;
      row.push_back({{kind, n}, worldBox(cell).getMidX()});
    }
  };
  if (upper) {
    add(table_.helpGroup, FOCUS_HELP);
    add(table_.downGroup, FOCUS_DOWN);
  } else {
    add(table_.moveGroup, FOCUS_MOVE);
  }
  std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
  std::vector<Focus_Place> places;
  places.reserve(row.size());
  for (const Placed& p : row) places.push_back(p.place);
  return places;
}

void TableKeyboard::moveFocus(KeyCode arrow) {
  const bool upper = focusPlace.kind != FOCUS_MOVE;
  const std::vector<Focus_Place> row = focusRow(upper);
  auto here = std::find(row.begin(), row.end(), focusPlace);
  if (row.empty() || here == row.end()) {
    focusPlace = Focus_Place{};
    focusDepth = 0;
    return;
  }
  const auto index = static_cast<size_t>(here - row.begin());
  if (arrow == KeyCode::Left || arrow == KeyCode::Right) {
    // Both ends of a row wrap round to the other.
    const size_t next = arrow == KeyCode::Right ? (index + 1) % row.size() : (index + row.size() - 1) % row.size();
    focusPlace = row[next];
  } else {
    // Two rows: up from the top and down from the bottom wrap to the other
    // row as well, landing on the place nearest the same spot.
    const std::vector<Focus_Place> other = focusRow(!upper);
    if (other.empty()) return;
    engine::Node* from = placeNode(focusPlace);
    const float x = from != nullptr ? worldBox(from).getMidX() : 0.0f;
    Focus_Place best = other.front();
    float bestDistance = -1;
    for (const Focus_Place& p : other) {
      engine::Node* node = placeNode(p);
      if (node == nullptr) continue;
      const float d = std::fabs(worldBox(node).getMidX() - x);
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = p;
      }
    }
    focusPlace = best;
  }
  focusDepth = 0;
}

Poker* TableKeyboard::focusCard(const Focus_Place& place, int depth) {
  if (place.kind == FOCUS_HELP) return table_.helpGroup.top(place.cell);
  if (place.kind == FOCUS_DOWN) return table_.downGroup.top(place.cell);
  return table_.moveGroup.fromTop(place.cell, std::max(depth, 1));
}

int TableKeyboard::maxFocusDepth(const Focus_Place& place) {
  if (place.kind == FOCUS_DOWN) return 0;
  if (place.kind == FOCUS_HELP) return focusCard(place, 1) != nullptr ? 1 : 0;
  int depth = 0;
  while (Poker* card = table_.moveGroup.fromTop(place.cell, depth + 1)) {
    if (card->cardType != Poker::IN_MOVE_CELL || !table_.selfCanMove(card)) break;
    ++depth;
  }
  return depth;
}

void TableKeyboard::changeFocusDepth(int delta) {
  if (holding) return;
  focusDepth = std::clamp(focusDepth + delta, 0, maxFocusDepth(focusPlace));
}

engine::Rect TableKeyboard::focusBox(const Focus_Place& place, int depth) {
  engine::Node* cell = placeNode(place);
  engine::Rect box = cell != nullptr ? worldBox(cell) : engine::Rect();
  if (place.kind != FOCUS_MOVE || table_.moveGroup.top(place.cell) == nullptr) return box;
  const auto& cards = table_.moveCells[static_cast<size_t>(place.cell - 1)];
  box = cards.back()->getBoundingBox();
  const size_t d = std::min(static_cast<size_t>(std::max(depth, 1)), cards.size());
  for (size_t i = cards.size() - d; i + 1 < cards.size(); ++i) box = unite(box, cards[i]->getBoundingBox());
  return box;
}

void TableKeyboard::focusEnter() {
  if (holding) {
    const Focus_Place from = heldPlace;
    Poker* card = focusCard(from, heldDepth);
    cancelHold();
    if (focusPlace == from || card == nullptr) return;
    // A drop sees a column by its top card, so the card lets go over that.
    keyDrop(card, centre(focusBox(focusPlace, 1)));
    return;
  }
  if (focusDepth > 0) {
    Poker* card = focusCard(focusPlace, focusDepth);
    if (card == nullptr || !table_.isPlaying() || table_.busy || !table_.selfCanMove(card)) return;
    holding = true;
    heldPlace = focusPlace;
    heldDepth = focusDepth;
    focusDepth = 0;
    return;
  }
  if (Poker* card = focusCard(focusPlace, 1)) keyTap(card);
}

void TableKeyboard::keyTap(Poker* card) {
  engine::RefPtr<Poker> keep(card);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::BEGAN);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::ENDED);
}

void TableKeyboard::keyDrop(Poker* card, engine::Vec2 worldCentre) {
  engine::RefPtr<Poker> keep(card);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::BEGAN);
  // Not lifted: the table was busy or not playing, or the card cannot move.
  if (!card->pressed || card->getParent() != &table_) return;
  const engine::Vec2 from = table_.convertToNodeSpace(centre(card->getBoundingBox()));
  card->setPosition(card->getPosition() + (table_.convertToNodeSpace(worldCentre) - from));
  card->dragged = true;
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::ENDED);
}

void TableKeyboard::cancelHold() {
  holding = false;
  heldDepth = 0;
  if (heldFrame != nullptr) heldFrame->setVisible(false);
}

void TableKeyboard::showFocusFrame() {
  if (focusFrame == nullptr) focusFrame = makeFrame(table_, FOCUS_Z);
  if (heldFrame == nullptr) {
    heldFrame = makeFrame(table_, FOCUS_Z - 1);
    if (heldFrame != nullptr) heldFrame->setOpacity(HELD_FRAME_OPACITY);
  }
  focusShown = true;
  updataFocusFrame();
}

void TableKeyboard::hideFocusFrame() {
  if (!focusShown && !holding) return;
  focusShown = false;
  focusDepth = 0;
  cancelHold();
  if (focusFrame != nullptr) focusFrame->setVisible(false);
  table_.unschedule(kFocusFollowKey);
}

void TableKeyboard::updataFocusFrame() {
  if (!focusShown) return;
  // A place the board no longer has (a layout without it) falls back to
  // the first column.
  if (focusRow(focusPlace.kind != FOCUS_MOVE).empty() || focusBox(focusPlace, 1).size.width <= 0) {
    focusPlace = Focus_Place{};
  }
  focusDepth = std::min(focusDepth, maxFocusDepth(focusPlace));
  auto place = [this](engine::ui::ImageView* frame, const engine::Rect& box) {
    if (frame == nullptr) return;
    const engine::Vec2 a = table_.convertToNodeSpace(engine::Vec2(box.getMinX(), box.getMinY()));
    const engine::Vec2 b = table_.convertToNodeSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
    frame->setContentSize(
        engine::Size(std::fabs(b.x - a.x) + 2 * FOCUS_MARGIN, std::fabs(b.y - a.y) + 2 * FOCUS_MARGIN));
    frame->setPosition((a + b) * 0.5f);
    frame->setVisible(true);
  };
  place(focusFrame, focusBox(focusPlace, focusDepth));
  if (holding) {
    place(heldFrame, focusBox(heldPlace, heldDepth));
  } else if (heldFrame != nullptr) {
    heldFrame->setVisible(false);
  }
  focusFollowTime = FOCUS_FOLLOW_TIME;
  if (!table_.isScheduled(kFocusFollowKey)) table_.schedule([this](float dt) { followFocus(dt); }, kFocusFollowKey);
}

void TableKeyboard::followFocus(float dt) {
  focusFollowTime -= dt;
  const float left = focusFollowTime;
  updataFocusFrame();
  focusFollowTime = left;
  if (left <= 0 && !table_.busy && table_.gameState != GameScene::STATE_DEALING) table_.unschedule(kFocusFollowKey);
}

bool TableKeyboard::solverShortcutKey(const engine::KeyInput& key) {
  // These two act on the press, which is sure to carry the modifiers (a
  // hand may let go of Ctrl before the letter); the letter's release that
  // follows is theirs too.
  if (!key.pressed && shortcutRelease && key.key == shortcutReleaseKey) {
    shortcutRelease = false;
    return true;
  }
  SolveController& solve = table_.solve;
  if (solve.autoSolving) {
    // Any key pressed stops the play and does nothing else, its release
    // included. A release alone is no new key: it may be the Enter that
    // pressed "Solve from here" in the options.
    if (key.pressed) {
      solve.stopSolveFromHere();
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
    table_.openDealDialog();
  } else {
    solve.solveFromHere();
  }
  shortcutRelease = true;
  shortcutReleaseKey = key.key;
  return true;
}
