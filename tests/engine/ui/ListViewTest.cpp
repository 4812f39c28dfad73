/*
 * Exercises ListView layout, scrolling, touch handling, drawing and cloning on a Stage scene. Most
 * tests build a 100×100 list covering world 50 to 150 on both axes, lay it out, move it by call or
 * by simulated finger, and read the inner container's position. That position is the content's
 * bottom-left relative to the view: with vertical overflow of 100, y is -100 at the top and 0 at
 * the bottom, while a horizontal list runs from x 0 at the start down to negative values. Touch
 * order is checked through an event log with entries such as "item0:BEGAN".
 */
#include "engine/ui/ListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/UiTestStage.h"

namespace {

using engine::EventDispatcher;
using engine::Rect;
using engine::RefPtr;
using engine::ScissorBegin;
using engine::Size;
using engine::TouchPhase;
using engine::Vec2;
using engine::ui::ListView;
using engine::ui::Widget;

// Supplies the ready-made list and the event log. The helper watches the list and the rows it
// creates; widgets a test adds itself must be watched by that test.
class ListViewTest : public uitest::Stage {
 protected:
  // A 100×100 list at (50, 50) with `n` touch-enabled rows of the given size.
  ListView* list(ListView::Direction dir, int n, Size row, float margin = 0) {
    ListView* l = ListView::create();
    l->setDirection(dir);
    l->setContentSize(Size(100, 100));
    l->setPosition(Vec2(50, 50));
    l->setItemsMargin(margin);
    scene()->addChild(l);
    for (int i = 0; i < n; ++i) {
      Widget* item = Widget::create();
      item->setName("item" + std::to_string(i));
      item->setContentSize(row);
      item->setTouchEnabled(true);
      l->pushBackCustomItem(item);
      log_.watch(item);
    }
    log_.watch(l);
    l->setName("list");
    return l;
  }
  // World-space centre of an item.
  static Vec2 centreOf(const Widget* w) {
    // Half the content size is the centre in the item's own space, whatever its anchor. The
    // conversion includes the scroll offset, so the result moves as the list scrolls.
    const Size s = w->getContentSize();
    return w->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
  }
  uitest::EventLog log_;
};

// Vertical: the view's top is 150, so the first 30-high row centres on 135, and each next one lies
// 30 + 5 lower, at 100 and 65. Horizontal: from the left edge at 50 the first 20-wide row centres
// on 60, then steps by 20 + 10 to 90 and 120.
TEST_F(ListViewTest, ItemsFollowOneAnotherFromTheStartWithTheMargin) {
  struct Case {
    const char* what;
    ListView::Direction dir;
    Size row;
    float margin;
    std::vector<Vec2> centres;  // world
  };
  const Case cases[] = {
      {"vertical, from the top, centred across",
       ListView::Direction::VERTICAL,
       {60, 30},
       5,
       {{100, 135}, {100, 100}, {100, 65}}},
      {"horizontal, from the left, centred across",
       ListView::Direction::HORIZONTAL,
       {20, 40},
       10,
       {{60, 100}, {90, 100}, {120, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListView* l = list(c.dir, 3, c.row, c.margin);
    l->refreshLayout();
    ASSERT_EQ(l->getItemCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const Vec2 centre = centreOf(l->getItem(static_cast<int>(i)));
      EXPECT_FLOAT_EQ(centre.x, c.centres[i].x) << i;
      EXPECT_FLOAT_EQ(centre.y, c.centres[i].y) << i;
    }
    // The next case puts its list on the same spot, so this one leaves the scene first.
    l->removeFromParent();
  }
}

TEST_F(ListViewTest, InsertRemoveAndOutsideRemovalKeepTheOrder) {
  ListView* l = list(ListView::Direction::VERTICAL, 3, {100, 20});
  Widget* extra = Widget::create();
  extra->setName("extra");
  extra->setContentSize(Size(100, 20));
  l->insertCustomItem(extra, 1);
  // Reads the items afresh on each call, so the same helper shows the order after every change.
  auto names = [&] {
    std::vector<std::string> out;
    for (Widget* w : l->getItems()) out.push_back(w->getName());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"item0", "extra", "item1", "item2"}));
  EXPECT_EQ(l->getIndex(extra), 1);
  l->removeItem(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"extra", "item1", "item2"}));
  // Removed by the item itself, not through the list.
  l->getItem(1)->removeFromParent();
  EXPECT_EQ(names(), (std::vector<std::string>{"extra", "item2"}));
  l->refreshLayout();
  // Two 20-high rows remain; the second one's centre is 20 + 10 = 30 below the top edge at 150.
  EXPECT_FLOAT_EQ(centreOf(l->getItem(1)).y, 150 - 30);  // moved up into the gap
  // An index outside the list, too large or negative, gives null.
  EXPECT_EQ(l->getItem(5), nullptr);
  EXPECT_EQ(l->getItem(-1), nullptr);
  // Lookups by name and tag go to the items.
  EXPECT_EQ(l->getChildByName("item2"), l->getItem(1));
  l->removeAllItems();
  EXPECT_EQ(l->getItemCount(), 0u);
}

