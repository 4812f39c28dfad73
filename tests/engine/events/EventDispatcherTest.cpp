/*
 * Sends touches, wheel turns, keys and custom events through the dispatcher and checks who hears
 * them and in what order. The tests build small widget trees under the stage's scene(), note
 * events as "name:TYPE" strings and compare the whole list, so an extra event fails as well as a
 * missing one. What is drawn on top comes first, and a touch stays with the widget that took it
 * until it ends, unless a scroller claims it. Several tests drain the autorelease pool midway to
 * make removed objects really die while the dispatcher may still know them.
 */
#include "engine/events/EventDispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/UiTestStage.h"
#include "engine/ui/Widget.h"

namespace {

using engine::EventDispatcher;
using engine::KeyCode;
using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Size;
using engine::TouchPhase;
using engine::Vec2;
using engine::ui::Widget;

// A touch-enabled widget covering `r` in its parent's space.
Widget* box(Node* parent, const std::string& name, Rect r, int z = 0) {
  // The position is the middle of `r` because a plain widget is anchored at its centre: Rect(20,
  // 20, 100, 100) puts it at (70, 70). The name is what the event lists show, so it should be
  // unique within a test.
  Widget* w = Widget::create();
  w->setName(name);
  w->setContentSize(r.size);
  w->setPosition(Vec2(r.getMidX(), r.getMidY()));
  w->setTouchEnabled(true);
  parent->addChild(w, z);
  return w;
}

class EventDispatcherTest : public uitest::Stage {};

// --- which widget takes a touch ------------------------------------------------------

struct RoutingCase {
  const char* what;
  // Changes one thing about the stack before the tap. `topHolder` is the parent of `top`, so a
  // case can act on an ancestor instead of the widget.
  std::function<void(Widget* bottom, Widget* middle, Widget* top, Widget* topHolder)> arrange;
  std::vector<std::string> expected;  // events of one tap, in order
};

TEST_F(EventDispatcherTest, TopmostEligibleWidgetTakesTheTouch) {
  const RoutingCase cases[] = {
      {"all eligible: the last drawn wins", [](Widget*, Widget*, Widget*, Widget*) {}, {"top:BEGAN", "top:ENDED"}},
      {"invisible top is skipped",
       [](Widget*, Widget*, Widget* t, Widget*) { t->setVisible(false); },
       {"middle:BEGAN", "middle:ENDED"}},
      {"top under an invisible parent is skipped",
       [](Widget*, Widget*, Widget*, Widget* holder) { holder->setVisible(false); },
       {"middle:BEGAN", "middle:ENDED"}},
      {"disabled top is skipped",
       [](Widget*, Widget*, Widget* t, Widget*) { t->setEnabled(false); },
       {"middle:BEGAN", "middle:ENDED"}},
      {"touch-disabled top is skipped",
       [](Widget*, Widget*, Widget* t, Widget*) { t->setTouchEnabled(false); },
       {"middle:BEGAN", "middle:ENDED"}},
      {"a top that does not swallow lets the next one have it too",
       [](Widget*, Widget*, Widget* t, Widget*) { t->setSwallowTouches(false); },
       {"top:BEGAN", "middle:BEGAN", "top:ENDED", "middle:ENDED"}},
      {"z-order beats arrival",
       [](Widget* b, Widget*, Widget*, Widget*) { b->getParent()->reorderChild(b, 5); },
       {"bottom:BEGAN", "bottom:ENDED"}},
      {"a child draws above its touch-enabled parent",
       [](Widget*, Widget*, Widget*, Widget* holder) {
         // Sized to cover the tapped point, so the holder is a real candidate and `top` wins by
         // being drawn above it. The name would show in the list if the holder got the touch.
         holder->setTouchEnabled(true);
         holder->setName("holder");
         holder->setContentSize(Size(200, 200));
       },
       {"top:BEGAN", "top:ENDED"}},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.what);
    Widget* root = Widget::create();
    // Anchored at its corner, root adds no offset, so the boxes' numbers are also stage
    // coordinates.
    root->setAnchorPoint(Vec2(0, 0));
    scene()->addChild(root);
    Widget* bottom = box(root, "bottom", Rect(0, 0, 100, 100));
    Widget* middle = box(root, "middle", Rect(20, 20, 100, 100));
    // The top widget hangs in a plain holder so its ancestors can be tested.
    Widget* holder = Widget::create();
    holder->setAnchorPoint(Vec2(0, 0));
    root->addChild(holder);
    Widget* top = box(holder, "top", Rect(40, 40, 100, 100));
    uitest::EventLog log;
    for (Widget* w : {bottom, middle, top, holder}) log.watch(w);
    c.arrange(bottom, middle, top, holder);
    // (60, 60) lies in all three boxes: bottom spans 0 to 100, middle 20 to 120, top 40 to 140.
    // Who gets the touch therefore depends on the arrangement alone.
    tap(Vec2(60, 60));
    EXPECT_EQ(log.events, c.expected);
    // Clears the stage for the next case. A stack left behind would lie under the new one and take
    // touches that the new one lets through.
    root->removeFromParent();
  }
}

