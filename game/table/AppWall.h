#pragma once

namespace engine {
class Ref;
namespace ui {
class Text;
class Widget;
enum class TouchEventType;
}  // namespace ui
}  // namespace engine

class GameScene;

// The app-wall button on the menu bar with its count badge: built again with
// every menu layout, each time asking the host's count; dropped onto the bar
// from above the window, and placed again when the window or hand changes.
// The table owns one.
class AppWall {
 public:
  explicit AppWall(GameScene& table) : table_(table) {}
  AppWall(const AppWall&) = delete;
  AppWall& operator=(const AppWall&) = delete;

  // The host's new count, shown a moment later.
  void setAppNum(int n);
  void changeAppText();
  void addAppwall();
  void appwallTouch(engine::Ref* sender, engine::ui::TouchEventType type);
  // The resting place on the bar for the current window and hand; with
  // `drop` it falls there from above the window, else it is put there.
  void placeAppwall(bool drop);
  // The button and badge belong to the menu bar: forgotten when it goes.
  void forget();

  engine::ui::Widget* appwallButton = nullptr;
  engine::ui::Text* appwallText = nullptr;
  int appNum = 0;

 private:
  GameScene& table_;
};
