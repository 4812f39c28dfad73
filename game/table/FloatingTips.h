#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {
class Node;
}

class GameScene;

// The table's floating messages: a text that fades in, rises and fades out
// above everything in the running scene, wrapped to the window and placed
// where it covers no words of an open dialog. The table owns them; addTips
// and tipsMoveCallFun are its names for add and finished.
class FloatingTips {
 public:
  explicit FloatingTips(GameScene& table) : table_(table) {}
  FloatingTips(const FloatingTips&) = delete;
  FloatingTips& operator=(const FloatingTips&) = delete;

  // `text` for `duration` seconds in `layout` (the lock tips layout when
  // empty).
  void add(float duration, const std::string& text, const std::string& layout);
  void finished(engine::Node* node);
  // Every message on screen wrapped to the window again and moved where it
  // covers no text of an open dialog: run when a dialog opens and when the
  // window changes size.
  void place();
  // Every message stopped and gone at once.
  void clear();
  // A message's words wrap at the window's width less TIPS_MARGIN on either
  // side, and its backdrop ("back", `lineHeight` high for one line, wider
  // than the words by a padding) grows round them.
  static void wrap(engine::Node* tips, float windowWidth, float lineHeight);

  // The messages on screen, oldest first.
  std::vector<engine::Node*> nodes;

  static constexpr int TIPS_Z = 999;
  static constexpr float TIPS_MARGIN = 20.0f;

 private:
  // Where a message began its rise (place moves it), and its backdrop's
  // height for one line.
  struct Place {
    float baseY;
    float lineHeight;
  };
  std::map<const engine::Node*, Place> places_;
  GameScene& table_;
};