TEST_F(EventDispatcherTest, NegativeZChildIsHitOnlyWhereItsParentIsNot) {
  // The parent spans 100 to 200 both ways. The child, placed in the parent's space, spans 50 to
  // 150 across and 100 to 200 up. The search must look at children even where the parent itself is
  // not hit, or (75, 150) would find no one.
  Widget* parent = box(scene(), "parent", Rect(100, 100, 100, 100));
  // The child sticks out of the parent to the left and draws below it.
  Widget* child = box(parent, "child", Rect(-50, 0, 100, 100), -1);
  uitest::EventLog log;
  log.watch(parent);
  log.watch(child);
  tap(Vec2(150, 150));  // both cover it: the parent is on top
  tap(Vec2(75, 150));   // only the child
  EXPECT_EQ(log.events, (std::vector<std::string>{"parent:BEGAN", "parent:ENDED", "child:BEGAN", "child:ENDED"}));
}

TEST_F(EventDispatcherTest, TouchOutsideEveryWidgetReachesNoOne) {
  Widget* w = box(scene(), "w", Rect(0, 0, 50, 50));
  uitest::EventLog log;
  log.watch(w);
  tap(Vec2(300, 300));
  EXPECT_TRUE(log.events.empty());
  // A touch without a taker must not leave an entry behind after its release.
  EXPECT_FALSE(EventDispatcher::getInstance().hasActiveTouches());
}

TEST_F(EventDispatcherTest, WidgetOffStageTakesNoTouch) {
  // No parent owns this widget, so the RefPtr keeps it alive for the test.
  RefPtr<Widget> offStage(Widget::create());
  offStage->setTouchEnabled(true);
  offStage->setContentSize(Size(800, 600));
  // Centred at (400, 300) with a size of 800 by 600 it covers (10, 10), so being off stage is the
  // one thing that rules it out.
  offStage->setPosition(Vec2(400, 300));
  uitest::EventLog log;
  log.watch(offStage.get());
  tap(Vec2(10, 10));
  EXPECT_TRUE(log.events.empty());
}

// --- one touch, one target -----------------------------------------------------------

