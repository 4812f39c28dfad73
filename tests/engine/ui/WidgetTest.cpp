/*
 * Checks what widgets promise the rest of the interface: hit testing, cloning, the layout pass,
 * lookup by name, opacity cascading and touch highlight. Each test builds a small tree by hand.
 * Those that need world positions, touches or a layout pass attach it to the scene of the shared
 * stage fixture, and the others look at the detached tree directly.
 */
#include "engine/ui/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestStage.h"

namespace {

using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Size;
using engine::TouchPhase;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::ImageView;
using engine::ui::Text;
using engine::ui::Widget;

class WidgetTest : public uitest::Stage {};

TEST_F(WidgetTest, AnchorsAtItsCentreAndHitTestsItsContentRectangle) {
  // The plain rectangle reaches 50 across and 20 up from its centre, so x runs from 150 to 250 and
  // y from 180 to 220. At 2x the reach is 100 and 40, and (290, 235) is 90 and 35 away, a hit. At
  // 0.5 the reach across is 25, so 30 misses. Turned by 90 degrees the reaches swap: 45 up is
  // within 50, 40 across is beyond 20.
  struct Case {
    const char* what;
    Vec2 scale;
    float rotation;
    Vec2 point;  // world
    bool hit;
  };
  // A 100×40 widget centred on (200, 200).
  const Case cases[] = {
      {"centre", {1, 1}, 0, {200, 200}, true},
      {"on the left edge", {1, 1}, 0, {150, 200}, true},
      {"just outside the right edge", {1, 1}, 0, {250.5f, 200}, false},
      {"above", {1, 1}, 0, {200, 221}, false},
      {"scaled 2x reaches further", {2, 2}, 0, {290, 235}, true},
      {"scaled 0.5 shrinks", {0.5f, 0.5f}, 0, {230, 200}, false},
      {"rotated 90 degrees stands upright", {1, 1}, 90, {200, 245}, true},
      {"rotated 90 degrees is narrow", {1, 1}, 90, {240, 200}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Widget* w = Widget::create();
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
    w->setContentSize(Size(100, 40));
    w->setPosition(Vec2(200, 200));
    w->setScaleX(c.scale.x);
    w->setScaleY(c.scale.y);
    w->setRotation(c.rotation);
    scene()->addChild(w);
    EXPECT_EQ(w->hitTest(c.point), c.hit);
    w->removeFromParent();
  }
}

TEST_F(WidgetTest, CloneCopiesLooksNamesTagsAndChildrenButNotHandlers) {
  // The frame has to be in the cache before an ImageView looks it up by name. Its 60 by 80 size is
  // what the copy's content size is compared with below.
  makeFrame("card.png", Rect(0, 0, 60, 80));
  ImageView* model = ImageView::create("card.png", Widget::TextureResType::PLIST);
  model->setName("back");
  model->setTag(7);
  model->setPosition(Vec2(10, 20));
  model->setScale(0.88f);
  model->setRotation(15);
  model->setOpacity(128);
  model->setColor(engine::Color3B{200, 100, 50});
  model->setCascadeOpacityEnabled(true);
  model->setFlippedX(true);
  model->setTouchEnabled(true);
  // Both kinds of listener add to this one counter, so a single zero at the end covers them both.
  int handlerCalls = 0;
  model->addTouchEventListener([&](engine::Ref*, engine::ui::TouchEventType) { ++handlerCalls; });
  model->addClickEventListener([&](engine::Ref*) { ++handlerCalls; });
  ImageView* num = ImageView::create("card.png", Widget::TextureResType::PLIST);
  num->setName("num");
  num->setTag(3);
  num->setVisible(false);
  model->addChild(num, 2);
  Text* label = Text::create("A", "", 18);
  label->setName("label");
  num->addChild(label);
  // A plain node is not a widget and is not copied.
  model->addChild(engine::Node::create());

  Widget* copy = model->clone();
  ASSERT_NE(copy, nullptr);
  auto* image = dynamic_cast<ImageView*>(copy);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getName(), "back");
  EXPECT_EQ(image->getTag(), 7);
  EXPECT_EQ(image->getPosition(), Vec2(10, 20));
  EXPECT_FLOAT_EQ(image->getScaleX(), 0.88f);
  EXPECT_FLOAT_EQ(image->getRotation(), 15);
  EXPECT_EQ(image->getOpacity(), 128);
  EXPECT_EQ(image->getColor(), (engine::Color3B{200, 100, 50}));
  EXPECT_TRUE(image->isCascadeOpacityEnabled());
  EXPECT_TRUE(image->isFlippedX());
  EXPECT_TRUE(image->isTouchEnabled());
  EXPECT_EQ(image->getTextureFile(), "card.png");
  EXPECT_EQ(image->getContentSize(), Size(60, 80));
  // The model has two children, num and the plain node, so a count of one shows that the plain
  // node stayed behind.
  EXPECT_EQ(image->getChildrenCount(), 1u);

  auto* numCopy = engine::ui::childByName<ImageView>(image, "num");
  ASSERT_NE(numCopy, nullptr);
  EXPECT_NE(numCopy, num);
  EXPECT_EQ(numCopy->getTag(), 3);
  EXPECT_EQ(numCopy->getLocalZOrder(), 2);
  EXPECT_FALSE(numCopy->isVisible());
  auto* labelCopy = engine::ui::childByName<Text>(numCopy, "label");
  ASSERT_NE(labelCopy, nullptr);
  EXPECT_EQ(labelCopy->getString(), "A");
  EXPECT_FLOAT_EQ(labelCopy->getFontSize(), 18);

  // The copy takes touches (touch-enabled is a property) but calls nobody.
  image->setPosition(Vec2(400, 300));
  image->setRotation(0);
  scene()->addChild(image);
  // The model itself was never added to the scene, so a handler call here could come from the copy
  // alone.
  tap(Vec2(400, 300));
  EXPECT_EQ(handlerCalls, 0);
}

TEST_F(WidgetTest, CloneOfAnUnknownSubclassIsAPlainWidgetWithTheChildren) {
  // Cards are widgets of their own class; their copies are plain widgets.
  struct Card : Widget {
    static Card* make() {
      auto* c = new Card();
      c->init();
      c->autorelease();
      return c;
    }
  };
  Card* card = Card::make();
  card->setName("card");
  Widget* picture = Widget::create();
  picture->setName("picture");
  card->addChild(picture);
  Widget* copy = card->clone();
  // The cast must fail: clone makes the base type for a class it does not know, while the name and
  // the children still carry over.
  EXPECT_EQ(dynamic_cast<Card*>(copy), nullptr);
  EXPECT_EQ(copy->getName(), "card");
  EXPECT_NE(copy->getChildByName("picture"), nullptr);
}

TEST_F(WidgetTest, LayoutPassArrangesParentsBeforeChildrenAndWaitsForHiddenOnes) {
  std::vector<std::string> laidOut;
  struct Arranger : Widget {
    // Done in the constructor, so an Arranger is signed up for the pass before it has a name or a
    // parent.
    Arranger() { takeLayoutPass(); }
    // The journal pointer is set before addChild, because refreshLayout writes through it without
    // a null check and a layout pass can reach the widget once it has a parent.
    static Arranger* make(const std::string& name, std::vector<std::string>* journal, Node* parent) {
      auto* a = new Arranger();
      a->init();
      a->autorelease();
      a->setName(name);
      a->journal_ = journal;
      parent->addChild(a);
      return a;
    }
    void refreshLayout() override { journal_->push_back(getName()); }
    std::vector<std::string>* journal_ = nullptr;
  };
  Arranger* outer = Arranger::make("outer", &laidOut, scene());
  Node* plain = Node::create();  // not a widget: passed through
  outer->addChild(plain);
  Arranger::make("inner", &laidOut, plain);
  Arranger* hidden = Arranger::make("hidden", &laidOut, outer);
  // This one is visible itself; it is left out of the first pass because its parent is hidden.
  Arranger::make("underHidden", &laidOut, hidden);
  hidden->setVisible(false);

  Widget::layoutTree(scene());
  EXPECT_EQ(laidOut, (std::vector<std::string>{"outer", "inner"}));
  laidOut.clear();
  hidden->setVisible(true);
  Widget::layoutTree(scene());
  // The order is depth first: the branch through the plain node is finished before its later
  // sibling "hidden" is visited. The second pass also arranges outer and inner again.
  EXPECT_EQ(laidOut, (std::vector<std::string>{"outer", "inner", "hidden", "underHidden"}));
}

TEST_F(WidgetTest, SeekByNameSearchesTheWholeSubtree) {
  Widget* root = Widget::create();
  Widget* a = Widget::create();
  a->setName("a");
  Button* deep = Button::create();
  deep->setName("deep");
  root->addChild(a);
  a->addChild(deep);
  EXPECT_EQ(engine::ui::seekByName<Button>(root, "deep"), deep);
  // The name matches but the type does not, so the typed search gives null rather than a wrongly
  // cast pointer.
  EXPECT_EQ(engine::ui::seekByName<ImageView>(root, "deep"), nullptr);
  EXPECT_EQ(engine::ui::seekNodeByName(root, "missing"), nullptr);
  EXPECT_EQ(root->getChildByName("deep"), nullptr);  // direct children only
}

TEST_F(WidgetTest, CascadeOpacityLetsAFadeOfTheRootReachEveryDescendant) {
  Widget* root = Widget::create();
  Widget* a = Widget::create();
  Widget* deep = Widget::create();
  root->addChild(a);
  a->addChild(deep);
  root->setOpacity(0);
  EXPECT_EQ(deep->getDisplayedOpacity(), 255) << "cascading is off by default";
  // Called once the tree is complete. The widget "deep" sits two levels down, so the root's value
  // reaches it through "a", which has to cascade as well.
  engine::ui::cascadeOpacity(root);
  root->setOpacity(100);
  EXPECT_EQ(a->getDisplayedOpacity(), 100);
  EXPECT_EQ(deep->getDisplayedOpacity(), 100);
}

TEST_F(WidgetTest, CentreOfIsTheMiddleOfTheContentBoxInTheNodesOwnSpace) {
  Widget* w = Widget::create();
  w->setContentSize(Size(100, 40));
  w->setPosition(300, 200);
  w->setScale(2.0f);
  // Half of 100 by 40. Neither the position (300, 200) nor the 2x scale enters, since both belong
  // to the parent's space. A null node gives a default vector.
  EXPECT_EQ(engine::ui::centreOf(w), Vec2(50, 20));
  EXPECT_EQ(engine::ui::centreOf(nullptr), Vec2());
}

TEST_F(WidgetTest, HighlightFollowsTheFingerAndClearsWhenTheWidgetLeavesTheStage) {
  Widget* w = Widget::create();
  w->setTouchEnabled(true);
  w->setContentSize(Size(100, 100));
  w->setPosition(Vec2(50, 50));
  scene()->addChild(w);
  touch(TouchPhase::Began, Vec2(50, 50));
  EXPECT_TRUE(w->isHighlighted());
  // Holds a reference across removeFromParent, so that the widget is still alive when its
  // highlight is read afterwards.
  RefPtr<Widget> keep(w);
  w->removeFromParent();
  EXPECT_FALSE(w->isHighlighted());
  // Ends the touch that began on the widget, now that the widget is off the stage.
  touch(TouchPhase::Ended, Vec2(50, 50));
}

}  // namespace