TEST_F(ListViewTest, JumpsShowTheEndsAndChosenItems) {
  // Five 40-high rows in a 100-high view: 100 units of overflow.
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->refreshLayout();
  EXPECT_EQ(l->getInnerContainerSize(), Size(100, 200));
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -100);  // starts at the top
  l->jumpToBottom();
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, 0);
  l->jumpToTop();
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -100);
  // Item 2's bottom edge at the view's bottom edge.
  l->jumpToItem(2, Vec2(0, 0), Vec2(0, 0));
  // Items 3 and 4 take up the lowest 80 units of the content, so the container sits at y -80 and
  // item 2 covers world 50 to 90.
  EXPECT_FLOAT_EQ(centreOf(l->getItem(2)).y, 50 + 20);
  // Past the end the content stops at its end.
  l->jumpToItem(4, Vec2(0, 1), Vec2(0, 1));
  // Item 4's top is at content y 40; bringing it up to the view's top at 100 would need a
  // container y of 60, which is held at the limit of 0.
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, 0);

  ListView* h = list(ListView::Direction::HORIZONTAL, 4, {50, 50});
  h->jumpToRight();
  // Four 50-wide items make 200 units against a view of 100. No refreshLayout came first, so the
  // jump itself has to take the new items into account.
  EXPECT_FLOAT_EQ(h->getInnerContainerPosition().x, -100);
  h->jumpToLeft();
  EXPECT_FLOAT_EQ(h->getInnerContainerPosition().x, 0);
  h->jumpToItem(2, Vec2(0, 0), Vec2(0, 0));  // its left edge at the view's left edge
  EXPECT_FLOAT_EQ(h->getInnerContainerPosition().x, -100);
}

TEST_F(ListViewTest, ScrollToItemGetsThereOverTime) {
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->jumpToTop();
  l->scrollToItem(4, Vec2(0, 0), Vec2(0, 0), 0.5f);
  advance(0.25f);
  const float midway = l->getInnerContainerPosition().y;
  // Only bounds are checked halfway, so the test does not fix the easing curve.
  EXPECT_GT(midway, -100);
  EXPECT_LT(midway, 0);
  EXPECT_TRUE(l->isScrolling());
  // 0.25 + 0.3 = 0.55 seconds passes the 0.5 second duration, so the scroll must have landed
  // exactly on its target and stopped.
  advance(0.3f);
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, 0);
  EXPECT_FALSE(l->isScrolling());
}

TEST_F(ListViewTest, GrowingContentKeepsTheTopInView) {
  ListView* l = list(ListView::Direction::VERTICAL, 1, {100, 40});
  l->refreshLayout();
  const Vec2 firstTop = centreOf(l->getItem(0));
  for (int i = 0; i < 4; ++i) {
    Widget* w = Widget::create();
    w->setContentSize(Size(100, 40));
    l->pushBackCustomItem(w);
  }
  l->refreshLayout();
  // The row's centre stays at 150 - 20 = 130 although the content grows from 40 to 200 units: the
  // extra height has to go in below it.
  EXPECT_EQ(centreOf(l->getItem(0)), firstTop);
  // Rows resized after they were added are picked up on the next layout.
  l->getItem(0)->setContentSize(Size(100, 60));
  l->refreshLayout();
  // The first row now takes 60 units, so the second, 40 high, centres another 20 lower, at 70.
  EXPECT_FLOAT_EQ(centreOf(l->getItem(1)).y, 150 - 60 - 20);
}