TEST_F(EventDispatcherTest, ReleaseOutsideArrivesAsCancelledAndBackInsideAsEnded) {
  Widget* w = box(scene(), "w", Rect(0, 0, 100, 100));
  uitest::EventLog log;
  log.watch(w);
  int clicks = 0;
  w->addClickEventListener([&](engine::Ref*) { ++clicks; });

  touch(TouchPhase::Began, Vec2(50, 50));
  touch(TouchPhase::Moved, Vec2(150, 50));
  // The highlight follows the finger: off when it leaves the widget, on again when it comes back,
  // though the touch stays with the widget throughout.
  EXPECT_FALSE(w->isHighlighted());
  touch(TouchPhase::Ended, Vec2(150, 50));
  EXPECT_EQ(log.events, (std::vector<std::string>{"w:BEGAN", "w:MOVED", "w:CANCELED"}));
  // A cancelled touch makes no click, so sliding off a button is a way to back out of pressing it.
  EXPECT_EQ(clicks, 0);

  log.events.clear();
  touch(TouchPhase::Began, Vec2(50, 50));
  touch(TouchPhase::Moved, Vec2(150, 50));
  touch(TouchPhase::Moved, Vec2(60, 60));
  EXPECT_TRUE(w->isHighlighted());
  touch(TouchPhase::Ended, Vec2(60, 60));
  // Where the finger went in between does not matter; the point of release decides between ENDED
  // and CANCELED.
  EXPECT_EQ(log.withoutMoves(), (std::vector<std::string>{"w:BEGAN", "w:ENDED"}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w->getTouchBeganPosition(), Vec2(50, 50));
  EXPECT_EQ(w->getTouchEndPosition(), Vec2(60, 60));
}

TEST_F(EventDispatcherTest, MovesAndReleaseStayWithTheWidgetThatTookTheTouch) {
  Widget* a = box(scene(), "a", Rect(0, 0, 100, 100));
  Widget* b = box(scene(), "b", Rect(200, 0, 100, 100));
  uitest::EventLog log;
  log.watch(a);
  log.watch(b);
  // The finger is lifted over b, yet b hears nothing, since it did not take the touch. For a the
  // release is outside, hence CANCELED.
  drag(Vec2(50, 50), Vec2(250, 50), 4);
  EXPECT_EQ(log.withoutMoves(), (std::vector<std::string>{"a:BEGAN", "a:CANCELED"}));
  // Moves are passed on with their real position even far outside the widget, which is what
  // dragging an object needs.
  EXPECT_EQ(a->getTouchMovePosition(), Vec2(250, 50));
}

TEST_F(EventDispatcherTest, TwoFingersHaveTwoTargets) {
  Widget* a = box(scene(), "a", Rect(0, 0, 100, 100));
  Widget* b = box(scene(), "b", Rect(200, 0, 100, 100));
  uitest::EventLog log;
  log.watch(a);
  log.watch(b);
  // The last argument is the touch id, and the targets are kept by it. The fingers are lifted in
  // the other order to show that ending one leaves the other's target alone.
  touch(TouchPhase::Began, Vec2(50, 50), 1);
  touch(TouchPhase::Began, Vec2(250, 50), 2);
  touch(TouchPhase::Ended, Vec2(250, 50), 2);
  // The point is still inside a, but a touch cancelled from outside is reported as CANCELED
  // wherever it is.
  touch(TouchPhase::Cancelled, Vec2(50, 50), 1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"a:BEGAN", "b:BEGAN", "b:ENDED", "a:CANCELED"}));
}

TEST_F(EventDispatcherTest, BeganTwiceWithoutReleaseCancelsTheFirstTouch) {
  Widget* w = box(scene(), "w", Rect(0, 0, 100, 100));
  uitest::EventLog log;
  log.watch(w);
  touch(TouchPhase::Began, Vec2(50, 50));
  // Same id as the touch that is still down. The old one is closed first, so the widget sees a
  // matching end for each BEGAN and is not left pressed.
  touch(TouchPhase::Began, Vec2(60, 60));
  touch(TouchPhase::Ended, Vec2(60, 60));
  EXPECT_EQ(log.events, (std::vector<std::string>{"w:BEGAN", "w:CANCELED", "w:BEGAN", "w:ENDED"}));
}

// --- handlers that change the tree ------------------------------------------------------

// A panel that reports its destruction.
class DialogPanel : public engine::ui::Layout {
 public:
  static DialogPanel* create(bool* destroyed) {
    // The object starts with one reference, its creator's, and autorelease() leaves that to the
    // pool. After addChild() the parent is what keeps the panel once the pool is drained.
    auto* d = new DialogPanel(destroyed);
    d->init();
    d->autorelease();
    return d;
  }
  // The flag belongs to the test and must outlive the panel.
  ~DialogPanel() override { *destroyed_ = true; }

 private:
  explicit DialogPanel(bool* destroyed) : destroyed_(destroyed) {}
  bool* destroyed_;
};

TEST_F(EventDispatcherTest, HandlerRemovingItsOwnDialogOnEndedIsSafe) {
  bool destroyed = false;
  DialogPanel* dialog = DialogPanel::create(&destroyed);
  dialog->setContentSize(Size(800, 600));
  scene()->addChild(dialog);
  Widget* close = box(dialog, "close", Rect(0, 0, 100, 100));
  bool closed = false;
  close->addTouchEventListener([&](engine::Ref* sender, engine::ui::TouchEventType type) {
    if (type != engine::ui::TouchEventType::ENDED) return;
    // The dialog removes itself while its button is still being called.
    auto* button = dynamic_cast<Widget*>(sender);
    // Takes the whole dialog off the stage, including the button whose handler is running. The
    // dispatcher still has to run the click listener after this returns, so neither object may die
    // yet.
    button->getParent()->removeFromParent();
    closed = true;
  });
  int clicks = 0;
  close->addClickEventListener([&](engine::Ref*) { ++clicks; });
  tap(Vec2(50, 50));
  EXPECT_TRUE(closed);
  EXPECT_EQ(clicks, 1);  // the click listener of the same release still runs
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
  // Drops the reference that create() left in the pool. If the dispatcher still held the dialog or
  // its button from the tap, `destroyed` would stay false.
  engine::AutoreleasePool::instance().drain();
  EXPECT_TRUE(destroyed);
  // Nothing of it is left in the dispatcher: a new touch there finds nothing.
  EXPECT_EQ(EventDispatcher::getInstance().findTouchTarget(Vec2(50, 50)), nullptr);
}

