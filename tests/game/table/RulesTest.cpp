/*
 * Checks the table's move rules by laying chosen positions and asking the table about one card,
 * without tapping or dragging anything. The larger tests walk a list of cases: lay the position,
 * look the card up by face and suit, compare the answer. Suits are 1 spades, 2 hearts, 3 clubs, 4
 * diamonds; columns and cells count from 1, and a column is written bottom first, so its last card
 * is the top one. Refusal messages collect in the table's tipsNodes, where the tests read their
 * words and then clear them or let the clock run them out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

using tabletest::CardId;
using tabletest::ChosenTable;
using tabletest::tableOf;

// Seven filler columns' worth of cards no case moves; each case picks what
// it needs, so the empty cells are exactly the ones a case names.
constexpr const char* kF2 = "2c";
// The digit is both the rank and, in the step cases, the column: leaving out kF4 there empties
// column 4.
constexpr const char* kF3 = "3c";
constexpr const char* kF4 = "4c";
constexpr const char* kF5 = "5c";
constexpr const char* kF6 = "6c";
constexpr const char* kF7 = "7c";
constexpr const char* kF8 = "8c";
// These four fill the help cells, so each one a case leaves out gives one free help cell.
constexpr const char* kH1 = "Jd";
constexpr const char* kH2 = "Qd";
constexpr const char* kH3 = "Kd";
constexpr const char* kH4 = "Jh";

class RulesTest : public tabletest::ChosenTableTest {
 protected:
  // The words of every floating message now up.
  std::vector<std::string> tips() const { return tabletest::tipWords(table_); }
  // Walks a copy of the list, because tipsMoveCallFun takes the node out of tipsNodes and would
  // upset a loop over the list itself. The ASSERT ends this helper alone; the calling test runs
  // on.
  void dropTips() {
    for (engine::Node* node : std::vector<engine::Node*>(table_->tipsNodes)) table_->tipsMoveCallFun(node);
    ASSERT_TRUE(table_->tipsNodes.empty());
  }
};

TEST(RulesColour, IsdifferentcolorPairsBlackWithRedOnly) {
  struct Case {
    int a, b;
    bool different;
  };
  // Odd suits are black and even ones red, yet parity alone is not enough: 5 and 2 differ in
  // parity and must still give false, because 5 is no suit. The pair 1, -1 tests the same below
  // the range.
  const Case cases[] = {{1, 3, false}, {2, 4, false}, {1, 2, true},  {3, 4, true},  {2, 3, true},
                        {4, 1, true},  {1, 1, false}, {0, 2, false}, {5, 2, false}, {1, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(GameScene::isdifferentcolor(c.a, c.b), c.different) << c.a << "," << c.b;
  }
}

struct LiftCase {
  const char* name;
  ChosenTable table;
  CardId card;
  bool liftable;
};

// A lift takes the card and all cards above it, so each neighbouring pair from that card upwards
// must fall by one rank and change colour. What lies below does not count: in "Ks 9h 8s 7d" the 9h
// lifts although it does not follow the King. In "9h 8s 7d 5s" the pair 7d, 5s spoils the lift
// even though the first two pairs fit.
TEST_F(RulesTest, SelfCanMoveNeedsAProperRunUpToTheTop) {
  const LiftCase cases[] = {
      {"top card", tableOf({"Ks 9h"}), {9, 2}, true},
      {"middle of a run", tableOf({"Ks 9h 8s 7d"}), {9, 2}, true},
      {"bottom of a whole-column run", tableOf({"9h 8s 7d"}), {9, 2}, true},
      {"same colours break the run", tableOf({"9h 8d 7s"}), {9, 2}, false},
      {"a gap in rank breaks the run", tableOf({"9h 7s"}), {9, 2}, false},
      {"a break higher up still refuses", tableOf({"9h 8s 7d 5s"}), {9, 2}, false},
      {"help cell card", tableOf({"Ks"}, {"9h"}), {9, 2}, true},
      // No rule lets a card leave a down cell, so it is not lifted at all.
      {"down cell card", tableOf({"Ks"}, {}, {"Ad"}), {1, 4}, false},
  };
  for (const LiftCase& c : cases) {
    // All cases share the lines below, so the name is what tells a failure's case apart.
    SCOPED_TRACE(c.name);
    lay(c.table);
    EXPECT_EQ(table_->selfCanMove(card(c.card.face, c.card.suit)), c.liftable);
  }
  EXPECT_FALSE(table_->selfCanMove(nullptr));
}

// The 9h really lies in column 1, row 2, and could be lifted from there. Each step spoils one
// recorded number, so the refusal can come from that number alone.
TEST_F(RulesTest, SelfCanMoveRefusesARecordedPlaceOutsideTheBoard) {
  lay(tableOf({"Ks 9h"}));
  Poker* nine = card(9, 2);
  nine->moveCell = 9;
  EXPECT_FALSE(table_->selfCanMove(nine));
  // The column is put right again before the row is spoilt: row 3 is one past the two cards, and
  // row 0 is below the first row.
  nine->moveCell = 1;
  nine->row = 3;
  EXPECT_FALSE(table_->selfCanMove(nine));
  nine->row = 0;
  EXPECT_FALSE(table_->selfCanMove(nine));
}

struct StepCase {
  const char* name;
  ChosenTable table;
  CardId card;
  int target;
  int allowed;
};

// With F free help cells and E empty columns the count is (E + 1)(F + 1): two help cells and one
// column give 2 * 3 = 6. An empty target is left out of E, so 4 free cells give 5, unless a King
// at row 1 is moving, when it counts and gives 2 * 5 = 10. The count looks at space and not at
// fit, since the 9h could not rest on the 2c in column 2.
TEST_F(RulesTest, GetCanMoveStepCountsFreeHelpCellsAndOtherEmptyColumns) {
  const StepCase cases[] = {
      {"nothing free", tableOf({"9h", kF2, kF3, kF4, kF5, kF6, kF7, kF8}, {kH1, kH2, kH3, kH4}), {9, 2}, 2, 1},
      {"two free help cells", tableOf({"9h", kF2, kF3, kF4, kF5, kF6, kF7, kF8}, {kH1, "", kH3, ""}), {9, 2}, 2, 3},
      {"two free help cells, one empty column",
       tableOf({"9h", kF2, kF3, "", kF5, kF6, kF7, kF8}, {kH1, "", kH3, ""}),
       {9, 2},
       2,
       6},
      {"four free help cells", tableOf({"9h", kF2, kF3, kF4, kF5, kF6, kF7, kF8}), {9, 2}, 2, 5},
      {"four free help cells, one empty column", tableOf({"9h", kF2, kF3, kF4, "", kF6, kF7, kF8}), {9, 2}, 2, 10},
      // (E + 1)(F + 1), not the doubling per empty column of (F + 1) * 2^E.
      {"four free help cells, two empty columns", tableOf({"9h", kF2, kF3, "", "", kF6, kF7, kF8}), {9, 2}, 2, 15},
      {"four free help cells, three empty columns", tableOf({"9h", kF2, "", "", "", kF6, kF7, kF8}), {9, 2}, 2, 20},
      {"one free help cell, three empty columns",
       tableOf({"9h", kF2, "", "", "", kF6, kF7, kF8}, {kH1, kH2, kH3, ""}),
       {9, 2},
       2,
       8},
      {"the empty target is no temporary space", tableOf({"9h", kF2, kF3, kF4, "", kF6, kF7, kF8}), {9, 2}, 5, 5},
      {"a King alone at row 1 counts the empty target",
       tableOf({"Ks", kF2, kF3, kF4, "", kF6, kF7, kF8}),
       {13, 1},
       5,
       10},
      {"a King higher up does not", tableOf({"Qh Ks", kF2, kF3, kF4, "", kF6, kF7, kF8}), {13, 1}, 5, 5},
      {"a Queen at row 1 does not", tableOf({"Qs", kF2, kF3, kF4, "", kF6, kF7, kF8}), {12, 1}, 5, 5},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    EXPECT_EQ(table_->getCanMoveStep(card(c.card.face, c.card.suit), c.target), c.allowed);
  }
}

struct MoveCase {
  const char* name;
  ChosenTable table;
  CardId card;
  int target;
  // Must be the same with and without showTips, as asking for a message may not change the
  // verdict.
  bool allowed;
  const char* tip;  // shown with showTips and error tips on; "" for none
};

// Fit is judged before the number of cards, and rank before colour: 7c 6h onto 8s reports the
// colour, whatever the free space. Onto 8d the same two cards pass at the limit, as one free help
// cell allows (0 + 1)(1 + 1) = 2. The run of four from 9s needs 4 against that same 2. A down cell
// card, the card's own column and a column outside 1 to 8 are refused without a message.
TEST_F(RulesTest, CanMoveToCellAndItsRefusalTips) {
  const MoveCase cases[] = {
      {"red 6 on black 7", tableOf({"6h", "7s"}), {6, 2}, 2, true, ""},
      {"red 6 on red 7", tableOf({"6h", "7d"}), {6, 2}, 2, false, "Wrong colour"},
      {"red 6 on black 8", tableOf({"6h", "8s"}), {6, 2}, 2, false, "Wrong rank"},
      // Rank first: a red 6 on a red 8 is a rank fault.
      {"red 6 on red 8", tableOf({"6h", "8d"}), {6, 2}, 2, false, "Wrong rank"},
      {"red 6 on black 5", tableOf({"6h", "5s"}), {6, 2}, 2, false, "Wrong rank"},
      {"run of 4 with one free help cell",
       tableOf({"9s 8h 7c 6h", "10h", kF3, kF4, kF5, kF6, "8c", "Kc"}, {kH1, kH2, kH3, ""}),
       {9, 1},
       2,
       false,
       "Needs 4 cards; 2 can move"},
      {"run of 2 with one free help cell",
       tableOf({"9s 8h 7c 6h", "8s", kF3, kF4, kF5, kF6, "8c", "Kc"}, {kH1, kH2, kH3, ""}),
       {7, 3},
       2,
       false,
       "Wrong colour"},
      {"run of 2 fitting with one free help cell",
       tableOf({"9s 8h 7c 6h", "8d", kF3, kF4, kF5, kF6, "8c", "Kc"}, {kH1, kH2, kH3, ""}),
       {7, 3},
       2,
       true,
       ""},
      {"run of 2 onto the only empty column, nothing free",
       tableOf({"Qh Js", "", kF3, kF4, kF5, kF6, kF7, kF8}, {kH1, kH2, kH3, kH4}),
       {12, 2},
       2,
       false,
       "Needs 2 cards; 1 can move"},
      {"King run of 2 onto the only empty column, nothing free",
       tableOf({"Ks Qh", "", kF3, kF4, kF5, kF6, kF7, kF8}, {kH1, kH2, kH3, kH4}),
       {13, 1},
       2,
       true,
       ""},
      {"help card onto the only empty column, nothing free",
       tableOf({"Ks", "", kF3, kF4, kF5, kF6, kF7, kF8}, {"5h", kH2, kH3, kH4}),
       {5, 2},
       2,
       true,
       ""},
      {"help card onto a fitting top card", tableOf({"6s", kF2}, {"5h"}), {5, 2}, 1, true, ""},
      {"help card onto a wrong colour", tableOf({"6d", kF2}, {"5h"}), {5, 2}, 1, false, "Wrong colour"},
      {"down cell card never moves", tableOf({"2s"}, {}, {"Ad"}), {1, 4}, 1, false, ""},
      {"own column", tableOf({"7s 6h"}), {6, 2}, 1, false, ""},
      {"column 0", tableOf({"7s 6h"}), {6, 2}, 0, false, ""},
      {"column 9", tableOf({"7s 6h"}), {6, 2}, 9, false, ""},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    Poker* moving = card(c.card.face, c.card.suit);
    EXPECT_EQ(table_->canMoveToCell(moving, c.target, false), c.allowed);
    // Has to be checked before the second call, which may put a message up.
    EXPECT_TRUE(tips().empty()) << "no tip without showTips";
    EXPECT_EQ(table_->canMoveToCell(moving, c.target, true), c.allowed);
    const std::vector<std::string> shown = tips();
    // The tip is a plain char pointer; comparing it with a literal directly would compare
    // addresses, not words.
    if (std::string(c.tip).empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{c.tip});
      EXPECT_EQ(table_->tipsNodes.front()->getName(), "move_tips") << "a refusal uses the move tips layout";
    }
    // A message left up could be taken for one of the next case's, whose first check expects none.
    dropTips();
  }
}

// The same refused move is asked for twice, so the switch is the one difference. It silences the
// message and leaves the refusal itself as it was.
TEST_F(RulesTest, RefusalTipsFollowTheErrorTipsSwitch) {
  lay(tableOf({"6h", "7d"}));
  UserData::getInstance()->setErrortipsSwitch(false);
  EXPECT_FALSE(table_->canMoveToCell(card(6, 2), 2, true));
  EXPECT_TRUE(tips().empty());
  UserData::getInstance()->setErrortipsSwitch(true);
  EXPECT_FALSE(table_->canMoveToCell(card(6, 2), 2, true));
  EXPECT_EQ(tips(), std::vector<std::string>{"Wrong colour"});
}

TEST_F(RulesTest, RefusalTipFloatsUpAndLeavesAfterItsTime) {
  lay(tableOf({"6h", "7d"}));
  ASSERT_FALSE(table_->canMoveToCell(card(6, 2), 2, true));
  ASSERT_EQ(table_->tipsNodes.size(), 1u);
  engine::Node* tip = table_->tipsNodes.front();
  EXPECT_EQ(tip->getParent(), scene()) << "above the table and any dialog";
  EXPECT_EQ(tip->getLocalZOrder(), FloatingTips::TIPS_Z);
  const engine::Size win = GameScene::winSize();
  EXPECT_FLOAT_EQ(tip->getPositionX(), win.width / 2);
  EXPECT_FLOAT_EQ(tip->getPositionY(), win.height / 2);
  // Read before the clock moves, so this is the state the fade-in starts from.
  EXPECT_EQ(tip->getOpacity(), 0);
  auto* back = engine::ui::childByName<engine::ui::Widget>(tip, "back");
  auto* text = engine::ui::childByName<engine::ui::Text>(tip, "text");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(text, nullptr);
  // The backdrop follows the width of the words, with 100 units to spare in all.
  EXPECT_FLOAT_EQ(back->getContentSize().width, text->getContentSize().width + 100);
  EXPECT_FALSE(back->isTouchEnabled());

  // Fade in 0.2 s, rise 50 units in 0.5 s, rest 2.0 s, fade out 0.2 s.
  app().advance(0.7f);
  EXPECT_EQ(tip->getOpacity(), 255);
  EXPECT_NEAR(tip->getPositionY(), win.height / 2 + 50, 0.01);
  // Now at 2.7 s, the end of the rest: the message must still be up. The next 0.25 s covers the
  // 0.2 s fade-out with a little over.
  app().advance(2.0f);
  ASSERT_EQ(table_->tipsNodes.size(), 1u);
  app().advance(0.25f);
  EXPECT_TRUE(table_->tipsNodes.empty());
  // The message was a child of the scene, so this shows it left the scene too and not just the
  // list.
  EXPECT_EQ(scene()->getChildrenCount(), 1u) << "only the table is left";
}

TEST_F(RulesTest, AddTipsWithoutALayoutUsesTheLockTips) {
  table_->addTips(1.0f, "hello", "");
  ASSERT_EQ(tips(), std::vector<std::string>{"hello"});
  EXPECT_EQ(table_->tipsNodes.front()->getName(), "lock_tips");
  app().log().clear();
  table_->addTips(1.0f, "lost", "GameScene/no_such_tips.csb");
  // The one message counted is still "hello": a layout that cannot be found does not fall back to
  // the lock tips.
  EXPECT_EQ(tips().size(), 1u) << "a missing layout shows nothing";
}

// Shared by the next two tests; cell is a help cell in the first and a down cell in the second.
struct CellCase {
  const char* name;
  ChosenTable table;
  CardId card;
  int cell;
  bool allowed;
};

// The card must be the top one of a column. A card already in a help cell may not change to
// another, even an empty one.
TEST_F(RulesTest, CanHeldToCellTakesATopCardIntoAnEmptyHelpCell) {
  const CellCase cases[] = {
      {"top card, empty help cell", tableOf({"7s 6h"}), {6, 2}, 1, true},
      {"top card, full help cell", tableOf({"7s 6h"}, {"Kd"}), {6, 2}, 1, false},
      {"top card, the next help cell", tableOf({"7s 6h"}, {"Kd"}), {6, 2}, 2, true},
      {"fitting card under the top", tableOf({"7s 6h"}), {7, 1}, 1, false},
      {"help card", tableOf({"7s"}, {"6h"}), {6, 2}, 2, false},
      {"down card", tableOf({"7s"}, {}, {"Ad"}), {1, 4}, 2, false},
      {"help cell 0", tableOf({"7s 6h"}), {6, 2}, 0, false},
      {"help cell 5", tableOf({"7s 6h"}), {6, 2}, 5, false},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    EXPECT_EQ(table_->canHeldToCell(card(c.card.face, c.card.suit), c.cell), c.allowed);
  }
}

// Down cell n takes suit 5 - n, so diamonds go to 1 and spades to 4, and an Ace is refused on an
// empty cell of another suit. After that the next rank up must follow: on Ad the 2d fits, the 3d
// skips a rank and the 2h has the wrong suit. Unlike the help cells, these also accept a card from
// a help cell.
TEST_F(RulesTest, CanDownToCellBuildsEachSuitOnItsOwnCellFromTheAce) {
  const CellCase cases[] = {
      {"Ad on empty down 1", tableOf({"Ad"}), {1, 4}, 1, true},
      {"Ad on empty down 2", tableOf({"Ad"}), {1, 4}, 2, false},
      {"2d on empty down 1", tableOf({"2d"}), {2, 4}, 1, false},
      {"2d on Ad", tableOf({"2d"}, {}, {"Ad"}), {2, 4}, 1, true},
      {"3d on Ad", tableOf({"3d"}, {}, {"Ad"}), {3, 4}, 1, false},
      {"2h on Ad", tableOf({"2h"}, {}, {"Ad"}), {2, 2}, 1, false},
      {"Ac on down 2", tableOf({"Ac"}), {1, 3}, 2, true},
      {"Ah on down 3", tableOf({"Ah"}), {1, 2}, 3, true},
      {"As on down 4", tableOf({"As"}), {1, 1}, 4, true},
      {"As on down 1", tableOf({"As"}), {1, 1}, 1, false},
      {"fitting Ad under the top", tableOf({"Ad Ks"}), {1, 4}, 1, false},
      {"help card 2d on Ad", tableOf({"Ks"}, {"", "2d"}, {"Ad"}), {2, 4}, 1, true},
      {"down card", tableOf({"Ks"}, {}, {"Ad"}), {1, 4}, 1, false},
      {"down 0", tableOf({"Ad"}), {1, 4}, 0, false},
      {"down 5", tableOf({"Ad"}), {1, 4}, 5, false},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    EXPECT_EQ(table_->canDownToCell(card(c.card.face, c.card.suit), c.cell), c.allowed);
  }
}

// The Ad is a top card and both target cells are empty, so only the recorded column, 0 or 9, can
// cause the refusals.
TEST_F(RulesTest, HelpAndDownCellsRefuseACardRecordedOutsideTheColumns) {
  lay(tableOf({"Ad"}));
  Poker* ace = card(1, 4);
  ace->moveCell = 0;
  EXPECT_FALSE(table_->canHeldToCell(ace, 1));
  EXPECT_FALSE(table_->canDownToCell(ace, 1));
  ace->moveCell = 9;
  EXPECT_FALSE(table_->canHeldToCell(ace, 1));
  EXPECT_FALSE(table_->canDownToCell(ace, 1));
}

}  // namespace
