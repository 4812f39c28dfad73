#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/NodeListeners.h"

namespace engine {

class Node;
class TouchTarget;

// Routes input to the scene graph. Touches go to touch targets (the topmost
// touch-enabled one under the point takes the touch and keeps it until it
// ends), keys to keyboard listeners in scene-graph order, custom events to
// named listeners. Everything runs on the main thread. While it exists it
// is where the nodes' listeners are kept (NodeListeners).
class EventDispatcher final : public NodeListeners {
 public:
  using ListenerId = uint64_t;  // 0 is never a valid id
  using KeyCallback = std::function<void(KeyCode, bool released)>;
  // The whole key event, modifiers included (`pressed` false: released).
  // Returning true keeps the event from the listeners that would hear it
  // after this one (a dialog's own keys never reach the table below).
  using KeyEventCallback = std::function<bool(const KeyInput&)>;
  using TouchObserver = std::function<void()>;
  using CustomCallback = std::function<void(void* userData)>;

  // A drag of more than this many design units inside a scroller (a list
  // view) scrolls it instead of pressing the item under the finger.
  static constexpr float kScrollThreshold = 8.0f;

  static EventDispatcher& getInstance();
  // The instance if one exists (no creation): for destructors running late.
  static EventDispatcher* existingInstance();
  static void destroyInstance();

  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // --- touches (design units, origin bottom-left) --------------------------
  // Began picks the targets: the topmost touch-enabled, enabled, visible
  // target under the point (reverse draw order), then, while the targets hit
  // so far do not swallow, the next ones below. Moved/Ended/Cancelled go to
  // the targets of that touch id only. A target that has left the stage gets
  // nothing more.
  void dispatchTouch(TouchPhase phase, int id, Vec2 designPoint);
  // Ends every touch in progress as cancelled (scene change, background).
  void cancelAllTouches();
  bool hasActiveTouches() const { return !touches_.empty(); }
  // Hears every touch that begins, whichever target takes it (or none): for
  // what reacts to the pointer being used at all, such as a keyboard focus
  // that steps aside. Same lifetime rules as keyboard listeners.
  ListenerId addTouchObserver(Node* owner, TouchObserver observer);

  // Mouse wheel, amounts in design units: scrolls the innermost visible
  // scroller under the point that scrolls along the turn (a vertical turn
  // over a row inside a vertical list moves the outer list), else the
  // innermost one. Returns false when there is none.
  bool dispatchScroll(Vec2 designPoint, float dx, float dy);

  // The target a hit test at `designPoint` would give the touch to first
  // (null if none). Tests and the automation mode use it to aim.
  Node* findTouchTarget(Vec2 designPoint) const;

  // --- keyboard --------------------------------------------------------------
  // The listener fires only while `owner` is running; listeners of owners
  // drawn later (on top) fire first. The owner is not retained: its
  // listeners go when it is cleaned up or destroyed (Node::cleanup and
  // ~Node call removeListenersForTarget). `released` is false for a press.
  ListenerId addKeyboardListener(Node* owner, KeyCallback callback);
  // The same, hearing the modifiers as well.
  ListenerId addKeyEventListener(Node* owner, KeyEventCallback callback);
  void removeKeyboardListener(ListenerId id);
  void removeListenersForTarget(Node* owner) override;
  void dispatchKey(KeyCode key, bool released, unsigned modifiers = KEYMOD_NONE);
  // The whole event as the backend gave it (`pressed` false: released).
  void dispatchKey(const KeyInput& event);
  size_t keyboardListenerCount() const;

  // --- custom events -----------------------------------------------------------
  // The user data is the sender's to define; "ImagePickerEvent" passes a
  // std::string* holding the picture's path.
  ListenerId addCustomEventListener(const std::string& name, CustomCallback callback);
  void removeCustomEventListener(ListenerId id);
  void removeCustomEventListeners(const std::string& name);
  // Listeners added during the dispatch wait for the next one; listeners
  // removed during it do not fire.
  void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

  // --- bookkeeping the touch targets do ---------------------------------------
  // Touch targets (nodes that are TouchTargets) report entering and leaving
  // the stage, so the dispatcher knows which trees are live without
  // depending on the scene manager.
  void touchTargetEntered(Node* target);
  void touchTargetExited(Node* target);

 private:
  EventDispatcher();
  ~EventDispatcher();

  // A node that takes touches, held for as long as a touch holds it.
  struct Held {
    RefPtr<Node> node;
    TouchTarget* target = nullptr;
    bool operator==(const Held& o) const { return node.get() == o.node.get(); }
  };
  struct ActiveTouch {
    int id = 0;
    Vec2 start;
    std::vector<Held> targets;
    // Scrollers from the first target up, innermost first: one of them may
    // claim the touch once it turns into a drag.
    std::vector<Held> scrollers;
    Held scrolling;  // the scroller that claimed the touch
  };
  struct KeyListener {
    ListenerId id;
    Node* owner;
    KeyEventCallback callback;
  };
  struct TouchWatcher {
    ListenerId id;
    Node* owner;
    TouchObserver observer;
  };
  struct CustomListener {
    ListenerId id;
    std::string name;
    CustomCallback callback;
  };

  struct ClipState;
  template <typename F>
  static bool walkTopmostFirst(Node* node, Vec2 point, const ClipState& clip, F& visit);
  static bool takesTouches(const TouchTarget& target);
  void touchBegan(int id, Vec2 point);
  void notifyTouchWatchers();
  void touchMoved(ActiveTouch& touch, Vec2 point);
  void touchFinished(int id, Vec2 point, bool cancelled);
  std::vector<Node*> liveRoots() const;
  ActiveTouch* findTouch(int id);
  void sweepKeyListeners();

  std::vector<ActiveTouch> touches_;
  std::vector<KeyListener> keyListeners_;
  std::vector<TouchWatcher> touchWatchers_;
  std::vector<CustomListener> customListeners_;
  std::vector<Node*> liveTargets_;
  ListenerId nextId_ = 1;
  int keyDispatchDepth_ = 0;
};

}  // namespace engine