TEST_F(EventDispatcherTest, WidgetRemovedOnBeganGetsNothingMore) {
  Widget* w = box(scene(), "w", Rect(0, 0, 100, 100));
  uitest::EventLog log;
  log.watch(w);
  // Writes the event down itself before removing the widget. The expected list has a single BEGAN
  // although watch() came first, so just one of the two listeners may log it.
  w->addTouchEventListener([&](engine::Ref* sender, engine::ui::TouchEventType type) {
    log.events.push_back(std::string("w:") + uitest::EventLog::name(type));
    if (type == engine::ui::TouchEventType::BEGAN) dynamic_cast<Widget*>(sender)->removeFromParent();
  });
  touch(TouchPhase::Began, Vec2(50, 50));
  // From here on `w` points to a dead object. The Moved and Ended below reach the dispatcher with
  // the id of a touch whose target is gone, and it must drop them without touching the widget.
  engine::AutoreleasePool::instance().drain();  // the widget is gone now
  touch(TouchPhase::Moved, Vec2(55, 50));
  touch(TouchPhase::Ended, Vec2(55, 50));
  EXPECT_EQ(log.events, (std::vector<std::string>{"w:BEGAN"}));
}

TEST_F(EventDispatcherTest, WidgetMovedToAnotherParentDuringBeganKeepsTheTouch) {
  // A card lifts itself onto the table when touched and is dragged there.
  Widget* column = box(scene(), "column", Rect(0, 0, 200, 200));
  // Otherwise the column, which covers the same points, would be a candidate for the touch as
  // well.
  column->setTouchEnabled(false);
  Widget* table = Widget::create();
  table->setAnchorPoint(Vec2(0, 0));
  scene()->addChild(table);
  Widget* card = box(column, "card", Rect(0, 0, 50, 50));
  uitest::EventLog log;
  card->addTouchEventListener([&](engine::Ref* sender, engine::ui::TouchEventType type) {
    log.events.push_back(std::string("card:") + uitest::EventLog::name(type));
    if (type != engine::ui::TouchEventType::BEGAN) return;
    auto* self = dynamic_cast<Widget*>(sender);
    // Leaving the column drops the column's reference. `keep` bridges the gap until the table
    // holds one, so the card cannot die between the two calls.
    RefPtr<Widget> keep(self);
    self->removeFromParent();
    // Column and table both have their origin at the stage's corner, so the card stays under the
    // finger. That is why the release at (30, 30) is inside and gives ENDED.
    table->addChild(self);
  });
  // Two steps make the two MOVED entries, both heard after the change of parent: a removal
  // followed by an add within the handler must not end the touch.
  drag(Vec2(25, 25), Vec2(30, 30), 2);
  EXPECT_EQ(log.events, (std::vector<std::string>{"card:BEGAN", "card:MOVED", "card:MOVED", "card:ENDED"}));
}

// --- clipping ---------------------------------------------------------------------------

TEST_F(EventDispatcherTest, ClippingAncestorHidesTheCutOffPartFromHits) {
  Widget* below = box(scene(), "below", Rect(0, 0, 400, 400));
  engine::ui::Layout* clip = engine::ui::Layout::create();
  clip->setClippingEnabled(true);
  clip->setContentSize(Size(100, 100));
  clip->setPosition(Vec2(100, 100));  // panels anchor at their corner
  scene()->addChild(clip);
  // The clip spans 100 to 200 across and the item 150 to 250. A tap at 175 is in both; one at 225
  // is in the item but outside the clip, so it goes on to what lies beneath.
  Widget* item = box(clip, "item", Rect(50, 0, 100, 100));  // half of it sticks out to the right
  uitest::EventLog log;
  log.watch(below);
  log.watch(item);
  tap(Vec2(175, 150));  // on the visible half
  tap(Vec2(225, 150));  // on the clipped half: reaches the widget below
  EXPECT_EQ(log.events, (std::vector<std::string>{"item:BEGAN", "item:ENDED", "below:BEGAN", "below:ENDED"}));
}