TEST_F(ListViewTest, ShortTouchOnAnItemIsAClickAndADragScrollsInstead) {
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->refreshLayout();
  const Vec2 p = centreOf(l->getItem(0));
  // Within the threshold: the item is pressed and released.
  drag(p, p + Vec2(0, EventDispatcher::kScrollThreshold - 1), 3);
  EXPECT_EQ(log_.withoutMoves(), (std::vector<std::string>{"item0:BEGAN", "item0:ENDED"}));
  // An unmoved list also means that p still lies on item0 for the next drag.
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -100);

  // Beyond it: the item is cancelled and the content follows the finger.
  log_.events.clear();
  drag(p, p + Vec2(0, 15), 6);
  // The list enters the log without a BEGAN of its own: it takes over a touch that started on the
  // item, which is cancelled before the list sees the end.
  EXPECT_EQ(log_.withoutMoves(), (std::vector<std::string>{"item0:BEGAN", "item0:CANCELED", "list:ENDED"}));
  // The whole 15 units count, including the part travelled before the threshold: -100 + 15 = -85.
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -85);
  EXPECT_FALSE(l->isScrolling());
}

TEST_F(ListViewTest, DraggingAcrossAVerticalListStillCancelsTheItem) {
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->refreshLayout();
  const Vec2 p = centreOf(l->getItem(0));
  drag(p, p + Vec2(20, 0), 4);
  EXPECT_EQ(log_.withoutMoves(), (std::vector<std::string>{"item0:BEGAN", "item0:CANCELED", "list:ENDED"}));
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -100);  // a vertical list does not move sideways
}

TEST_F(ListViewTest, NestedListsGiveTheDragToTheOneAlongIt) {
  // A vertical outer list whose first item is a horizontal list of buttons.
  ListView* outer = list(ListView::Direction::VERTICAL, 0, {});
  ListView* inner = ListView::create();
  inner->setName("inner");
  inner->setDirection(ListView::Direction::HORIZONTAL);
  inner->setContentSize(Size(100, 60));
  for (int i = 0; i < 4; ++i) {
    Widget* w = Widget::create();
    w->setContentSize(Size(50, 60));
    w->setTouchEnabled(true);
    inner->pushBackCustomItem(w);
  }
  outer->pushBackCustomItem(inner);
  for (int i = 0; i < 3; ++i) {
    Widget* w = Widget::create();
    w->setContentSize(Size(100, 40));
    outer->pushBackCustomItem(w);
  }
  // Outer content is 60 + 3 × 40 = 180 high and inner content 4 × 50 = 200 wide, each against 100,
  // so both lists have room to scroll.
  outer->refreshLayout();
  inner->refreshLayout();
  const Vec2 p = centreOf(inner->getItem(0));
  drag(p, p + Vec2(-30, 0), 6);
  EXPECT_FLOAT_EQ(inner->getInnerContainerPosition().x, -30);
  const float outerY = outer->getInnerContainerPosition().y;
  drag(p, p + Vec2(0, 25), 6);
  // The same starting point now scrolls the outer list, because the finger moves along that list's
  // direction.
  EXPECT_FLOAT_EQ(outer->getInnerContainerPosition().y, outerY + 25);
  // The inner list keeps the offset from the first drag; the vertical one neither moves nor resets
  // it.
  EXPECT_FLOAT_EQ(inner->getInnerContainerPosition().x, -30);
}

TEST_F(ListViewTest, CrossDragOnAnInnerListsOwnBackgroundScrollsTheOuterList) {
  ListView* outer = list(ListView::Direction::VERTICAL, 0, {});
  ListView* inner = ListView::create();
  inner->setName("inner");
  inner->setDirection(ListView::Direction::HORIZONTAL);
  inner->setContentSize(Size(100, 60));
  Widget* only = Widget::create();
  only->setContentSize(Size(30, 60));
  inner->pushBackCustomItem(only);
  outer->pushBackCustomItem(inner);
  for (int i = 0; i < 3; ++i) {
    Widget* w = Widget::create();
    w->setContentSize(Size(100, 40));
    outer->pushBackCustomItem(w);
  }
  outer->refreshLayout();
  // The inner list is made here and not by the helper, so its events would be missing from the log
  // without this.
  log_.watch(inner);
  // Right of the single item: the inner list itself takes the touch.
  const Vec2 p = inner->convertToWorldSpace(Vec2(80, 30));
  // Makes sure the touch starts on the inner list itself; had it landed on an item, the test would
  // cover the previous case again.
  ASSERT_EQ(EventDispatcher::getInstance().findTouchTarget(p), inner);
  const float outerY = outer->getInnerContainerPosition().y;
  drag(p, p + Vec2(0, 20), 4);
  EXPECT_FLOAT_EQ(outer->getInnerContainerPosition().y, outerY + 20);
  // The inner list got the touch first and gives it up like any item would, then the outer list
  // finishes it.
  EXPECT_EQ(log_.withoutMoves(), (std::vector<std::string>{"inner:BEGAN", "inner:CANCELED", "list:ENDED"}));
}

