#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Rect.h"
#include "engine/base/Ref.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace engine {

struct DrawList;
class Action;
class Scene;

// A node of the scene graph: a transform, a colour and opacity, children, and
// the actions and scheduled call-backs that animate it.
//
// Space: design units, y up. The position is where the anchor point sits in
// the parent's content space; node-to-parent =
//   translate(position) * rotate(rotation) * scale(sx, sy) * translate(-anchor * contentSize).
//
// Lifetime: a parent retains its children. create() returns an autoreleased
// node. A node is running while it hangs under the running scene; only then do
// its actions and call-backs advance.
class Node : public Ref {
 public:
  using Callback = std::function<void(float)>;

  static Node* create();
  virtual bool init();
  ~Node() override;

  // --- identity --------------------------------------------------------------
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- geometry ----------------------------------------------------------------
  virtual void setPosition(const Vec2& position);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }

  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return anchor_; }
  // The anchor in content-space units (anchor * content size).
  Vec2 getAnchorPointInPoints() const;

  virtual void setContentSize(const Size& size);
  // Not virtual on purpose: cards add a query of their own with this name.
  const Size& getContentSize() const { return contentSize_; }

  // Setting one scale sets both axes.
  virtual void setScale(float scale);
  void setScale(float sx, float sy);
  virtual void setScaleX(float sx);
  virtual void setScaleY(float sy);
  // The x scale (the two are equal unless set apart).
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }

  // Degrees, clockwise positive.
  virtual void setRotation(float degrees);
  float getRotation() const { return rotation_; }

  // Invisible nodes and their subtrees draw nothing (and widgets under them
  // take no touches).
  virtual void setVisible(bool visible);
  bool isVisible() const { return visible_; }

  // --- transforms ----------------------------------------------------------------
  // Cached; recomputed only after a setter changed position, anchor, size,
  // scale or rotation.
  const AffineTransform& getNodeToParentTransform() const;
  AffineTransform getParentToNodeTransform() const;
  // Through every ancestor up to the root (the scene).
  AffineTransform getNodeToWorldTransform() const;
  AffineTransform getWorldToNodeTransform() const;
  // Points in this node's content space (origin at its bottom-left corner).
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  // The same with the node-space point measured from the anchor point.
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  // The content rectangle in the parent's space (axis-aligned hull).
  virtual Rect getBoundingBox() const;

  // --- colour and opacity ----------------------------------------------------------
  // The displayed values are what draws: own value times the parent's
  // displayed value, where the parent has cascading enabled; otherwise the
  // own value.
  virtual void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return opacity_; }
  uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
  virtual void setCascadeOpacityEnabled(bool enabled);
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  virtual void updateDisplayedOpacity(uint8_t parentOpacity);

  virtual void setColor(const Color3B& color);
  const Color3B& getColor() const { return color_; }
  const Color3B& getDisplayedColor() const { return displayedColor_; }
  virtual void setCascadeColorEnabled(bool enabled);
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  virtual void updateDisplayedColor(const Color3B& parentColor);

  // --- hierarchy -------------------------------------------------------------------
  // A node has at most one parent; adding a child that already has one is a bug.
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void addChild(Node* child, int localZOrder, const std::string& name);

  // With cleanup the child's (and its descendants') actions and call-backs
  // stop for good; without, they are kept and go on once it is back on stage.
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeChildByName(const std::string& name, bool cleanup = true);
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  void removeFromParent() { removeFromParentAndCleanup(true); }
  virtual void removeFromParentAndCleanup(bool cleanup);

  // Direct children only; the first one in draw order when several match.
  Node* getChildByName(const std::string& name) const;
  Node* getChildByTag(int tag) const;
  // In draw order: (local z-order, arrival). Changing the tree while walking
  // this vector is not allowed; walk a copy when the walk may add or remove.
  const std::vector<Node*>& getChildren() const;
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  // The scene at the root of this node's tree, or null.
  Scene* getScene() const;

  // Moving a node in z (or re-setting its z) puts it after its equals.
  virtual void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZOrder_; }
  virtual void reorderChild(Node* child, int localZOrder);
  virtual void sortAllChildren();

  // --- lifecycle -------------------------------------------------------------------
  // The scene manager calls onEnter on the scene it runs; nodes added under a
  // running node enter at once. Overrides must call the base.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExit();
  // Stops this node's and every descendant's actions and call-backs and drops
  // its event listeners. Removal with cleanup calls it.
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // --- drawing ---------------------------------------------------------------------
  // Appends this subtree's commands: children with negative z first, then the
  // node's own draw, then the rest. Invisible subtrees emit nothing.
  virtual void visit(DrawList& list, const AffineTransform& parentToWorld);
  // What the node itself draws; plain nodes draw nothing.
  virtual void draw(DrawList& list, const AffineTransform& nodeToWorld);

  // --- actions ---------------------------------------------------------------------
  // Starts `action` on this node (paused while the node is not running) and
  // returns it; null stays null.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // --- scheduling --------------------------------------------------------------------
  // A call-back receives the time since its last call (see Scheduler for
  // how catch-up after a long frame counts). interval 0: every frame.
  // Scheduling a key that is already scheduled only changes its interval.
  // repeat: further calls after the first (kRepeatForever: no end); delay:
  // time before the first call. The node is held while its call-back runs,
  // so a call-back may remove its own node.
  static constexpr unsigned kRepeatForever = ~0u;
  void schedule(Callback callback, const std::string& key);
  void schedule(Callback callback, float interval, const std::string& key);
  void schedule(Callback callback, float interval, unsigned repeat, float delay, const std::string& key);
  void scheduleOnce(Callback callback, float delay, const std::string& key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  void unscheduleAllCallbacks();

  // Member-function forms; the key is derived from the member pointer.
  template <typename T>
  void schedule(void (T::*method)(float), float interval = 0.0f) {
    schedule(bindMember(method), interval, memberKey(method));
  }
  template <typename T>
  void schedule(void (T::*method)(float), float interval, unsigned repeat, float delay) {
    schedule(bindMember(method), interval, repeat, delay, memberKey(method));
  }
  template <typename T>
  void scheduleOnce(void (T::*method)(float), float delay) {
    scheduleOnce(bindMember(method), delay, memberKey(method));
  }
  template <typename T>
  void unschedule(void (T::*method)(float)) {
    unschedule(memberKey(method));
  }
  template <typename T>
  bool isScheduled(void (T::*method)(float)) const {
    return isScheduled(memberKey(method));
  }

  // Calls update(dt) every frame while the node runs. Lower priorities run first.
  void scheduleUpdate() { scheduleUpdateWithPriority(0); }
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  bool isUpdateScheduled() const;
  virtual void update(float dt);

  // Pauses (resumes) this node's actions and call-backs; entering and leaving
  // the stage does the same.
  void pause();
  void resume();

 protected:
  Node();

  bool isTransitionFinished() const { return transitionFinished_; }
  // What the parent's colour and opacity give this node right now.
  uint8_t parentDisplayedOpacity() const;
  Color3B parentDisplayedColor() const;
  // Visits the children with z < 0, calls draw, then the others.
  void visitChildrenAround(DrawList& list, const AffineTransform& nodeToWorld);

 private:
  template <typename T>
  Callback bindMember(void (T::*method)(float)) {
    static_assert(std::is_base_of_v<Node, T>, "schedule a member of a node class");
    T* self = static_cast<T*>(this);
    return [self, method](float dt) { (self->*method)(dt); };
  }
  template <typename M>
  static std::string memberKey(M method) {
    unsigned char bytes[sizeof(M)];
    std::memcpy(bytes, &method, sizeof(M));
    return memberKeyFromBytes(bytes, sizeof(M));
  }
  static std::string memberKeyFromBytes(const unsigned char* bytes, size_t n);

  void insertChild(Node* child, int localZOrder);
  void detachChild(Node* child, size_t index, bool cleanup);
  void setTransformDirty() { transformDirty_ = true; }

  std::string name_;
  int tag_ = -1;
  int localZOrder_ = 0;
  uint64_t orderOfArrival_ = 0;

  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  float rotation_ = 0.0f;
  bool visible_ = true;

  mutable AffineTransform transform_;
  mutable bool transformDirty_ = true;

  uint8_t opacity_ = 255;
  uint8_t displayedOpacity_ = 255;
  bool cascadeOpacity_ = false;
  Color3B color_;
  Color3B displayedColor_;
  bool cascadeColor_ = false;

  Node* parent_ = nullptr;
  mutable std::vector<Node*> children_;  // retained; sorted lazily
  mutable bool reorderDirty_ = false;

  bool running_ = false;
  bool transitionFinished_ = false;
};

}  // namespace engine