TEST_F(EventDispatcherTest, ReleaseOnTheClippedPartOfTheTargetIsCancelled) {
  engine::ui::Layout* clip = engine::ui::Layout::create();
  clip->setClippingEnabled(true);
  clip->setContentSize(Size(100, 100));
  scene()->addChild(clip);
  Widget* item = box(clip, "item", Rect(0, 0, 200, 100));
  uitest::EventLog log;
  log.watch(item);
  touch(TouchPhase::Began, Vec2(50, 50));
  // The clip ends at 100 and the item at 200. The release is judged by the same clipping as the
  // start, so 150 counts as outside.
  touch(TouchPhase::Ended, Vec2(150, 50));  // still on the item, but where it cannot be seen
  EXPECT_EQ(log.events, (std::vector<std::string>{"item:BEGAN", "item:CANCELED"}));
}

// --- scrollers --------------------------------------------------------------------------

// A sideways pager that is no list view: it only answers the widget's
// scroller questions, and notes what the dispatcher asks it to do.
class Pager : public Widget {
 public:
  std::vector<Vec2> claims;  // where the claimed touches began
  std::vector<Vec2> wheel;

 protected:
  bool isScrollContainer() const override { return true; }
  // Sideways must win outright: (30, 5) is taken, and a perfect diagonal such as (10, 10) is not.
  bool scrollsAlong(Vec2 delta) const override { return std::abs(delta.x) > std::abs(delta.y); }
  // Called when the dispatcher takes a drag away from a widget held inside and gives it to this
  // one.
  void claimTouch(Vec2 startPoint) override { claims.push_back(startPoint); }
  void scrollByWheel(float dx, float dy) override { wheel.emplace_back(dx, dy); }
};

TEST_F(EventDispatcherTest, AnyWidgetThatScrollsCanClaimADragFromWhatItHolds) {
  // Does by hand what a create() function does: construct, init(), then leave the first reference
  // to the pool.
  auto* pager = new Pager();
  pager->init();
  pager->autorelease();
  pager->setName("pager");
  pager->setContentSize(Size(200, 100));
  pager->setPosition(Vec2(200, 200));
  scene()->addChild(pager);
  // Fills the pager, which spans 100 to 300 across and 150 to 250 up, so touches on the pager land
  // on the page first.
  Widget* page = box(pager, "page", Rect(0, 0, 200, 100));
  uitest::EventLog log;
  log.watch(pager);
  log.watch(page);

  // A short press stays with the page.
  tap(Vec2(200, 200));
  EXPECT_EQ(log.events, (std::vector<std::string>{"page:BEGAN", "page:ENDED"}));
  EXPECT_TRUE(pager->claims.empty());

  // A drag past the threshold goes to the pager, from where it began.
  log.events.clear();
  // The drag covers (30, 5), mostly sideways, so the pager accepts it.
  drag(Vec2(200, 200), Vec2(230, 205), 3);
  // The page gets CANCELED, which keeps it from clicking. The pager gets no BEGAN, since
  // claimTouch() tells it of the start, but it does get the release.
  EXPECT_EQ(log.withoutMoves(), (std::vector<std::string>{"page:BEGAN", "page:CANCELED", "pager:ENDED"}));
  // The point is where the finger went down, not where the threshold was passed, so the distance
  // already covered is not lost.
  EXPECT_EQ(pager->claims, (std::vector<Vec2>{Vec2(200, 200)}));

  // The wheel over it scrolls it.
  EXPECT_TRUE(EventDispatcher::getInstance().dispatchScroll(Vec2(150, 180), 0, 1));
  // Stops here if nothing came, because the next lines index the list.
  ASSERT_EQ(pager->wheel.size(), 1u);
  EXPECT_EQ(pager->wheel[0].x, 0);
  EXPECT_GT(pager->wheel[0].y, 0);
}

// --- mouse wheel ------------------------------------------------------------------------

