/*
 * Turns key events into the moves and button presses a player would otherwise make by touch. A key
 * is tried first as a solver key, then as Back, then as a table shortcut, and last as an arrow or
 * Enter that works the focus frame. The focus is a place and a depth into its column; Enter either
 * taps the top card or holds a run, and a second Enter drops that run elsewhere. Taps and drops go
 * through the cards' own touch handler. The frames are redrawn from this state after a change,
 * then followed for a while because cards may still be moving.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/app/SceneManager.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "game/card/Poker.h"
#include "game/dialogs/DialogFrame.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableCommands.h"

using engine::KeyCode;

namespace {

constexpr const char* kButtonSound = "sound/Button.mp3";
// The nine-slice borders of the hint's frame picture, which the focus reuses.
const engine::Rect kFocusFrameInsets(20, 20, 69, 98);

// Works from the node's own content rectangle, so the scale and position of its parents are
// included. Boxes of cells in differently placed containers can then be compared by x.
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

// The table owns the frame once it is added; callers keep a plain pointer and must accept null
// when the picture cannot be loaded. Content adaptation is turned off so that the size set later
// stretches the nine-slice instead of being reset to the picture's.
engine::ui::ImageView* makeFrame(GameScene* table, int z) {
  auto* frame = engine::ui::ImageView::create(GameScene::kTipsFrameFile, engine::ui::Widget::TextureResType::LOCAL);
  if (frame == nullptr) return nullptr;
  frame->setScale9Enabled(true);
  frame->setCapInsets(kFocusFrameInsets);
  frame->ignoreContentAdaptWithSize(false);
  frame->setVisible(false);
  table->addChild(frame, z);
  return frame;
}

}  // namespace

// Looks only at direct children of the running scene and tells a dialog by its node name, so a
// dialog hung deeper would not count. With no running scene the answer is false.
bool GameScene::dialogOpen() {
  engine::Scene* scene = engine::SceneManager::getInstance().getRunningScene();
  if (scene == nullptr) return false;
  for (engine::Node* child : scene->getChildren()) {
    if (DialogFrame::isDialogName(child->getName())) return true;
  }
  return false;
}

// Returns true when the key has been used up. Back acts on its release and the remaining keys on
// their press, so the other half of each pair is passed on as unused.
bool GameScene::onKeyEvent(const engine::KeyInput& key) {
  // A key says the player is back, as a touch does: hints at rest may come
  // again after the idle time.
  autoTipsShown = 0;
  if (solverShortcutKey(key)) return true;
  if (key.key == KeyCode::Back) {
    if (!released(key)) return false;
    // A run picked up by the keyboard is put back before the back key does
    // anything else: nothing else on screen shows it is held.
    if (holding && !dialogOpen()) {
      cancelHold();
      return true;
    }
    // With a dialog open, Back comes here even while a run is held, and the hold stays as it was.
    onKeyReleased(key.key);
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
  // This test follows shortcutKey, which must still see New Game and Replay while the options
  // dialog is up.
  if (dialogOpen()) return false;
  playKey(key);
  return true;
}

// Calls the same handlers as the on-screen buttons, with no sender and an ENDED touch. False means
// the command was not carried out, and onKeyEvent then goes on to its dialog test and playKey.
bool GameScene::shortcutKey(const engine::KeyInput& key) {
  // Over an open dialog the table's buttons are out of reach, except that
  // the new-game options are those buttons' own dialog.
  const bool options = DialogFrame::findDialog("StartOpitionDialog") != nullptr;
  const bool free = !dialogOpen();
  switch (commandForKey(key)) {
    case TableCommand::NewGame:
      if (!free && !options) return false;
      // The hold is dropped before the cards change, since heldPlace and heldDepth are only
      // positions and would point at other cards afterwards.
      cancelHold();
      startTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Replay:
      if (!free && !options) return false;
      cancelHold();
      // The options dialog's replay button.
      UserData::getInstance()->playEffectSound(kButtonSound, 1);
      replay();
      if (engine::Node* dialog = DialogFrame::findDialog("StartOpitionDialog")) dialog->removeFromParent();
      return true;
    case TableCommand::Undo:
      if (!free) return false;
      cancelHold();
      returnTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Redo:
      if (!free) return false;
      cancelHold();
      redoTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::Hint:
      if (!free) return false;
      // Unlike the other commands here, a hint leaves a held run held.
      tipsTouch(nullptr, engine::ui::TouchEventType::ENDED);
      return true;
    case TableCommand::ChooseDeal:
    case TableCommand::SolveFromHere:  // the solver's keys (solverShortcutKey)
    case TableCommand::None:
      return false;
  }
  return false;
}

// Shift matters only with Up and Down, where it changes the depth; Shift with Left or Right moves
// the focus as usual. Arrows and Enter with Ctrl or Alt do nothing.
void GameScene::playKey(const engine::KeyInput& key) {
  const bool arrow = key.key == KeyCode::Left || key.key == KeyCode::Right || key.key == KeyCode::Up ||
                     key.key == KeyCode::Down;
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

// Lists the places of one row from left to right as they stand on screen, so the order follows the
// left-hand or right-hand layout without a table for each. Cell numbers start at 1, and cells that
// are not found are left out.
std::vector<GameScene::Focus_Place> GameScene::focusRow(bool upper) {
  struct Placed {
    Focus_Place place;
    float x;
  };
  std::vector<Placed> row;
  auto add = [&](engine::Node* container, int kind, int count) {
    for (int n = 1; n <= count; ++n) {
      engine::Node* cell = cellNode(container, n);
      if (cell == nullptr) continue;
      row.push_back({{kind, n}, worldBox(cell).getMidX()});
    }
  };
  if (upper) {
    add(helpNode, FOCUS_HELP, HELP_CELL_COUNT);
    add(downNode, FOCUS_DOWN, DOWN_CELL_COUNT);
  } else {
    add(moveNode, FOCUS_MOVE, MOVE_CELL_COUNT);
  }
  // The sort is stable, so places with the same x keep the order they were added in, help cells
  // before down cells.
  std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
  std::vector<Focus_Place> places;
  places.reserve(row.size());
  for (const Placed& p : row) places.push_back(p.place);
  return places;
}

// Up and Down do the same thing, because there are just two rows. A focus that is not in its row
// goes back to the default place.
void GameScene::moveFocus(KeyCode arrow) {
  const bool upper = focusPlace.kind != FOCUS_MOVE;
  const std::vector<Focus_Place> row = focusRow(upper);
  auto here = std::find(row.begin(), row.end(), focusPlace);
  if (row.empty() || here == row.end()) {
    focusPlace = Focus_Place{};
    focusDepth = 0;
    return;
  }
  const auto index = static_cast<size_t>(here - row.begin());
  // The size is added before taking 1 away because the index is unsigned: from index 0 in a row of
  // 7, Left gives (0 + 7 - 1) % 7 = 6.
  if (arrow == KeyCode::Left || arrow == KeyCode::Right) {
    // Both ends of a row wrap round to the other.
    const size_t next = arrow == KeyCode::Right ? (index + 1) % row.size() : (index + row.size() - 1) % row.size();
    focusPlace = row[next];
  } else {
    // Two rows: up from the top and down from the bottom wrap to the other
    // row as well, landing on the place nearest the same spot.
    const std::vector<Focus_Place> other = focusRow(!upper);
    if (other.empty()) return;
    engine::Node* from = focusPlace.kind == FOCUS_MOVE   ? cellNode(moveNode, focusPlace.cell)
                         : focusPlace.kind == FOCUS_HELP ? cellNode(helpNode, focusPlace.cell)
                                                         : cellNode(downNode, focusPlace.cell);
    const float x = from != nullptr ? worldBox(from).getMidX() : 0.0f;
    Focus_Place best = other.front();
    float bestDistance = -1;
    for (const Focus_Place& p : other) {
      engine::Node* node = p.kind == FOCUS_MOVE   ? cellNode(moveNode, p.cell)
                           : p.kind == FOCUS_HELP ? cellNode(helpNode, p.cell)
                                                  : cellNode(downNode, p.cell);
      if (node == nullptr) continue;
      const float d = std::fabs(worldBox(node).getMidX() - x);
      // The -1 start makes the first node found the best so far. Only a strictly smaller distance
      // replaces it, so of two equally near places the left one wins.
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = p;
      }
    }
    focusPlace = best;
  }
  // A new place starts at depth 0, where Enter taps instead of picking up.
  focusDepth = 0;
}

// Depth counts from the top card: in a column of 7, depth 3 is index 4. Depth 0 means the top card
// too, and help and down places ignore the depth. An empty cell, a bad cell number or too great a
// depth gives null.
Poker* GameScene::focusCard(const Focus_Place& place, int depth) {
  const std::vector<std::vector<Poker*>>& group = place.kind == FOCUS_MOVE   ? moveCells
                                                  : place.kind == FOCUS_HELP ? helpCells
                                                                             : downCells;
  if (place.cell < 1 || place.cell > static_cast<int>(group.size())) return nullptr;
  const std::vector<Poker*>& cell = group[static_cast<size_t>(place.cell - 1)];
  if (cell.empty()) return nullptr;
  if (place.kind != FOCUS_MOVE) return cell.back();
  const auto d = static_cast<size_t>(std::max(depth, 1));
  return d <= cell.size() ? cell[cell.size() - d] : nullptr;
}

// The greatest depth Enter may pick up from. In a column it counts down from the top card and
// stops at the first card that is not IN_MOVE_CELL or that selfCanMove refuses, so no deeper card
// is reached past a blocked one. Down places give 0, so Enter there can only tap.
int GameScene::maxFocusDepth(const Focus_Place& place) {
  if (place.kind == FOCUS_DOWN) return 0;
  if (place.kind == FOCUS_HELP) return focusCard(place, 1) != nullptr ? 1 : 0;
  if (place.cell < 1 || place.cell > static_cast<int>(moveCells.size())) return 0;
  const auto& cell = moveCells[static_cast<size_t>(place.cell - 1)];
  int depth = 0;
  for (int d = 1; d <= static_cast<int>(cell.size()); ++d) {
    Poker* card = cell[cell.size() - static_cast<size_t>(d)];
    if (card->cardType != Poker::IN_MOVE_CELL || !selfCanMove(card)) break;
    depth = d;
  }
  return depth;
}

void GameScene::changeFocusDepth(int delta) {
  // While a run is held the depth stays put, since the focus then only marks where to drop.
  if (holding) return;
  focusDepth = std::clamp(focusDepth + delta, 0, maxFocusDepth(focusPlace));
}

// Depths 0 and 1 give the same box, though Enter treats them differently. An empty column falls
// back to its cell's box, so it can still be framed as a target.
engine::Rect GameScene::focusBox(const Focus_Place& place, int depth) {
  engine::Node* container = place.kind == FOCUS_MOVE ? moveNode : place.kind == FOCUS_HELP ? helpNode : downNode;
  engine::Node* cell = cellNode(container, place.cell);
  engine::Rect box = cell != nullptr ? worldBox(cell) : engine::Rect();
  if (place.kind != FOCUS_MOVE) return box;
  const auto& cards = place.cell >= 1 && place.cell <= static_cast<int>(moveCells.size())
                          ? moveCells[static_cast<size_t>(place.cell - 1)]
                          : std::vector<Poker*>();
  if (cards.empty()) return box;
  box = cards.back()->getBoundingBox();
  // The top card is already in the box, so the loop stops before it: with 8 cards and depth 3 it
  // adds indexes 5 and 6 to the box of index 7.
  const size_t d = std::min(static_cast<size_t>(std::max(depth, 1)), cards.size());
  for (size_t i = cards.size() - d; i + 1 < cards.size(); ++i) box = unite(box, cards[i]->getBoundingBox());
  return box;
}

void GameScene::focusEnter() {
  if (holding) {
    const Focus_Place from = heldPlace;
    // The card must be looked up before cancelHold sets heldDepth to 0, after which focusCard
    // would return the column's top card. Enter on the place the run came from just lets go of it.
    Poker* card = focusCard(from, heldDepth);
    cancelHold();
    if (focusPlace == from || card == nullptr) return;
    // A drop sees a column by its top card, so the card lets go over that.
    keyDrop(card, centre(focusBox(focusPlace, 1)));
    return;
  }
  if (focusDepth > 0) {
    Poker* card = focusCard(focusPlace, focusDepth);
    // Picking up only records the place and depth; the cards themselves do not move until the
    // drop.
    if (card == nullptr || gameState != STATE_PLAYING || busy || !selfCanMove(card)) return;
    holding = true;
    heldPlace = focusPlace;
    heldDepth = focusDepth;
    focusDepth = 0;
    return;
  }
  if (Poker* card = focusCard(focusPlace, 1)) keyTap(card);
}

void GameScene::keyTap(Poker* card) {
  // The extra reference keeps the card alive across both calls, even if the handler takes it off
  // its parent.
  engine::RefPtr<Poker> keep(card);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::BEGAN);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::ENDED);
}

void GameScene::keyDrop(Poker* card, engine::Vec2 worldCentre) {
  engine::RefPtr<Poker> keep(card);
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::BEGAN);
  // Not lifted: the table was busy or not playing, or the card cannot move.
  if (!card->pressed || card->getParent() != this) return;
  const engine::Vec2 from = convertToNodeSpace(centre(card->getBoundingBox()));
  // Shifts the card by the difference between the wanted and the present centre, so its anchor
  // point does not matter: from (100, 200) to (340, 260) adds (240, 60).
  card->setPosition(card->getPosition() + (convertToNodeSpace(worldCentre) - from));
  // No move event is sent in between, so the drag flag is set by hand before the touch ends.
  card->dragged = true;
  card->pukerTouchEvent(card->cardImage, engine::ui::TouchEventType::ENDED);
}

// heldPlace keeps its old value; it is read only while holding is true.
void GameScene::cancelHold() {
  holding = false;
  heldDepth = 0;
  if (heldFrame != nullptr) heldFrame->setVisible(false);
}

// Frames are made on first use, and a failed one is tried again at the next call. The held frame
// lies one z step below the focus frame.
void GameScene::showFocusFrame() {
  if (focusFrame == nullptr) focusFrame = makeFrame(this, FOCUS_Z);
  if (heldFrame == nullptr) {
    heldFrame = makeFrame(this, FOCUS_Z - 1);
    if (heldFrame != nullptr) heldFrame->setOpacity(HELD_FRAME_OPACITY);
  }
  focusShown = true;
  updataFocusFrame();
}

// focusPlace is kept, so the next arrow brings the frame back to the same place.
void GameScene::hideFocusFrame() {
  if (!focusShown && !holding) return;
  focusShown = false;
  focusDepth = 0;
  cancelHold();
  if (focusFrame != nullptr) focusFrame->setVisible(false);
  unschedule(kFocusFollowKey);
}

void GameScene::updataFocusFrame() {
  if (!focusShown) return;
  // A place the board no longer has (a layout without it) falls back to
  // the first column.
  if (focusRow(focusPlace.kind != FOCUS_MOVE).empty() ||
      focusBox(focusPlace, 1).size.width <= 0) {
    focusPlace = Focus_Place{};
  }
  // The column may have lost cards since the depth was chosen, so the depth is cut to what can
  // still be picked up.
  focusDepth = std::min(focusDepth, maxFocusDepth(focusPlace));
  // The corners are converted one by one because the boxes are in world units and the frames are
  // children of the table. FOCUS_MARGIN is added on both sides.
  auto place = [this](engine::ui::ImageView* frame, const engine::Rect& box) {
    if (frame == nullptr) return;
    const engine::Vec2 a = convertToNodeSpace(engine::Vec2(box.getMinX(), box.getMinY()));
    const engine::Vec2 b = convertToNodeSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
    frame->setContentSize(engine::Size(std::fabs(b.x - a.x) + 2 * FOCUS_MARGIN, std::fabs(b.y - a.y) + 2 * FOCUS_MARGIN));
    frame->setPosition((a + b) * 0.5f);
    frame->setVisible(true);
  };
  place(focusFrame, focusBox(focusPlace, focusDepth));
  if (holding) {
    place(heldFrame, focusBox(heldPlace, heldDepth));
  } else if (heldFrame != nullptr) {
    heldFrame->setVisible(false);
  }
  // Each redraw restarts the follow time, and the check below keeps a single follower scheduled.
  focusFollowTime = FOCUS_FOLLOW_TIME;
  if (!isScheduled(kFocusFollowKey)) schedule([this](float dt) { followFocus(dt); }, kFocusFollowKey);
}

// Redraws the frames as cards slide. The remaining time is saved and put back around the redraw,
// which would otherwise refill it and keep the follower running for ever. Even when the time is
// up, it goes on while the table is busy or dealing.
void GameScene::followFocus(float dt) {
  focusFollowTime -= dt;
  const float left = focusFollowTime;
  updataFocusFrame();
  focusFollowTime = left;
  if (left <= 0 && !busy && gameState != STATE_DEALING) unschedule(kFocusFollowKey);
}