TEST_F(ListViewTest, BouncePullsPastTheEndAndSpringsBack) {
  struct Case {
    bool bounce;
    float whileHeld;  // inner y with the finger 40 past the top end
  };
  // With bounce the content follows at half the finger's distance: 40 past the end moves it 20, to
  // -120. Without bounce it stays at the end, -100.
  for (const Case c : {Case{true, -100 - 20}, Case{false, -100}}) {
    SCOPED_TRACE(c.bounce ? "bounce" : "no bounce");
    ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
    l->setBounceEnabled(c.bounce);
    l->refreshLayout();
    const Vec2 p(100, 100);
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Moved, p + Vec2(0, -40));  // pulls the top edge down
    EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, c.whileHeld);
    touch(TouchPhase::Ended, p + Vec2(0, -40));
    // Gives the spring-back time to finish; without bounce nothing has to move and the same
    // position is expected.
    advance(0.5f);
    EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -100);
    l->removeFromParent();
  }
}

TEST_F(ListViewTest, ItemsScrolledOutOfViewCannotBeTouched) {
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->refreshLayout();
  // item3 lies below the view's bottom edge (y 50) at the start.
  const Vec2 hidden = centreOf(l->getItem(3));
  ASSERT_LT(hidden.y, 50);
  // Item3's centre is 150 - 140 = 10, outside the view. The point is inside the item's own box,
  // yet clipping must hide it from the touch search.
  EXPECT_NE(EventDispatcher::getInstance().findTouchTarget(hidden), l->getItem(3));
  l->jumpToBottom();
  // Jumping to the bottom raises the content by 100, which brings the centre to 110, inside the
  // view.
  EXPECT_EQ(EventDispatcher::getInstance().findTouchTarget(centreOf(l->getItem(3))), l->getItem(3));
}

TEST_F(ListViewTest, WheelScrollStopsAtTheEnds) {
  ListView* l = list(ListView::Direction::VERTICAL, 5, {100, 40});
  l->refreshLayout();
  l->scrollBy(0, 30);
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, -70);
  l->scrollBy(0, 500);
  // -70 + 500 would overshoot by far; the list stops at its bottom end.
  EXPECT_FLOAT_EQ(l->getInnerContainerPosition().y, 0);
  ListView* h = list(ListView::Direction::HORIZONTAL, 4, {50, 50});
  h->scrollBy(0, 30);  // a vertical wheel moves a horizontal list to later items
  EXPECT_FLOAT_EQ(h->getInnerContainerPosition().x, -30);
}

TEST_F(ListViewTest, DrawsItsItemsInsideAScissorAndAScrollBarWhenOn) {
  makeTexture("row.png", 100, 40);
  ListView* l = ListView::create();
  l->setContentSize(Size(100, 100));
  scene()->addChild(l);
  for (int i = 0; i < 3; ++i) l->pushBackCustomItem(engine::ui::ImageView::create("row.png"));
  // The bar is itself a quad, so it is turned off first to count the rows alone.
  l->setScrollBarEnabled(false);
  engine::DrawList list = drawScene();
  ASSERT_NE(std::get_if<ScissorBegin>(&list.commands.front()), nullptr);
  // The scissor must come before the rows or they would spill over the view: three 40-high rows
  // need 120 units in a view of 100.
  EXPECT_EQ(std::get_if<ScissorBegin>(&list.commands.front())->rect, Rect(0, 0, 100, 100));
  EXPECT_EQ(commandsOf<engine::QuadCommand>(list).size(), 3u);
  l->setScrollBarEnabled(true);
  const auto quads = commandsOf<engine::QuadCommand>(drawScene());
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads.back().texture, nullptr);  // the bar, over the items
}

TEST_F(ListViewTest, CloneCopiesTheItemsAndTheSettings) {
  ListView* l = list(ListView::Direction::HORIZONTAL, 3, {40, 40}, 7);
  l->setBounceEnabled(true);
  l->setScrollBarEnabled(false);
  auto* copy = dynamic_cast<ListView*>(l->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getDirection(), ListView::Direction::HORIZONTAL);
  EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7);
  EXPECT_TRUE(copy->isBounceEnabled());
  EXPECT_FALSE(copy->isScrollBarEnabled());
  EXPECT_TRUE(copy->isClippingEnabled());
  ASSERT_EQ(copy->getItemCount(), 3u);
  // Names and order are copied, while the next check makes sure the copy has its own item objects
  // and does not share the original's.
  EXPECT_EQ(copy->getItem(2)->getName(), "item2");
  EXPECT_NE(copy->getItem(2), l->getItem(2));
}

}  // namespace