TEST_F(EventDispatcherTest, WheelScrollsTheTopmostListUnderThePoint) {
  auto* list = engine::ui::ListView::create();
  list->setContentSize(Size(100, 100));
  list->setPosition(Vec2(0, 0));
  scene()->addChild(list);
  // Five rows of 50 in a window of 100 leave content to scroll; with less than 40 spare, the check
  // on the exact distance below could not hold.
  for (int i = 0; i < 5; ++i) {
    Widget* row = Widget::create();
    row->setContentSize(Size(100, 50));
    list->pushBackCustomItem(row);
  }
  list->jumpToTop();
  const float top = list->getInnerContainerPosition().y;
  EXPECT_TRUE(EventDispatcher::getInstance().dispatchScroll(Vec2(50, 50), 0, 40));
  EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, top + 40);  // design units, as given
  // No list lies under this point, and the return value says that nobody used the wheel.
  EXPECT_FALSE(EventDispatcher::getInstance().dispatchScroll(Vec2(300, 300), 0, 40));
}

TEST_F(EventDispatcherTest, WheelTurnGoesToTheListThatScrollsAlongIt) {
  // A vertical list of rows, each row a horizontal list wider than itself.
  auto* outer = engine::ui::ListView::create();
  outer->setContentSize(Size(200, 100));
  scene()->addChild(outer);
  std::vector<engine::ui::ListView*> rows;
  // Four rows of 50 overfill the outer height of 100, and six cells of 60 make 360 in a row 200
  // wide, so both directions have room for a scroll of 30.
  for (int r = 0; r < 4; ++r) {
    auto* row = engine::ui::ListView::create();
    row->setDirection(engine::ui::ListView::Direction::HORIZONTAL);
    row->setContentSize(Size(200, 50));
    for (int i = 0; i < 6; ++i) {
      Widget* cell = Widget::create();
      cell->setContentSize(Size(60, 50));
      row->pushBackCustomItem(cell);
    }
    outer->pushBackCustomItem(row);
    rows.push_back(row);
  }
  outer->jumpToTop();
  for (auto* row : rows) row->jumpToLeft();
  // Starting positions are taken after the jumps, as the jumps move the content.
  const Vec2 outerStart = outer->getInnerContainerPosition();
  const Vec2 rowStart = rows[0]->getInnerContainerPosition();

  auto& d = EventDispatcher::getInstance();
  // The row is the topmost list here but scrolls sideways, so an upright turn passes it by and
  // goes to the list around it.
  EXPECT_TRUE(d.dispatchScroll(Vec2(100, 75), 0, 30));  // over the first row
  EXPECT_FLOAT_EQ(outer->getInnerContainerPosition().y, outerStart.y + 30);
  EXPECT_EQ(rows[0]->getInnerContainerPosition(), rowStart);

  // The content moved up by 30: the second row is under the pointer now.
  EXPECT_TRUE(d.dispatchScroll(Vec2(100, 75), -30, 0));  // content to the left
  EXPECT_FLOAT_EQ(outer->getInnerContainerPosition().y, outerStart.y + 30);
  EXPECT_EQ(rows[0]->getInnerContainerPosition(), rowStart);
  // The rows are built alike and all start at the left, so the first row's start serves as the
  // second's.
  EXPECT_FLOAT_EQ(rows[1]->getInnerContainerPosition().x, rowStart.x - 30);
}

// --- keyboard ---------------------------------------------------------------------------

TEST_F(EventDispatcherTest, KeyListenersOfNodesDrawnOnTopHearTheKeyFirst) {
  Node* table = Node::create();
  Node* dialog = Node::create();
  Node* dialogChild = Node::create();
  Node* underTable = Node::create();
  // Drawn from back to front: underTable (below its parent, because of z -1), table, dialog,
  // dialogChild. Keys are heard in exactly the reverse order.
  scene()->addChild(table);
  scene()->addChild(dialog);
  dialog->addChild(dialogChild);
  table->addChild(underTable, -1);
  std::vector<std::string> heard;
  auto& d = EventDispatcher::getInstance();
  // Registered in an order unrelated to the drawing order.
  d.addKeyboardListener(underTable, [&](KeyCode, bool) { heard.push_back("underTable"); });
  d.addKeyboardListener(dialog, [&](KeyCode, bool) { heard.push_back("dialog"); });
  d.addKeyboardListener(table, [&](KeyCode, bool) { heard.push_back("table"); });
  d.addKeyboardListener(dialogChild, [&](KeyCode, bool) { heard.push_back("dialogChild"); });
  d.dispatchKey(KeyCode::Back, true);
  EXPECT_EQ(heard, (std::vector<std::string>{"dialogChild", "dialog", "table", "underTable"}));
}

