/*
 * Checks what the dialogs share through their frame: how they come in and leave, the mask that
 * keeps touches from the table, and what a resize or a turn does to an open one. Dialogs are put
 * straight into the scene and time is advanced by hand, so a test can look at the first moment of
 * an animation, its middle and its end. A plain resize keeps the same dialog object, while a turn
 * replaces it, so pointers from before a turn must be looked up again. The full pages are tested
 * both through a small page that counts its layouts and through the real ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/dialogs/ExitDialog.h"
#include "game/dialogs/Setting.h"
#include "game/dialogs/StartOpitionDialog.h"
#include "game/dialogs/StatisticsDialog.h"
#include "game/dialogs/StyleDialog.h"

namespace {

using dialogtest::DialogTest;
using engine::Vec2;

// A full page on the settings page's layout, counting how often its
// contents were laid out.
class PageDialog : public DialogFrame {
 public:
  // The page is deleted by hand when init fails, because it has not yet been handed to
  // autorelease. On success the caller has to add it to the scene to keep it.
  static PageDialog* create(ScreenOrientation o) {
    auto* d = new PageDialog();
    if (!d->init(o)) {
      delete d;
      return nullptr;
    }
    d->autorelease();
    return d;
  }
  using DialogFrame::init;
  // An overload beside the frame's own init, which the using line keeps visible. The name passed
  // on to initFrame is the one the page is later found by.
  virtual bool init(ScreenOrientation o) {
    if (!initFrame("Setting", o, Style::FullPage)) return false;
    // Without its layout the page is still returned, just not opened, so the test checks the
    // layout root before using it.
    if (loadLayout("GameScene/Setting_H.csb")) open();
    return true;
  }
  engine::ui::Widget* back() const { return panel(); }
  int layouts = 0;

 protected:
  // Makes the replacement for the new orientation; the count of layouts starts again at 0 in it.
  DialogFrame* rebuild(ScreenOrientation o) override { return create(o); }
  void layoutPage() override { ++layouts; }
};

class DialogFrameTest : public DialogTest {
 protected:
  // Returned with no time advanced, so the caller sees the dialog at the start of its entrance.
  ExitDialog* openExit() {
    ExitDialog* d = ExitDialog::create(table_->screenOrientation);
    scene()->addChild(d);
    return d;
  }
  StartOpitionDialog* openOptions() {
    StartOpitionDialog* d = StartOpitionDialog::create(table_->screenOrientation, table_->operateMode);
    scene()->addChild(d);
    return d;
  }
  static float panelHeight(DialogFrame* d) {
    return engine::ui::childByName<engine::ui::Widget>(d->getLayoutRoot(), "back")->getContentSize().height;
  }
  // Same size as the window and lower left corner on the window's corner: together they mean that
  // nothing is left uncovered. The mask has to be touchable, or touches would pass through to the
  // table.
  void expectMaskCoversWindow(DialogFrame* d) {
    engine::ui::Layout* mask = d->getMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(d->getChildren().front(), mask);  // drawn below the panel
    EXPECT_EQ(mask->getContentSize(), win());
    EXPECT_EQ(mask->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
    EXPECT_TRUE(mask->isTouchEnabled());
  }
};

TEST_F(DialogFrameTest, DropInFallsFromAboveTheTopEdgeOverAFadingMask) {
  ExitDialog* d = openExit();
  engine::ui::Widget* root = d->getLayoutRoot();
  ASSERT_NE(root, nullptr);
  const float h = panelHeight(d);
  // The root is placed by its middle, so half a panel above the top edge puts the panel just out
  // of sight: in a window 720 high, a panel of 300 starts at 870 and its lower edge is at 720.
  EXPECT_EQ(root->getPosition(), Vec2(win().width / 2, win().height + h / 2));
  EXPECT_EQ(d->getMask()->getOpacity(), 0);
  expectMaskCoversWindow(d);

  // The mask has its full opacity after a tenth of a second, while the panel is still falling; it
  // arrives within 0.35 seconds in all.
  app().advance(0.1f);
  EXPECT_EQ(d->getMask()->getOpacity(), DialogFrame::DROP_IN_MASK_OPACITY);
  app().advance(0.25f);
  EXPECT_EQ(root->getPosition(), Vec2(win().width / 2, win().height / 2));
  EXPECT_EQ(d->getName(), "ExitDialog");
  EXPECT_EQ(engine::ui::seekByName<engine::ui::Text>(root, "text")->getString(), languageText(90));
}

TEST_F(DialogFrameTest, PopUpGrowsOutOfTheStartButton) {
  StartOpitionDialog* d = openOptions();
  engine::ui::Widget* root = d->getLayoutRoot();
  ASSERT_NE(root, nullptr);
  // The start position is taken from the button itself, so it holds wherever the table has put
  // that button.
  EXPECT_EQ(root->getPosition(), table_->getBtnStartPos() + Vec2(0, DialogFrame::POP_UP_RISE));
  EXPECT_FLOAT_EQ(root->getScale(), DialogFrame::POP_UP_START_SCALE);
  expectMaskCoversWindow(d);
  app().advance(0.25f);
  EXPECT_FLOAT_EQ(root->getScale(), 1.0f);
  EXPECT_EQ(d->getMask()->getOpacity(), DialogFrame::POP_UP_MASK_OPACITY);
}

TEST_F(DialogFrameTest, FullPageCoversTheWindowPinsItsHeadAndSlidesDown) {
  PageDialog* d = PageDialog::create(SCREEN_LANDSCAPE);
  scene()->addChild(d);
  engine::ui::Widget* root = d->getLayoutRoot();
  ASSERT_NE(root, nullptr);
  // A full page hides the table by itself and so has no mask.
  EXPECT_EQ(d->getMask(), nullptr);
  EXPECT_EQ(d->layouts, 1);
  auto* back = dynamic_cast<engine::ui::ImageView*>(d->back());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getTextureFile(), DialogFrame::kPageImage);
  // The page is as high as the window, so its middle starts half a window above the top edge: at
  // 1080 for a height of 720.
  EXPECT_EQ(root->getPosition(), Vec2(win().width / 2, win().height * 1.5f));
  app().advance(0.35f);
  EXPECT_EQ(root->getPosition(), Vec2(win().width / 2, win().height / 2));

  // The page follows a plain resize: it still covers the window, its head
  // still sits on the top edge.
  app().resize(1500, 1000);
  ASSERT_EQ(dialog("Setting"), d);
  // One layout on opening and one for the resize; a rebuilt page would have started its count
  // again.
  EXPECT_EQ(d->layouts, 2);
  EXPECT_EQ(back->getContentSize(), win());
  EXPECT_EQ(back->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
  engine::Node* head = back->getChildByName("head");
  ASSERT_NE(head, nullptr);
  const engine::Rect top = head->getBoundingBox();
  // The head's upper right corner lies half its width right of the window's middle and on the top
  // edge, which fixes both its centring and its height.
  EXPECT_EQ(back->convertToWorldSpace(Vec2(top.getMaxX(), top.getMaxY())),
            Vec2(win().width / 2 + top.size.width / 2, win().height));
}

// A landscape window so wide that the design width grows: the full pages
// widen with it, and what they leave at its laid-out place must still stand
// around the window's centre, not at the design width's; the head bar
// spans the window.
TEST_F(DialogFrameTest, FullPagesStayCentredInAWindowWiderThanTheDesign) {
  // The create functions take no arguments, so that the loop below can make each page afresh once
  // the window is already wide.
  struct Page {
    const char* name;
    DialogFrame* (*create)();
    std::vector<const char*> centred;  // nodes whose joint middle is the window's
  } pages[] = {
      {"Setting", [] { return static_cast<DialogFrame*>(Setting::create(SCREEN_LANDSCAPE)); }, {"btn_count"}},
      {"StatisticsDialog",
       [] { return static_cast<DialogFrame*>(StatisticsDialog::create(SCREEN_LANDSCAPE)); },
       {"btn_reset", "btn_ok"}},
      {"StyleDialog", [] { return static_cast<DialogFrame*>(StyleDialog::create(SCREEN_LANDSCAPE)); }, {"list"}},
  };
  // Where the layouts put the close button: 50 units in from the right.
  constexpr float kCloseMargin = 50.0f;
  // Measured in world space, since the nodes sit at different depths and their own positions
  // cannot be compared.
  auto middle = [](engine::Node* node) {
    const engine::Size s = node->getContentSize();
    return node->convertToWorldSpace(Vec2(s.width / 2, s.height / 2)).x;
  };
  auto expectCentred = [&](const Page& page, const char* when) {
    float sum = 0;
    for (const char* name : page.centred) {
      engine::Node* node = under(page.name, name);
      ASSERT_NE(node, nullptr) << page.name << "/" << name;
      sum += middle(node);
    }
    // Two buttons side by side are centred as a pair: their middles, say 500 and 780, average to
    // 640 in a window 1280 wide. Half a unit is allowed for rounding.
    EXPECT_NEAR(sum / static_cast<float>(page.centred.size()), win().width / 2, 0.5f) << page.name << " " << when;
    // The head bar spans the window, its title in the middle, its close
    // button at the margin it has at the design width.
    engine::Node* head = under(page.name, "head");
    ASSERT_NE(head, nullptr);
    const engine::Size hs = head->getContentSize();
    EXPECT_NEAR(head->convertToWorldSpace(Vec2(0, 0)).x, 0.0f, 0.5f) << page.name << " " << when;
    EXPECT_NEAR(head->convertToWorldSpace(Vec2(hs.width, 0)).x, win().width, 0.5f) << page.name << " " << when;
    EXPECT_NEAR(middle(under(page.name, "title")), win().width / 2, 0.5f) << page.name << " " << when;
    EXPECT_NEAR(win().width - middle(under(page.name, "btn_close")), kCloseMargin, 0.5f) << page.name << " " << when;
  };
  for (const Page& page : pages) {
    // The page before left the window at 1600 by 600, so each one starts again from the design
    // width.
    app().resize(1280, 720);
    scene()->addChild(page.create());
    app().advance(0.5f);
    expectCentred(page, "at the design width");
    app().resize(2000, 600);
    // Without a window that really became wider, the checks below would prove nothing.
    ASSERT_GT(win().width, 1280.0f);
    expectCentred(page, "widened while open");
    app().resize(1600, 600);
    expectCentred(page, "narrowed while open");
    scene()->removeChildByName(page.name);
    // A page opened in a wide window takes another path than one widened while open, so both are
    // checked.
    scene()->addChild(page.create());
    app().advance(0.5f);
    expectCentred(page, "opened wide");
    scene()->removeChildByName(page.name);
  }
}

TEST_F(DialogFrameTest, LayoutFollowsOrientationAndHand) {
  struct Case {
    ScreenOrientation o;
    Operate_Mode m;
    const char* file;
  } cases[] = {
      {SCREEN_LANDSCAPE, OPERATE_RIGHT, "GameScene/StartOpition_H_R.csb"},
      {SCREEN_LANDSCAPE, OPERATE_LEFT, "GameScene/StartOpition_H.csb"},
      {SCREEN_PORTRAIT, OPERATE_RIGHT, "GameScene/StartOpition_V_R.csb"},
      {SCREEN_PORTRAIT, OPERATE_LEFT, "GameScene/StartOpition_V.csb"},
  };
  // The right hand adds "_R" to the file's name; the left hand uses the plain one.
  for (const Case& c : cases) EXPECT_EQ(StartOpitionDialog::layoutFile(c.o, c.m), c.file);
}

TEST_F(DialogFrameTest, MaskSwallowsEveryTouchSoNoCardMovesBelow) {
  // The board and both points are taken before the dialog opens, while the table is still
  // uncovered.
  const std::string before = board();
  Poker* top = table_->getFrountPoke(1);
  ASSERT_NE(top, nullptr);
  const Vec2 onCard = harness::TestApp::centreOf(top->cardImage);
  const Vec2 onBack = backgroundPoint();
  ExitDialog* d = openExit();
  app().advance(0.4f);
  // Drops the sounds made so far, so that the empty record below speaks for the taps and the drag
  // alone.
  app().sounds().clearRecord();

  // Corners, the card and the bare table all land on the dialog.
  auto& dispatcher = engine::EventDispatcher::getInstance();
  for (Vec2 p : {onCard, onBack, Vec2(1, 1), Vec2(win().width - 1, win().height - 1)}) {
    engine::Node* hit = dispatcher.findTouchTarget(p);
    bool inDialog = false;
    // The node hit may lie deep inside the dialog, so its parents are followed up to the root.
    // Hitting nothing leaves the flag false and fails as well.
    for (engine::Node* n = hit; n != nullptr; n = n->getParent()) inDialog |= n == d;
    EXPECT_TRUE(inDialog) << p.x << "," << p.y;
  }
  app().tap(onCard);
  // A drag onto a pile is tried too, since a tap that does nothing would not show that cards
  // cannot be moved.
  app().drag(onCard, harness::TestApp::centreOf(engine::ui::seekNodeByName(table_->helpNode, "1")));
  app().tap(onBack);
  app().advance(0.5f);
  EXPECT_EQ(board(), before);
  EXPECT_TRUE(table_->menuShown);
  EXPECT_TRUE(app().sounds().effects().empty());
  EXPECT_EQ(dialog("ExitDialog"), d);  // a tap outside its panel does nothing
}

TEST_F(DialogFrameTest, TapOutsideTheOptionsPanelClosesItAtOnceAndOnItKeepsIt) {
  StartOpitionDialog* d = openOptions();
  app().advance(0.3f);
  // A tap on the panel itself must not count as one outside it, and it makes no click.
  ASSERT_TRUE(tapIn("StartOpitionDialog", "back"));
  EXPECT_EQ(dialog("StartOpitionDialog"), d);
  EXPECT_EQ(clicks(), 0u);
  // Five units from the window's upper left corner, clear of the panel. No time is advanced before
  // the next check, so the dialog has to be gone at once.
  app().tap(Vec2(5, win().height - 5));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(clicks(), 1u);
}

TEST_F(DialogFrameTest, NoClickIsHeardWithTheMusicSwitchOff) {
  // The switch silences the click but must not stop the tap from closing the dialog.
  UserData::getInstance()->setMusicSwitch(false);
  openOptions();
  app().advance(0.3f);
  app().tap(Vec2(5, win().height - 5));
  EXPECT_EQ(dialog("StartOpitionDialog"), nullptr);
  EXPECT_EQ(clicks(), 0u);
}

TEST_F(DialogFrameTest, AnimatedCloseDropsOutThroughTheBottomWithButtonsLive) {
  ExitDialog* d = openExit();
  app().advance(0.4f);
  ASSERT_TRUE(tapIn("ExitDialog", "btn_use"));
  EXPECT_TRUE(d->isClosing());
  EXPECT_EQ(clicks(), 0u);  // keeping on is silent
  // Still in the scene after 0.2 seconds because it is falling, and gone by 0.55. Code that reacts
  // to the closing cannot take the dialog for gone as soon as isClosing() is true.
  app().advance(0.2f);
  EXPECT_EQ(dialog("ExitDialog"), d);
  app().advance(0.35f);
  EXPECT_EQ(dialog("ExitDialog"), nullptr);
}

TEST_F(DialogFrameTest, TurningRebuildsTheDialogForTheNewOrientationWithItsArguments) {
  openExit();
  openOptions();
  app().advance(0.5f);
  // Cleared after both have opened, so that the one click counted below comes from the turn.
  app().sounds().clearRecord();
  app().resize(720, 1280);

  // The turn has replaced both dialogs, so they are fetched by name.
  auto* exit = dialog<ExitDialog>("ExitDialog");
  auto* options = dialog<StartOpitionDialog>("StartOpitionDialog");
  ASSERT_NE(exit, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(exit->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_EQ(options->getOrientation(), SCREEN_PORTRAIT);
  EXPECT_EQ(options->getOperateMode(), table_->operateMode);
  EXPECT_EQ(clicks(), 1u);  // the exit dialog's rebuild only
  // One copy each, dropping in again, the pop-up at the button's new place.
  size_t copies = 0;
  // isDialogName adds 1 for each dialog in the scene. A total above 2 would mean that an old copy
  // was left beside its replacement.
  for (engine::Node* child : scene()->getChildren()) copies += DialogFrame::isDialogName(child->getName());
  EXPECT_EQ(copies, 2u);
  expectMaskCoversWindow(exit);
  expectMaskCoversWindow(options);
  // More than half a panel above its resting place, so the new dialog has started its entrance
  // again.
  EXPECT_GT(exit->getLayoutRoot()->getPosition().y, win().height / 2 + panelHeight(exit) / 2);
  EXPECT_EQ(options->getLayoutRoot()->getPosition(), table_->getBtnStartPos() + Vec2(0, DialogFrame::POP_UP_RISE));
  app().advance(0.4f);
  EXPECT_EQ(exit->getLayoutRoot()->getPosition(), Vec2(win().width / 2, win().height / 2));
}

TEST_F(DialogFrameTest, PlainResizeRefitsTheOpenDialogInPlace) {
  ExitDialog* d = openExit();
  app().advance(0.1f);  // still dropping in
  app().sounds().clearRecord();
  app().resize(1600, 1000);
  ASSERT_EQ(dialog("ExitDialog"), d);
  EXPECT_EQ(clicks(), 0u);
  expectMaskCoversWindow(d);
  // The resize ends the entrance: the panel stands in the middle at once, with no time advanced.
  EXPECT_EQ(d->getLayoutRoot()->getPosition(), Vec2(win().width / 2, win().height / 2));

  // A closing panel keeps falling; its mask still covers the new window.
  d->animationClose();
  app().advance(0.35f);
  // Falling for 0.35 seconds, the panel must not be put back in the middle as an opening one is;
  // it is gone 0.2 seconds later.
  app().resize(1400, 900);
  expectMaskCoversWindow(d);
  EXPECT_LT(d->getLayoutRoot()->getPosition().y, win().height / 2);
  app().advance(0.2f);
  EXPECT_EQ(dialog("ExitDialog"), nullptr);
}

TEST_F(DialogFrameTest, WithoutTheTableTheOptionButtonsOnlyClick) {
  StartOpitionDialog* d = openOptions();
  app().advance(0.3f);
  table_->removeFromParent();
  // The table has left the scene, so the fixture's pointer to it is cleared too.
  table_ = nullptr;
  app().sounds().clearRecord();
  // Both buttons act on the table. With none there they must do nothing beyond one click each, and
  // the dialog stays open.
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_start"));
  ASSERT_TRUE(tapIn("StartOpitionDialog", "btn_replay"));
  EXPECT_EQ(dialog("StartOpitionDialog"), d);
  EXPECT_EQ(clicks(), 2u);
}

}  // namespace
