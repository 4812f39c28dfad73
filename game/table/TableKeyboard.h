#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"

namespace engine {
class Node;
namespace ui {
class ImageView;
}
}  // namespace engine

class GameScene;
class Poker;

// The table played from the keyboard: the shortcuts that press the table's
// buttons, and the focus frame that walks the cells, picks a run up and puts
// it down. A key reaches a card only through the card's own touch handling,
// so every gate, target rule and refusal is the same as by mouse. The table
// owns one and hands it every key.
class TableKeyboard {
 public:
  // A place the focus can stand on: a move, help or down cell.
  enum Focus_Kind : int { FOCUS_MOVE = 1, FOCUS_HELP = 2, FOCUS_DOWN = 3 };
  struct Focus_Place {
    int kind = FOCUS_MOVE;
    int cell = 1;
    bool operator==(const Focus_Place&) const = default;
  };

  explicit TableKeyboard(GameScene& table) : table_(table) {}
  TableKeyboard(const TableKeyboard&) = delete;
  TableKeyboard& operator=(const TableKeyboard&) = delete;

  // The back key (on release), the shortcuts and keyboard play (on press).
  // True when the key was the table's.
  bool onKeyEvent(const engine::KeyInput& key);
  // The mouse was used: the frames step aside until the next arrow.
  void hideFocusFrame();
  // Keeps the frames on their cards after the table moved or was re-laid.
  void updataFocusFrame();
  // Whether any dialog is open over the table.
  static bool dialogOpen();

  Focus_Place focusPlace;
  // How many cards from the top of the focused column Enter picks up (0:
  // Enter taps the top card).
  int focusDepth = 0;
  bool focusShown = false;
  // A run picked up by the keyboard, waiting to be put down.
  bool holding = false;
  Focus_Place heldPlace;
  int heldDepth = 0;
  float focusFollowTime = 0.0f;
  engine::ui::ImageView* focusFrame = nullptr;
  engine::ui::ImageView* heldFrame = nullptr;
  // A shortcut acted on its press; its release is swallowed.
  bool shortcutRelease = false;
  engine::KeyCode shortcutReleaseKey = engine::KeyCode::Other;

  static constexpr int FOCUS_Z = 20;
  // Units the frame stands off the box it surrounds.
  static constexpr float FOCUS_MARGIN = 6.0f;
  static constexpr uint8_t HELD_FRAME_OPACITY = 140;
  // Following stops this long after the last key once nothing flies.
  static constexpr float FOCUS_FOLLOW_TIME = 0.6f;
  static constexpr const char* kFocusFollowKey = "followFocus";

 private:
  // Ctrl+N, Ctrl+R, Ctrl+Z, Ctrl+Y (and Ctrl+Shift+Z) and H, each as its
  // button; false for other keys.
  bool shortcutKey(const engine::KeyInput& key);
  // Ctrl+G (deal by number) and Ctrl+Shift+S (solve from here), and any key
  // stopping solve-from-here; false for every other key.
  bool solverShortcutKey(const engine::KeyInput& key);
  // Arrows, Shift+Up/Down, Enter and Space on the board.
  void playKey(const engine::KeyInput& key);
  void moveFocus(engine::KeyCode arrow);
  // Shift+Up (+1) and Shift+Down (-1).
  void changeFocusDepth(int delta);
  // Enter or Space: a tap, picking up the chosen run, or putting it down.
  void focusEnter();
  // The first `depth` cards from the top of a column, bottom one first (all
  // of a free cell's one card for any depth above 0).
  Poker* focusCard(const Focus_Place& place, int depth);
  // The longest run the focused cell lets the keyboard pick up.
  int maxFocusDepth(const Focus_Place& place);
  // The world box the focus frame draws round: the chosen cards, or the
  // cell (a column's top card, as a drop sees it).
  engine::Rect focusBox(const Focus_Place& place, int depth);
  // The two rows of places in screen order (left to right): the free cells
  // and foundations above, the columns below.
  std::vector<Focus_Place> focusRow(bool upper);
  engine::Node* placeNode(const Focus_Place& place);
  void showFocusFrame();
  void followFocus(float dt);
  void cancelHold();
  // A tap on the card, and a drag of it (with the cards on it) that lets go
  // with its box centred on `worldCentre`.
  void keyTap(Poker* card);
  void keyDrop(Poker* card, engine::Vec2 worldCentre);

  GameScene& table_;
};