TEST_F(EventDispatcherTest, KeyListenerFiresOnlyWhileItsOwnerRuns) {
  // The node leaves the stage and returns, and the RefPtr keeps it alive while it has no parent.
  RefPtr<Node> owner(Node::create());
  auto& d = EventDispatcher::getInstance();
  std::vector<std::pair<KeyCode, bool>> heard;
  d.addKeyboardListener(owner.get(), [&](KeyCode k, bool released) { heard.emplace_back(k, released); });
  d.dispatchKey(KeyCode::Back, true);  // not on stage yet
  scene()->addChild(owner.get());
  d.dispatchKey(KeyCode::Back, false);
  // Without cleanup the listener stays registered but silent, so the Menu key below is missed and
  // the next Back is heard again.
  owner->removeFromParentAndCleanup(false);  // kept: comes back with the node
  d.dispatchKey(KeyCode::Menu, true);
  scene()->addChild(owner.get());
  d.dispatchKey(KeyCode::Back, true);
  // Four keys were sent and two heard, the ones that came while the node was on stage. The flag
  // shows which: true for a release, false for a press.
  EXPECT_EQ(heard, (std::vector<std::pair<KeyCode, bool>>{{KeyCode::Back, false}, {KeyCode::Back, true}}));

  owner->removeFromParent();  // with cleanup: its listeners go
  // Removal with cleanup, the default, drops the registration itself, so putting the node back
  // would not bring it back.
  EXPECT_EQ(d.keyboardListenerCount(), 0u);
}

TEST_F(EventDispatcherTest, DestroyedOwnerTakesItsListenersAlong) {
  auto& d = EventDispatcher::getInstance();
  {
    Node* owner = Node::create();
    // Fails the test from within if it is ever called, so the dispatch at the end needs no check
    // of its own.
    d.addKeyboardListener(owner, [](KeyCode, bool) { ADD_FAILURE() << "listener of a dead node fired"; });
    EXPECT_EQ(d.keyboardListenerCount(), 1u);
    // The node was not added to a parent, so the pool held its one reference and the drain
    // destroys it. It has to sign off by itself, as nobody calls removeFromParent().
    engine::AutoreleasePool::instance().drain();
  }
  EXPECT_EQ(d.keyboardListenerCount(), 0u);
  d.dispatchKey(KeyCode::Back, true);
}

TEST_F(EventDispatcherTest, KeyListenerRemovingALaterOneDuringDispatchStopsIt) {
  Node* top = Node::create();
  Node* bottom = Node::create();
  scene()->addChild(bottom);
  // Added last and so drawn on top, which makes its listener run first, before the one it is about
  // to remove.
  scene()->addChild(top);
  auto& d = EventDispatcher::getInstance();
  int bottomCalls = 0;
  d.addKeyboardListener(bottom, [&](KeyCode, bool) { ++bottomCalls; });
  // The top listener closes the bottom node, as the back key closes a dialog.
  d.addKeyboardListener(top, [&](KeyCode, bool) { bottom->removeFromParent(); });
  d.dispatchKey(KeyCode::Back, true);
  // The dispatcher must check before each call that the listener still exists. A list fixed at the
  // start of the dispatch would still call the one just removed.
  EXPECT_EQ(bottomCalls, 0);
  EXPECT_EQ(d.keyboardListenerCount(), 1u);
}

TEST_F(EventDispatcherTest, KeyEventListenerHearsTheModifiersAndMayKeepTheKeyFromThoseBelow) {
  Node* table = Node::create();
  Node* dialog = Node::create();
  scene()->addChild(table);
  scene()->addChild(dialog);
  auto& d = EventDispatcher::getInstance();
  std::vector<std::string> heard;
  // Listeners of this kind return nothing, so they cannot hold a key back from the ones after
  // them.
  d.addKeyboardListener(table, [&](KeyCode, bool released) { heard.push_back(released ? "table up" : "table down"); });
  // The dialog keeps Tab to itself and lets everything else through.
  d.addKeyEventListener(dialog, [&](const engine::KeyInput& k) {
    heard.push_back(std::string("dialog") + (k.hasModifier(engine::KEYMOD_SHIFT) ? " shift" : "") +
                    (k.hasModifier(engine::KEYMOD_CTRL) ? " ctrl" : "") + (k.pressed ? " down" : " up"));
    // Returning true ends the dispatch for this key. Tab therefore stops at the dialog, while Z
    // returns false and goes on to the table.
    return k.key == KeyCode::Tab;
  });
  // The second argument means released, the opposite of `pressed` in KeyInput: true here is heard
  // as "up", and the false below as "down".
  d.dispatchKey(KeyCode::Tab, true, engine::KEYMOD_SHIFT);
  d.dispatchKey(KeyCode::Z, false, engine::KEYMOD_CTRL);
  EXPECT_EQ(heard, (std::vector<std::string>{"dialog shift up", "dialog ctrl down", "table down"}));
}

