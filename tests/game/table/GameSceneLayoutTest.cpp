/*
 * Checks where the card table puts its cell rows, bars, background and cards for a given window
 * shape and playing hand, and what survives when the window turns, is resized or changes hand. One
 * parameterised suite builds a fresh table per window and compares it with coordinates worked by
 * hand; the other fixtures start from a landscape table and change it in play. Time moves through
 * app().advance, so a deal, a flip or a spacing move has to be run past before its end position is
 * read. Positions are design units in the space of a node's parent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

// Expected values are rounded, such as 1422.222 for 800 * 16 / 9, and scaled floats drift a
// little, so positions are compared within a hundredth of a unit.
constexpr float kTol = 1e-2f;

// The fatal assertion returns from this helper alone and the calling test carries on, so a test
// that must stop on a null node needs its own assertion.
void expectAt(const engine::Node* node, float x, float y, const char* what) {
  ASSERT_NE(node, nullptr) << what;
  EXPECT_NEAR(node->getPositionX(), x, kTol) << what;
  EXPECT_NEAR(node->getPositionY(), y, kTol) << what;
}

// A position is relative to the parent, so the parent converts it, and the node must hang on
// something. For stacked cards the offsets and scales of the whole chain add up.
engine::Vec2 worldOf(const engine::Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

// The lookups are static, so no window or table is built. The hand changes the table and menu
// files, while the head file depends on the orientation alone.
TEST(GameSceneLayoutFiles, OrientationAndHandChooseTheLayouts) {
  struct FileCase {
    ScreenOrientation o;
    Operate_Mode m;
    const char* table;
    const char* menu;
    const char* head;
  };
  const FileCase cases[] = {
      {SCREEN_LANDSCAPE, OPERATE_LEFT, "GameScene/GameScene_H.csb", "GameScene/Menu_H.csb", "GameScene/Head_H.csb"},
      {SCREEN_LANDSCAPE, OPERATE_RIGHT, "GameScene/GameScene_H_R.csb", "GameScene/Menu_H_R.csb",
       "GameScene/Head_H.csb"},
      {SCREEN_PORTRAIT, OPERATE_LEFT, "GameScene/GameScene_V.csb", "GameScene/Menu_V.csb", "GameScene/Head_V.csb"},
      {SCREEN_PORTRAIT, OPERATE_RIGHT, "GameScene/GameScene_V_R.csb", "GameScene/Menu_V_R.csb", "GameScene/Head_V.csb"},
      // Only 1 is landscape and only 2 is left-handed.
      {SCREEN_AUTO, static_cast<Operate_Mode>(1), "GameScene/GameScene_V_R.csb", "GameScene/Menu_V_R.csb",
       "GameScene/Head_V.csb"},
  };
  for (const FileCase& c : cases) {
    EXPECT_EQ(GameScene::tableLayoutFile(c.o, c.m), c.table);
    EXPECT_EQ(GameScene::menuLayoutFile(c.o, c.m), c.menu);
    EXPECT_EQ(GameScene::headLayoutFile(c.o), c.head);
  }
}

struct LayoutCase {
  const char* name;
  int frameW, frameH;  // window pixels
  // The orientation passed at creation; it differs from the resolved one just for SCREEN_AUTO,
  // where 1000 x 1000 settles on portrait and 1920 x 1080 on landscape.
  ScreenOrientation asked;
  Operate_Mode mode;
  ScreenOrientation resolved;
  // The width is fixed at 1280 in landscape and 720 in portrait, and the height follows the
  // window's shape: 1600 x 1000 pixels give 1280 * 1000 / 1600 = 800.
  float winW, winH;  // design units
  // In landscape the upper rows sit at winH - 46 - 140, so 534 for 720, and the move row 148 lower
  // at 386. In portrait a cell is 140 * 0.88 = 123.2 high, which gives 1280 - 46 - 123.2 - 5 =
  // 1105.8 and, 138.2 lower, 967.6.
  float helpX, helpY, downX, downY, moveX, moveY;
  // The gap is in the row's own unscaled units: in portrait, neighbouring cells are (8 + 100) *
  // 0.88 = 95.04 design units apart.
  float scale, cellGap;
  // The picture is as high as the window and keeps its 16:9 shape, so 1280 units of height need
  // 1280 * 16 / 9 = 2275.556 of width.
  float backW, backH;
};

// Worked by hand from the cell height 140 and the head height 46.
const LayoutCase kLayouts[] = {
    {"landscapeRight", 1280, 720, SCREEN_LANDSCAPE, OPERATE_RIGHT, SCREEN_LANDSCAPE, 1280, 720,  //
     679, 534, 71, 534, 71, 386, 1.0f, 60, 1280, 720},
    // The picture fitted to the width would leave the top of the window bare,
    // so it is fitted to the height.
    {"landscapeLeftTall", 1600, 1000, SCREEN_LANDSCAPE, OPERATE_LEFT, SCREEN_LANDSCAPE, 1280, 800,  //
     71, 614, 679, 614, 71, 466, 1.0f, 60, 1422.222f, 800},
    {"portraitRight", 720, 1280, SCREEN_PORTRAIT, OPERATE_RIGHT, SCREEN_PORTRAIT, 720, 1280,  //
     362, 1105.8f, 10, 1105.8f, 10, 967.6f, 0.88f, 8, 2275.556f, 1280},
    {"portraitLeftTall", 800, 1600, SCREEN_PORTRAIT, OPERATE_LEFT, SCREEN_PORTRAIT, 720, 1440,  //
     10, 1265.8f, 362, 1265.8f, 10, 1127.6f, 0.88f, 8, 2560, 1440},
    {"autoOnASquareIsPortrait", 1000, 1000, SCREEN_AUTO, OPERATE_RIGHT, SCREEN_PORTRAIT, 720, 720,  //
     362, 545.8f, 10, 545.8f, 10, 407.6f, 0.88f, 8, 1280, 720},
    {"autoOnAWideWindowIsLandscape", 1920, 1080, SCREEN_AUTO, static_cast<Operate_Mode>(1), SCREEN_LANDSCAPE, 1280, 720,
     679, 534, 71, 534, 71, 386, 1.0f, 60, 1280, 720},
};

class GameSceneLayoutTest : public tabletest::TableTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // GoogleTest sets the parameter before it constructs the fixture, so the window can already get
  // the case's size here, ahead of the table that is laid out for it.
  GameSceneLayoutTest() : TableTest(GetParam().frameW, GetParam().frameH) {}

  // The scene takes the table as its child. A failed creation comes back as null, which is why the
  // tests assert on the result first.
  GameScene* makeTable() {
    GameScene* t = GameScene::create(GetParam().asked, GetParam().mode);
    if (t != nullptr) scene()->addChild(t);
    return t;
  }
};

TEST_P(GameSceneLayoutTest, RowsCellsAndBackgroundSitWhereTheOrientationAndHandPutThem) {
  const LayoutCase& c = GetParam();
  GameScene* t = makeTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GameScene::winSize(), engine::Size(c.winW, c.winH));
  EXPECT_EQ(t->screenOrientation, c.resolved);
  EXPECT_EQ(t->operateMode, c.mode);
  EXPECT_FLOAT_EQ(t->faceDownSpace, 15.0f);
  EXPECT_FLOAT_EQ(t->faceUpSpace, 40.0f);
  EXPECT_FLOAT_EQ(t->getCardScale(), c.scale);

  expectAt(t->helpNode, c.helpX, c.helpY, "help");
  expectAt(t->downNode, c.downX, c.downY, "down");
  expectAt(t->moveNode, c.moveX, c.moveY, "move");
  // The scale sits on the row container and the cells inside keep unscaled positions, so one
  // formula serves both orientations.
  for (engine::Node* container : {t->helpNode, t->downNode, t->moveNode}) {
    EXPECT_FLOAT_EQ(container->getScale(), c.scale);
    const auto& cells = container->getChildren();
    for (size_t i = 0; i < cells.size(); ++i) {
      // A cell's centre is at (50, 70) from its lower left corner. The landscape gap of 60 puts
      // the centres at x = 50, 210, 370, the portrait gap of 8 at 50, 158, 266.
      expectAt(cells[i], 50 + static_cast<float>(i) * (c.cellGap + 100), 70, container->getName().c_str());
    }
  }

  ASSERT_NE(t->backImage, nullptr);
  EXPECT_EQ(t->backTexture, "desk/desk_1.png");
  EXPECT_NEAR(t->backImage->getContentSize().width, c.backW, kTol);
  EXPECT_NEAR(t->backImage->getContentSize().height, c.backH, kTol);
  // The picture's lower left corner stays on the origin, so its centre is half its own size, not
  // half the window's. At 1600 x 1000 the spare 142.222 units run out past the right edge.
  expectAt(t->backImage, c.backW / 2, c.backH / 2, "background");

  engine::Node* head = t->headRoot->getChildByName("head");
  // The extra 1 lifts the bar one unit past the window's top edge: 720 - 23 + 1 = 698.
  expectAt(head, c.winW / 2, c.winH - tabletest::kHeadH / 2 + 1, "head");
  EXPECT_EQ(t->headRoot->getParent(), t);
  engine::Node* menu = t->menuRoot->getChildByName("menu");
  expectAt(menu, c.winW / 2, 20, "menu");
  EXPECT_EQ(t->menuRoot->getParent(), t);
}

TEST_P(GameSceneLayoutTest, DealtCardsLandOnTheirCellsAtTheTableScale) {
  const LayoutCase& c = GetParam();
  GameScene* t = makeTable();
  ASSERT_NE(t, nullptr);
  const float base = c.resolved == SCREEN_LANDSCAPE ? 270.0f : 400.0f;
  // Read before the clock moves, while the pile still holds its cards.
  EXPECT_FLOAT_EQ(t->pokerList.front()->getPositionY(), base);
  EXPECT_FLOAT_EQ(t->pokerList.front()->getPositionX(), c.winW / 2);
  EXPECT_FLOAT_EQ(t->pokerList.front()->getScale(), c.scale);
  app().advance(2.0f);
  // The columns have to be complete before their cards are measured, so an unfinished deal ends
  // the test here.
  ASSERT_EQ(t->gameState, 3);
  for (int m = 1; m <= 8; ++m) {
    const auto& column = t->moveCells[static_cast<size_t>(m - 1)];
    const engine::Vec2 cell = worldOf(GameScene::cellNode(t->moveNode, m));
    for (size_t r = 0; r < column.size(); ++r) {
      const engine::Vec2 at = worldOf(column[r]);
      EXPECT_NEAR(at.x, cell.x, kTol) << "cell " << m << " row " << r + 1;
      // Each card is a child of the one below it, so the row's scale shrinks each step: in
      // portrait the third card lies 2 * 40 * 0.88 = 70.4 units under the cell's centre.
      EXPECT_NEAR(at.y, cell.y - static_cast<float>(r) * 40 * c.scale, kTol) << "cell " << m << " row " << r + 1;
    }
  }
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, GameSceneLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& p) { return std::string(p.param.name); });

class GameSceneRelayoutTest : public tabletest::TableTest {
 protected:
  GameScene* landscapeTable(Operate_Mode mode = OPERATE_RIGHT) {
    GameScene* t = GameScene::create(SCREEN_LANDSCAPE, mode);
    if (t != nullptr) scene()->addChild(t);
    return t;
  }
};

TEST_F(GameSceneRelayoutTest, MenuGoesAboveTheBannerOnlyWhenOneIsShown) {
  store().setBoolForKey("_banner_show", true);
  GameScene* t = landscapeTable();
  expectAt(t->menuRoot->getChildByName("menu"), 640, tabletest::kMenuH / 2, "menu over the banner");
  EXPECT_TRUE(calls_.log.empty());

  store().setBoolForKey("_banner_show", false);
  // The stored setting alone moves nothing; the hand change lays the bars out again and so picks
  // it up.
  t->operateModeChanged(OPERATE_LEFT);
  expectAt(t->menuRoot->getChildByName("menu"), 640, 20, "menu without a banner");
}

TEST_F(GameSceneRelayoutTest, MenuWithoutABannerTellsTheHostLog) {
  GameScene* t = landscapeTable();
  ASSERT_NE(t, nullptr);
  // The whole log is compared, so a second call to the host would fail as well as a missing one.
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"_banner_show"}));
}

TEST_F(GameSceneRelayoutTest, BarsShowTheLanguageTexts) {
  GameScene* t = landscapeTable();
  engine::Node* menu = t->menuRoot->getChildByName("menu");
  const std::pair<const char*, const char*> captions[] = {
      {"back", "Undo"},      {"redo", "Redo"},    {"tip", "Hint"},       {"prop", "Arrange"},
      {"start", "New Game"}, {"theme", "Themes"}, {"seting", "Settings"}};
  for (const auto& [button, caption] : captions) {
    // The caption node has the same name, "Label", under each button, so the search starts at the
    // button and not at the menu.
    auto* label = engine::ui::childByName<engine::ui::Text>(menu->getChildByName(button), "Label");
    ASSERT_NE(label, nullptr) << button;
    EXPECT_EQ(label->getString(), caption);
  }
  EXPECT_EQ(t->scoreText->getString(), "Score 0");
  EXPECT_EQ(t->timeText->getString(), "Time 00:00");
  EXPECT_EQ(t->stepText->getString(), "Moves 0");
  // The prop badge shows the player's count.
  engine::Node* badge = menu->getChildByName("prop")->getChildByName("red");
  EXPECT_TRUE(badge->isVisible());
  EXPECT_EQ(engine::ui::childByName<engine::ui::Text>(badge, "num")->getString(), "5");
}

TEST_F(GameSceneRelayoutTest, TurningDuringTheDealFinishesItAtOnce) {
  GameScene* t = landscapeTable();
  app().advance(0.5f);  // some cards landed, some flying, most in the pile
  ASSERT_FALSE(t->pokerList.empty());
  // The window changes size before the table is told, because the new layout is worked out from
  // the current window.
  resizeWindow(720, 1280);
  t->screenSizeChanged(SCREEN_PORTRAIT);

  EXPECT_EQ(t->gameState, 3);
  EXPECT_TRUE(t->pokerList.empty());
  EXPECT_FALSE(t->isScheduled(GameScene::kRollInKey));
  expectAt(t->moveNode, 10, 967.6f, "move");
  // The 52 cards make four columns of seven and four of six: 28 + 24.
  const size_t expected[8] = {7, 7, 7, 7, 6, 6, 6, 6};
  for (size_t m = 0; m < 8; ++m) {
    const auto& column = t->moveCells[m];
    ASSERT_EQ(column.size(), expected[m]);
    for (size_t r = 0; r < column.size(); ++r) {
      Poker* card = column[r];
      EXPECT_TRUE(card->rollInDone);
      EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
      // In the pile a card carries the table scale itself. On a cell it inherits 0.88 from the
      // row, so a scale left on the card would apply twice.
      EXPECT_FLOAT_EQ(card->getScale(), 1.0f);
      if (r == 0) {
        EXPECT_EQ(card->getParent(), GameScene::cellNode(t->moveNode, static_cast<int>(m + 1)));
        expectAt(card, 50, 70, "bottom card");
      } else {
        EXPECT_EQ(card->getParent(), column[r - 1]);
        expectAt(card, 0, -40, "card on a card");
      }
    }
  }
  // Saves are written in the background, so they are waited for before the store is read.
  drainWrites();
  EXPECT_EQ(store().getIntegerForKey("save_game_state"), 3);
  // The "unset" default tells an empty list that was saved from a key that was never written.
  EXPECT_EQ(store().getStringForKey("card_list", "unset"), "");
  EXPECT_EQ(store().getStringForKey("save_move3"), t->moveStrList[3]);

  // The flips go on to the end, and nothing moves any more.
  app().advance(1.0f);
  for (const auto& column : t->moveCells) {
    for (Poker* card : column) {
      EXPECT_TRUE(card->customTouchEnabled);
      EXPECT_FALSE(card->flipping);
    }
  }
  // Six full rows use 48 cards, so cards 49 to 52 form the seventh row of columns 1 to 4 and the
  // last one lies in column 4.
  expectAt(t->moveCells[3][6], 0, -40, "last card dealt");
}

TEST_F(GameSceneRelayoutTest, SameOrientationKeepsTheLayoutsAndPlacesThemForTheWindow) {
  GameScene* t = landscapeTable();
  app().advance(2.0f);
  store().setBoolForKey("_banner_show", true);
  t->menuShown = false;
  engine::ui::Widget* menu = t->menuRoot;
  const engine::Vec2 help = t->helpNode->getPosition();
  t->screenSizeChanged(SCREEN_LANDSCAPE);
  // The default is true, so this passes just when false was really stored.
  EXPECT_FALSE(store().getBoolForKey("_banner_show", true));
  EXPECT_TRUE(t->menuShown);
  // The same pointer shows that the layout was kept and not loaded again.
  EXPECT_EQ(t->menuRoot, menu);
  EXPECT_EQ(t->helpNode->getPosition(), help);

  // A desktop window resized without turning: the same layouts, moved for
  // the new window; a hidden bar comes back where a shown one rests.
  menu->getChildByName("menu")->setPositionY(-200);
  resizeWindow(1600, 1000);
  t->screenSizeChanged(SCREEN_LANDSCAPE);
  EXPECT_EQ(t->menuRoot, menu);
  expectAt(t->helpNode, 679, 614, "help");
  expectAt(t->menuRoot->getChildByName("menu"), 640, 20, "menu");
  expectAt(t->headRoot->getChildByName("head"), 640, 800 - tabletest::kHeadH / 2 + 1, "head");
}

TEST_F(GameSceneRelayoutTest, TurningRefillsTheStatusBarFromTheCounters) {
  GameScene* t = landscapeTable();
  app().advance(2.0f);
  // The counters are set without touching the labels, so the new texts can come from nowhere but
  // the refill.
  t->gameScore = 25;
  t->gameSteps = 3;
  t->gameTime = 75;
  engine::ui::Widget* oldHead = t->headRoot;
  resizeWindow(720, 1280);
  t->screenSizeChanged(SCREEN_PORTRAIT);
  EXPECT_NE(t->headRoot, oldHead);
  EXPECT_EQ(t->headRoot->getParent(), t);
  EXPECT_EQ(t->scoreText->getString(), "Score 25");
  EXPECT_EQ(t->stepText->getString(), "Moves 3");
  EXPECT_EQ(t->timeText->getString(), "Time 01:15");
  expectAt(t->headRoot->getChildByName("head"), 360, 1280 - 23 + 1, "head");
  expectAt(t->menuRoot->getChildByName("menu"), 360, 20, "menu");
  EXPECT_NEAR(t->backImage->getContentSize().height, 1280, kTol);
  // Only one set of bars hangs on the table.
  size_t bars = 0;
  // Each comparison counts as 0 or 1, so a bar left over from the old orientation would raise the
  // sum above 2.
  for (engine::Node* child : t->getChildren()) bars += child->getName() == "menuRoot" || child->getName() == "headRoot";
  EXPECT_EQ(bars, 2u);
}

TEST_F(GameSceneRelayoutTest, HandChangeMovesTheRowsAndKeepsTheBackground) {
  GameScene* t = landscapeTable(OPERATE_RIGHT);
  app().advance(2.0f);
  t->gameScore = 40;
  const engine::Size back = t->backImage->getContentSize();
  t->menuShown = false;
  t->operateModeChanged(OPERATE_LEFT);
  EXPECT_TRUE(t->menuShown);
  EXPECT_EQ(t->operateMode, OPERATE_LEFT);
  expectAt(t->helpNode, 71, 534, "help");
  expectAt(t->downNode, 679, 534, "down");
  EXPECT_EQ(t->scoreText->getString(), "Score 40");
  // The background depends on the window and not on the hand, so its size must stay as it was.
  EXPECT_EQ(t->backImage->getContentSize(), back);

  engine::ui::Widget* menu = t->menuRoot;
  // Asking for the hand already in use leaves the loaded menu alone.
  t->operateModeChanged(OPERATE_LEFT);
  EXPECT_EQ(t->menuRoot, menu);
}

TEST_F(GameSceneRelayoutTest, ButtonPositionsAreInWorldSpace) {
  GameScene* t = landscapeTable();
  // "menu" is 1280 wide, anchored at its bottom centre at (640, 20); the
  // buttons sit at x = 100, 200, ... inside it, y = 42.
  EXPECT_NEAR(t->getBtnStartPos().x, 400, kTol);
  EXPECT_NEAR(t->getBtnStartPos().y, 62, kTol);
  EXPECT_NEAR(t->getBtnPropPos().x, 300, kTol);
  t->menuRoot->removeFromParent();
  // With the pointer cleared, both getters must fall back to the zero vector.
  t->menuRoot = nullptr;
  EXPECT_EQ(t->getBtnStartPos(), engine::Vec2());
  EXPECT_EQ(t->getBtnPropPos(), engine::Vec2());
}

struct SpacingCase {
  const char* name;
  int faceDown;   // face-down cards at the bottom
  int faceUp;     // face-up cards on them
  float bottomY;  // world y of the bottom card
  float gap;      // spacing of the face-up cards afterwards
  // Without the bar the margin at the bottom is 80 instead of 104, so a column at 350 has 350 - 70
  // - 80 = 200 units to share instead of 176.
  bool menuBar = true;
};

class GameSceneSpacingTest : public GameSceneRelayoutTest, public ::testing::WithParamInterface<SpacingCase> {};

// Builds one column by hand, asks for its spacing and compares both the stored gap and the cards'
// resting places.
TEST_P(GameSceneSpacingTest, LongColumnsSqueezeAboveTheBottomMargin) {
  const SpacingCase& c = GetParam();
  GameScene* t = landscapeTable();
  app().advance(2.0f);
  if (!c.menuBar) {
    t->menuRoot->removeFromParent();
    t->menuRoot = nullptr;
  }
  // The deal is over by now, so nothing refills the columns. The lists are set up again after
  // clearing because the code below indexes moveCells[0] and relies on default spacing.
  t->clear();
  t->initnlist();
  t->initspacelist();
  // Cell 1's centre is 70 above the container's origin, at scale 1.
  t->moveNode->setPositionY(c.bottomY - 70);

  std::vector<Poker*>& column = t->moveCells[0];
  engine::Node* parent = GameScene::cellNode(t->moveNode, 1);
  for (int i = 0; i < c.faceDown + c.faceUp; ++i) {
    const bool down = i < c.faceDown;
    Poker* card = Poker::create(1 + i % 13, 1, down ? Poker::FACE_DOWN : Poker::IN_MOVE_CELL, 1, 1, t);
    card->row = static_cast<uint64_t>(i + 1);
    card->moveCell = 1;
    parent->addChild(card);
    if (i == 0) {
      card->setPosition(50, 70);
    } else {
      // The offset depends on the card underneath: 15 on a face-down card, 40 on a face-up one.
      card->setPosition(0, column.back()->cardType == Poker::FACE_DOWN ? -15.0f : -40.0f);
    }
    column.push_back(card);
    parent = card;
  }

  t->updataCellSpace(1);
  EXPECT_NEAR(t->getCellSpace(1), c.gap, 1e-3);
  // The cards slide to the new spacing in 0.2 s, so positions are read after that.
  app().advance(0.25f);
  // The first face-up card is skipped because its place depends on the card or cell under it, not
  // on the new gap.
  for (int i = c.faceDown + 1; i < c.faceDown + c.faceUp; ++i) {
    expectAt(column[static_cast<size_t>(i)], 0, -c.gap, "face-up card");
  }
  for (int i = 1; i <= c.faceDown; ++i) expectAt(column[static_cast<size_t>(i)], 0, -15, "card on a face-down card");
  // A single face-up card has no gap to change, so nothing may be moving.
  if (c.faceUp == 1) {
    for (Poker* card : column) EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, GameSceneSpacingTest,
    ::testing::Values(SpacingCase{"oneFaceUpCardKeepsTheDefault", 0, 1, 350, 40},
                      SpacingCase{"nineOnTheFirstFaceUpCardShareTwoHundred", 0, 10, 350, 200.0f / 9, false},
                      // The last card's bottom (70 under its centre) stays on the
                      // menu bar's top, 20 + 84.
                      SpacingCase{"nineOnTheFirstFaceUpCardStayAboveTheMenuBar", 0, 10, 350, (350.0f - 70 - 104) / 9},
                      SpacingCase{"shortColumnKeepsTheDefault", 0, 5, 600, 40},
                      SpacingCase{"faceDownCardsDoNotCount", 3, 5, 500, 40},
                      SpacingCase{"nearlyAtTheMarginSqueezesHard", 0, 6, 160, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameSceneRelayoutTest, SpacingIgnoresCellsOutsideTheRowAndEmptyColumns) {
  GameScene* t = landscapeTable();
  app().advance(2.0f);
  // 33 differs from the default 40, so a rewritten entry shows up, and so does a getter that
  // answers with the default.
  t->cellSpaceList.assign(8, 33.0f);
  t->updataCellSpace(0);
  t->updataCellSpace(9);
  t->moveCells[2].clear();
  t->updataCellSpace(3);
  EXPECT_EQ(t->cellSpaceList, std::vector<float>(8, 33.0f));
  // Cells count from 1 to 8; a number outside that range gets the default, and 8 still reads its
  // own entry.
  EXPECT_FLOAT_EQ(t->getCellSpace(0), 40.0f);
  EXPECT_FLOAT_EQ(t->getCellSpace(9), 40.0f);
  EXPECT_FLOAT_EQ(t->getCellSpace(8), 33.0f);
}

}  // namespace