TEST_F(EventDispatcherTest, TouchObserverHearsEveryTouchThatBeginsWhoeverTakesIt) {
  Widget* target = box(scene(), "target", {0, 0, 50, 50});
  std::vector<std::string> events;
  target->addTouchEventListener([&](engine::Ref*, engine::ui::TouchEventType t) {
    if (t == engine::ui::TouchEventType::BEGAN) events.push_back("began");
  });
  Node* owner = Node::create();
  scene()->addChild(owner);
  auto& d = EventDispatcher::getInstance();
  // The observer belongs to a node but is tied to no place: it hears a touch that lands on no
  // widget, and hears it before the widget that takes it. Moves and releases are not reported.
  d.addTouchObserver(owner, [&] { events.push_back("observed"); });
  d.dispatchTouch(TouchPhase::Began, 0, {10, 10});
  d.dispatchTouch(TouchPhase::Moved, 0, {12, 12});
  d.dispatchTouch(TouchPhase::Ended, 0, {12, 12});
  d.dispatchTouch(TouchPhase::Began, 0, {400, 400});  // on no widget at all
  d.dispatchTouch(TouchPhase::Ended, 0, {400, 400});
  EXPECT_EQ(events, (std::vector<std::string>{"observed", "began", "observed"}));
  owner->removeFromParent();  // cleaned up: it hears no more
  d.dispatchTouch(TouchPhase::Began, 0, {10, 10});
  d.dispatchTouch(TouchPhase::Ended, 0, {10, 10});
  // Three events were there before. The last tap adds the target's "began" and no "observed",
  // which makes four.
  EXPECT_EQ(events.size(), 4u);
}

// --- custom events ---------------------------------------------------------------------

TEST_F(EventDispatcherTest, CustomEventReachesListenersOfItsNameWithTheUserData) {
  auto& d = EventDispatcher::getInstance();
  std::vector<std::string> got;
  // The data travels as an untyped pointer, so sender and listener must agree on its type by the
  // event's name.
  d.addCustomEventListener("ImagePickerEvent", [&](void* data) { got.push_back(*static_cast<std::string*>(data)); });
  d.addCustomEventListener("Other", [&](void*) { got.push_back("other"); });
  std::string path = "/tmp/custom_back_1.jpg";
  // The listener has run by the time this returns, so passing the address of a local is fine as
  // long as the listener copies what it wants to keep.
  d.dispatchCustomEvent("ImagePickerEvent", &path);
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/custom_back_1.jpg"}));
}

TEST_F(EventDispatcherTest, CustomListenersChangedDuringDispatch) {
  auto& d = EventDispatcher::getInstance();
  std::vector<std::string> got;
  // Declared ahead of the first listener, which captures it by reference: the id is filled in
  // below and read only when the dispatch runs.
  EventDispatcher::ListenerId second = 0;
  d.addCustomEventListener("e", [&](void*) {
    got.push_back("first");
    d.removeCustomEventListener(second);                                    // removed: must not fire
    d.addCustomEventListener("e", [&](void*) { got.push_back("added"); });  // waits for the next dispatch
  });
  second = d.addCustomEventListener("e", [&](void*) { got.push_back("second"); });
  // During this call the first listener removes the second and adds a third under the same name.
  // The loop has to cope with both changes to the list it is going through.
  d.dispatchCustomEvent("e");
  EXPECT_EQ(got, (std::vector<std::string>{"first"}));
  got.clear();
  // Removes by name, so it takes both the first listener and the one added during the dispatch,
  // which would have had its turn in the next call.
  d.removeCustomEventListeners("e");
  d.dispatchCustomEvent("e");
  EXPECT_TRUE(got.empty());
}

}  // namespace
