/*
 * Plays the arrange prop from button to landing: which card it lifts, what it costs and scores,
 * and how undo, redo, saving, automatic collection and winning follow from it. Each test lays a
 * chosen table with lay(), which also clears the counters and the undo list, then usually goes
 * through the menu button and the dialog. The table is afterwards read back as text by board() and
 * savedCells(), so whole states can be compared before and after. Flights and column moves take
 * time, so the clock is advanced before results are read. The player's prop count lives in the
 * shared UserData and is set by the tests that depend on it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "game/card/Poker.h"
#include "game/data/TextIds.h"
#include "game/dialogs/DialogTestSupport.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

// The arrange prop on the whole program with the real asset set: a chosen
// table is laid over a fresh deal, the prop is spent through the menu bar's
// button and the dialog's "btn_use", and undone through the undo button.
namespace {

using tabletest::tableOf;

// One flight of 0.3 s and a frame to spare.
constexpr float kFlight = 0.35f;
// The pop-up grows for 0.2 s; a column re-spaces in 0.2 s.
constexpr float kSettle = 0.25f;

class GameScenePropTest : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    dialogtest::DialogTest::SetUp();
    // A fatal failure in the base set-up does not stop this function by itself, and the lines
    // below need the table it makes.
    if (HasFatalFailure()) return;
    // Otherwise a landing card could set off further collections and change the board under test;
    // the test that wants them switches this on again.
    user()->setAutoCompeleteSwitch(false);
    pool_ = tabletest::boardCards(table_);
  }

  void TearDown() override {
    // The pool holds references to the cards, so it lets go of them before the base class takes
    // the table down.
    pool_.clear();
    dialogtest::DialogTest::TearDown();
  }

  // Lays the pooled cards out as a new starting position, so one test can run several tables in a
  // row. The prop count and propsUsed are not reset here.
  void lay(const tabletest::ChosenTable& chosen) {
    tabletest::layTable(table_, chosen, pool_);
    table_->busy = false;
    table_->combo = 0;
    table_->gameScore = 0;
    table_->gameSteps = 0;
    table_->operationList.clear();
    table_->operationStr.clear();
    // The undo button's look follows the operation list, so it is refreshed after the list is
    // emptied.
    table_->updataBtnBackStatu();
    // Saved at once, so that the stored game matches this table and later comparisons of
    // savedCells() start from it.
    table_->save();
    app().advance(kSettle);
    // Sounds made while laying the table must not count in a test's own totals.
    app().sounds().clearRecord();
  }

  static UserData* user() { return UserData::getInstance(); }
  engine::Node* menuButton(const char* name) { return table_->menuRoot->getChildByName("menu")->getChildByName(name); }
  std::string badge() {
    auto* num = app().findAs<engine::ui::Text>("GameScene/menuRoot/menu/prop/red/num");
    return num != nullptr ? num->getString() : "<no badge>";
  }

  // The prop button, "btn_use" once the dialog has grown, then the flight.
  void useByButton() {
    ASSERT_TRUE(app().tap(menuButton("prop")));
    ASSERT_NE(dialog("PropDialog"), nullptr);
    // The button is tapped after the dialog has reached full size, when it is at its final place.
    app().advance(kSettle);
    ASSERT_TRUE(tapIn("PropDialog", "btn_use"));
    // The dialog must be gone as soon as the button is tapped, while the card is still on its way.
    EXPECT_EQ(dialog("PropDialog"), nullptr);
    app().advance(kFlight);
  }
  void undoByButton() {
    ASSERT_TRUE(app().tap(menuButton("back")));
    app().advance(kFlight);
  }

  // Searches all three groups of cells. Suits run 1 spades, 2 hearts, 3 clubs, 4 diamonds, so the
  // ace of diamonds is (1, 4).
  Poker* card(int face, int suit) const {
    for (auto* group : {&table_->moveCells, &table_->helpCells, &table_->downCells}) {
      for (auto& cell : *group) {
        for (Poker* c : cell) {
          if (c->face == face && c->suit == suit) return c;
        }
      }
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and null handed back.
    ADD_FAILURE() << "card " << face << "," << suit << " is not on the table";
    return nullptr;
  }

  // Every cell's cards bottom first. A card is marked "!" unless it hangs
  // where the table's node rule puts it: a column's bottom card at its cell
  // node's centre, every other one a cell spacing under the card below, with
  // its row, cell number and type matching; help and down cards at their
  // cell node's centre.
  std::string board() const {
    std::string text;
    auto name = [](const Poker* c) { return std::to_string(c->face) + "/" + std::to_string(c->suit); };
    auto near = [](engine::Vec2 a, engine::Vec2 b) {
      return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f;
    };
    for (size_t c = 0; c < table_->moveCells.size(); ++c) {
      text += "m" + std::to_string(c + 1) + ":";
      const auto& cell = table_->moveCells[c];
      engine::Node* node = GameScene::cellNode(table_->moveNode, static_cast<int>(c + 1));
      for (size_t i = 0; i < cell.size(); ++i) {
        engine::Node* home = i == 0 ? node : cell[i - 1];
        // Upper cards are placed in the space of the card below, so their offset is the column's
        // current spacing and not a sum over the rows.
        const engine::Vec2 at =
            i == 0 ? engine::ui::centreOf(node) : engine::Vec2(0, -table_->getCellSpace(static_cast<int>(c + 1)));
        // Rows and cell numbers count from 1, the vectors from 0. All of these must agree, because
        // a card can look right while its parent or its recorded row is stale.
        const bool placed = cell[i]->getParent() == home && near(cell[i]->getPosition(), at) && cell[i]->row == i + 1 &&
                            cell[i]->moveCell == c + 1 && cell[i]->cardType == Poker::IN_MOVE_CELL &&
                            cell[i]->getScale() == 1.0f;
        text += name(cell[i]) + (placed ? " " : "! ");
      }
    }
    auto plain = [&](const char* tag, engine::Node* container, const std::vector<std::vector<Poker*>>& cells,
                     Poker::Card_Type type) {
      for (size_t c = 0; c < cells.size(); ++c) {
        text += tag + std::to_string(c + 1) + ":";
        engine::Node* node = GameScene::cellNode(container, static_cast<int>(c + 1));
        for (Poker* p : cells[c]) {
          const bool placed = p->getParent() == node && near(p->getPosition(), engine::ui::centreOf(node)) &&
                              p->cardType == type && p->getScale() == 1.0f;
          text += name(p) + (placed ? " " : "! ");
        }
      }
    };
    plain("h", table_->helpNode, table_->helpCells, Poker::IN_HELP_CELL);
    plain("d", table_->downNode, table_->downCells, Poker::IN_DOWN_CELL);
    return text;
  }

  // What the saved game holds for the table's cells, as the store has it.
  std::string savedCells() {
    // Saves are queued on the task pool, so they have to finish before the store is read.
    engine::TaskPool::getInstance().drain();
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    std::string text;
    // A key that was never written shows as "?", which keeps it apart from an empty cell.
    for (int n = 0; n < 8; ++n) text += store.getStringForKey("save_move" + std::to_string(n), "?") + ";";
    for (int n = 0; n < 4; ++n) text += store.getStringForKey("save_down" + std::to_string(n), "?") + ";";
    for (int n = 0; n < 4; ++n) text += store.getStringForKey("save_help" + std::to_string(n), "?") + ";";
    // The undo record closes the text, so two equal results also mean equal undo histories.
    return text + store.getStringForKey("oprate_step", "?");
  }

  // References to the table's cards, kept for the whole test so that the cards can be taken off
  // one table and laid on the next.
  std::vector<engine::RefPtr<Poker>> pool_;
};

// Down cell n takes suit 5 - n: d1 diamonds, d2 clubs, d3 hearts, d4 spades.
TEST_F(GameScenePropTest, ServesTheFirstEmptyDownCellElseTheOneNeedingTheLowestFace) {
  struct Case {
    const char* name;
    std::array<const char*, 8> move;
    std::array<const char*, 4> down;
    int face, suit;  // the card lifted
    int downCell;
    // The fields are type, from move cell, from row, to move cell, to row, from down cell, to down
    // cell, from help cell, to help cell and score. "8,1,2,0,0,0,3,0,0,10" is a prop use lifting
    // row 2 of column 1 to down cell 3 for 10 points.
    const char* record;
  };
  // In the tie case the down cells need a 5, a 3, a 3 and an 8, so the two 3s compete and cell 2
  // gets its 3 of clubs. In the last case cell 1 is complete, and cells 2 and 3 both need a 2.
  const Case cases[] = {
      {"an empty cell among fuller ones",
       {"Ks Ah Qd", "3s Kh"},
       {"Ad 2d 3d", "Ac 2c 3c 4c 5c", "", "As 2s"},
       1,
       2,
       3,
       "8,1,2,0,0,0,3,0,0,10"},
      {"a tie goes to the lower cell",
       {"Ks 3h", "Kh 3c Qd"},
       {"Ad 2d 3d 4d", "Ac 2c", "Ah 2h", "As 2s 3s 4s 5s 6s 7s"},
       3,
       3,
       2,
       "8,2,2,0,0,0,2,0,0,10"},
      {"all empty: the first", {"Ks Ah", "As Ad 5c"}, {}, 1, 4, 1, "8,2,2,0,0,0,1,0,0,10"},
      {"a finished cell needs no card",
       {"Kc 2h 2c", "Ks 3s"},
       {"Ad 2d 3d 4d 5d 6d 7d 8d 9d 10d Jd Qd Kd", "Ac", "Ah", "As 2s"},
       2,
       3,
       2,
       "8,1,3,0,0,0,2,0,0,10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user()->setPropNum(5);
    lay(tableOf(c.move, {}, c.down));
    Poker* lifted = card(c.face, c.suit);
    // The size is taken before the use, because the cell may already hold cards.
    const size_t before = table_->downCells[static_cast<size_t>(c.downCell - 1)].size();
    useByButton();
    const auto& down = table_->downCells[static_cast<size_t>(c.downCell - 1)];
    ASSERT_EQ(down.size(), before + 1);
    EXPECT_EQ(down.back(), lifted);
    EXPECT_EQ(lifted->downCell, static_cast<uint64_t>(c.downCell));
    EXPECT_EQ(table_->operationStr, c.record);
    EXPECT_EQ(user()->propNum, 4u);
    EXPECT_EQ(badge(), "4");
    EXPECT_EQ(table_->propsUsed, 1);
    EXPECT_EQ(board().find('!'), std::string::npos) << board();
    // The next round expects a count of 1 again, and laying a new table does not reset it.
    table_->propsUsed = 0;
  }
}

// A column of six with the needed card at the bottom, in the middle and on
// top: the cards on it close the gap, and the undo opens it again.
TEST_F(GameScenePropTest, LiftedCardLeavesNoGapAndItsUndoPutsItBackInItsRow) {
  struct Case {
    const char* column;
    int row;
    const char* afterLift;
  };
  // The three columns differ just in where the ace lies, so the same five cards must remain in the
  // same order. With the ace at the bottom, the king above it has to become the column's new
  // bottom card.
  const Case cases[] = {
      {"Ad Kc Qh Jc 10h 9c", 1, "m3:13/3 12/2 11/3 10/2 9/3 "},
      {"Kc Ad Qh Jc 10h 9c", 2, "m3:13/3 12/2 11/3 10/2 9/3 "},
      {"Kc Qh Jc 10h 9c Ad", 6, "m3:13/3 12/2 11/3 10/2 9/3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    user()->setPropNum(5);
    // The down cells are all empty, so the first one is served and the ace of diamonds is the card
    // wanted.
    lay(tableOf({"Ks 5h", "8s", c.column, "Qs"}));
    // Values other than zero show that the use adds to them and that the undo returns to 40 points
    // and not to none.
    table_->gameScore = 40;
    table_->gameSteps = 3;
    const std::string before = board();
    const std::string savedBefore = savedCells();
    ASSERT_EQ(before.find('!'), std::string::npos) << before;

    useByButton();
    // The cards left in the column move together after the lift, so they get time to settle before
    // their places are checked.
    app().advance(kSettle);
    const std::string after = board();
    EXPECT_NE(after.find(c.afterLift), std::string::npos) << after;
    EXPECT_NE(after.find("d1:1/4 "), std::string::npos) << after;
    EXPECT_EQ(after.find('!'), std::string::npos) << after;
    EXPECT_EQ(table_->operationStr, "8,3," + std::to_string(c.row) + ",0,0,0,1,0,0,10");
    EXPECT_EQ(table_->gameScore, 50u);
    EXPECT_EQ(table_->gameSteps, 4u);
    // Using the prop counts as play and so starts the clock.
    EXPECT_TRUE(table_->clockRunning);
    EXPECT_EQ(app().sounds().effectCount("sound/Arrangement.mp3"), 1u);
    // The cached text of the column must match its cards, since the check below looks for that
    // text in the saved game.
    EXPECT_EQ(table_->moveStrList[2], GameScene::moveCellText(table_->moveCells[2]));
    const std::string savedAfter = savedCells();
    EXPECT_NE(savedAfter, savedBefore);
    EXPECT_NE(savedAfter.find(table_->moveStrList[2] + ";"), std::string::npos) << savedAfter;
    EXPECT_EQ(user()->propNum, 4u);
    EXPECT_EQ(badge(), "4");

    undoByButton();
    // The table takes input again once the flight is over; the wait that follows is for the
    // column's spacing.
    EXPECT_FALSE(table_->busy);
    app().advance(kSettle);
    EXPECT_EQ(board(), before);
    EXPECT_EQ(user()->propNum, 5u);
    EXPECT_EQ(badge(), "5");
    EXPECT_EQ(table_->propsUsed, 0);
    EXPECT_EQ(table_->gameScore, 40u);
    // Undo sets the combo back to zero.
    EXPECT_EQ(table_->combo, 0);
    EXPECT_EQ(table_->gameSteps, 5u) << "the use and its undo are two steps";
    EXPECT_EQ(table_->operationStr, "");
    // Cells and undo record are back to the saved starting state, so a restart here would load the
    // table as it was.
    EXPECT_EQ(savedCells(), savedBefore);

    // Redone, the prop is spent again and the card lifted out of its row.
    app().sounds().clearRecord();
    ASSERT_TRUE(app().tap(menuButton("redo")));
    app().advance(kFlight + kSettle);
    EXPECT_EQ(board(), after);
    EXPECT_EQ(user()->propNum, 4u);
    EXPECT_EQ(badge(), "4");
    EXPECT_EQ(table_->propsUsed, 1);
    EXPECT_EQ(table_->gameScore, 50u);
    EXPECT_EQ(table_->combo, 1);
    EXPECT_EQ(table_->gameSteps, 6u);
    EXPECT_EQ(table_->operationStr, "8,3," + std::to_string(c.row) + ",0,0,0,1,0,0,10");
    EXPECT_EQ(table_->redoStr, "");
    // The redo has to save the same cells and the same undo record as the first use.
    EXPECT_EQ(savedCells(), savedAfter);
    // The sound belongs to the first use; a redo moves the card without it.
    EXPECT_EQ(app().sounds().effectCount("sound/Arrangement.mp3"), 0u);
    // The redone use undoes like the first.
    undoByButton();
    app().advance(kSettle);
    EXPECT_EQ(board(), before);
    EXPECT_EQ(user()->propNum, 5u);
  }
}

TEST_F(GameScenePropTest, ScoresAndCombosAsACollection) {
  // After the tap all four down cells hold an ace and need a 2, so the tie goes to cell 1 and the
  // prop lifts the 2 of diamonds from under the 8 of spades.
  lay(tableOf({"Ks 5h Ad", "Kh 2d 8s", "3d", "Qs"}, {}, {"", "Ac", "Ah", "As"}));
  ASSERT_TRUE(app().tap(card(1, 4)->cardImage));
  app().advance(kFlight);
  ASSERT_EQ(table_->gameScore, 10u);
  ASSERT_EQ(table_->combo, 1);
  useByButton();
  EXPECT_EQ(table_->downCells[0].back(), card(2, 4));
  EXPECT_EQ(table_->combo, 2);
  // The second collection in a row is worth 15, so the score goes from 10 to 25.
  EXPECT_EQ(table_->gameScore, 25u);
  EXPECT_EQ(table_->operationList.back().score, 15);
  ASSERT_NE(table_->comboNode, nullptr);
  EXPECT_TRUE(table_->comboNode->isVisible());
  auto* digits = engine::ui::seekByName<engine::ui::TextAtlas>(table_->comboNode, "L_atlas");
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->getString(), "1") << "the combo shows the collections before this one";

  undoByButton();
  EXPECT_EQ(table_->gameScore, 10u);
  // The undo takes back just the prop's 15 points, but the combo falls from 2 to 0 and not to 1.
  EXPECT_EQ(table_->combo, 0);
  // The 8 of spades is the column's top card again, with the returned card under it in row 2.
  EXPECT_EQ(table_->getFrountPoke(2), card(8, 1));
  EXPECT_EQ(card(2, 4)->row, 2u);
}

TEST_F(GameScenePropTest, LandingStartsTheAutomaticCollection) {
  user()->setAutoCompeleteSwitch(true);
  lay(tableOf({"Ks 5h Ad", "Kh 8s", "2d", "Qs"}));
  // The wait is slightly longer than one flight, so the ace has landed and the next card has
  // already left.
  useByButton();
  ASSERT_EQ(table_->downCells[0].size(), 1u);
  EXPECT_TRUE(table_->busy) << "the 2 of diamonds is on its way";
  app().advance(kFlight);
  EXPECT_EQ(table_->downCells[0].size(), 2u);
  EXPECT_TRUE(table_->moveCells[2].empty());
  // The follow-up is recorded as an ordinary move to a down cell, separate from the prop's own
  // record.
  EXPECT_EQ(table_->operationList.back().type, GameScene::MOVE_TO_DOWN);
}

TEST_F(GameScenePropTest, PropThatLandsTheLastCardWinsAndEarnsAPropBack) {
  // 51 cards already lie in the down cells, so the king of diamonds completes the game by itself.
  lay(tableOf({"Kd"}, {},
              {"Ad 2d 3d 4d 5d 6d 7d 8d 9d 10d Jd Qd", "Ac 2c 3c 4c 5c 6c 7c 8c 9c 10c Jc Qc Kc",
               "Ah 2h 3h 4h 5h 6h 7h 8h 9h 10h Jh Qh Kh", "As 2s 3s 4s 5s 6s 7s 8s 9s 10s Js Qs Ks"}));
  user()->setPropNum(1);
  useByButton();
  EXPECT_EQ(table_->gameState, GameScene::STATE_FINISHED);
  EXPECT_EQ(table_->downCells[0].size(), 13u);
  EXPECT_EQ(app().sounds().effectCount("sound/Win.mp3"), 1u);
  EXPECT_EQ(user()->propNum, 1u) << "spent one, won one";
  EXPECT_EQ(badge(), "1");
  // A won game keeps no undo records, so the prop cannot be taken back after the reward.
  EXPECT_TRUE(table_->operationList.empty());
}

TEST_F(GameScenePropTest, CardInAHelpCellGoesByAnOrdinaryMoveWhoseUndoKeepsThePropSpent) {
  lay(tableOf({"Ks 5h", "8s"}, {"", "Ad"}));
  useByButton();
  EXPECT_EQ(table_->downCells[0].size(), 1u);
  EXPECT_TRUE(table_->helpCells[1].empty());
  // The record has type 5, with help cell 2 as the source and down cell 1 as the target, and no
  // move cell or row.
  EXPECT_EQ(table_->operationStr, "5,0,0,0,0,0,1,2,0,10");
  EXPECT_EQ(user()->propNum, 4u);
  EXPECT_EQ(badge(), "4");

  undoByButton();
  EXPECT_EQ(table_->helpCells[1].size(), 1u);
  EXPECT_TRUE(table_->downCells[0].empty());
  // The undo of an ordinary move knows nothing of the prop, so the card goes back and the count
  // stays at 4.
  EXPECT_EQ(user()->propNum, 4u);
  EXPECT_EQ(badge(), "4");
}

TEST_F(GameScenePropTest, RefusedWithoutAPropOutsidePlayWhileBusyOrPastTheGamesLimit) {
  struct Case {
    const char* name;
    uint64_t props;
    int state;
    bool busy;
    int used;
    bool spent;
  };
  // The two limit cases are neighbours: with 9998 uses one more is allowed and brings the count to
  // 9999, where the next is refused.
  const Case cases[] = {
      {"no prop", 0, GameScene::STATE_PLAYING, false, 0, false},
      {"finished game", 3, GameScene::STATE_FINISHED, false, 0, false},
      {"dealing", 3, GameScene::STATE_DEALING, false, 0, false},
      {"a card in flight", 3, GameScene::STATE_PLAYING, true, 0, false},
      {"past the limit", 3, GameScene::STATE_PLAYING, false, 9999, false},
      {"at the limit", 3, GameScene::STATE_PLAYING, false, 9998, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(tableOf({"Ks Ad 5h", "8s"}));
    user()->setPropNum(c.props);
    // Set after laying the table, because lay() clears the busy flag.
    table_->gameState = c.state;
    table_->busy = c.busy;
    table_->propsUsed = c.used;
    const std::string before = board();
    // Called directly, because the rules under test belong to the method and must hold without the
    // button and the dialog.
    table_->useProp();
    // The clock runs for refused uses too, so a card that started to move late would be noticed.
    app().advance(kFlight);
    EXPECT_EQ(user()->propNum, c.spent ? c.props - 1 : c.props);
    EXPECT_EQ(table_->propsUsed, c.spent ? c.used + 1 : c.used);
    EXPECT_EQ(table_->operationList.size(), c.spent ? 1u : 0u);
    EXPECT_EQ(table_->downCells[0].size(), c.spent ? 1u : 0u);
    if (!c.spent) {
      EXPECT_EQ(board(), before);
    }
    // Put back so that the next round lays and saves its table in normal play.
    table_->gameState = GameScene::STATE_PLAYING;
    table_->busy = false;
  }
}

// The badge through a whole story: spent to none, the dialog says so, the
// stuck table's hint gives two, and the dialog offers one again.
TEST_F(GameScenePropTest, BadgeFollowsTheUseAndTheHintGift) {
  // One colour everywhere once the ace is gone: no move is left.
  lay(tableOf({"Jh Ad 2s", "3s", "4s", "5s", "6s", "7s", "8s", "9s"}, {"10s", "Js", "Qs", "Ks"}));
  user()->setPropNum(1);
  // The count was changed after the table was laid, so the badge is refreshed by hand.
  table_->updataPropNum();
  EXPECT_EQ(badge(), "1");
  useByButton();
  EXPECT_EQ(badge(), "0");
  // The hint gives props on a stuck table, so the table is first checked to have no move left.
  ASSERT_TRUE(table_->tipsList.empty());

  ASSERT_TRUE(app().tap(menuButton("prop")));
  app().advance(kSettle);
  auto* text = engine::ui::seekByName<engine::ui::Text>(dialog("PropDialog"), "text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), languageText(114));
  ASSERT_TRUE(tapIn("PropDialog", "btn_cancel"));

  ASSERT_TRUE(app().tap(menuButton("tip")));
  // Two props are added to a count of zero.
  EXPECT_EQ(user()->propNum, 2u);
  EXPECT_EQ(badge(), "2");
  ASSERT_TRUE(app().tap(menuButton("prop")));
  app().advance(kSettle);
  auto* use = engine::ui::seekByName<engine::ui::Button>(dialog("PropDialog"), "btn_use");
  ASSERT_NE(use, nullptr);
  // The button must both look usable and take touches again, now that there is something to spend.
  EXPECT_TRUE(use->isBright());
  EXPECT_TRUE(use->isTouchEnabled());
}

// Saved records can name places that are not there; such a prop record is
// dropped without moving anything or giving a prop back.
TEST_F(GameScenePropTest, DamagedPropRecordIsDroppedAndReturnsNothing) {
  const GameScene::Operation_Info records[] = {
      {GameScene::PROP_TO_DOWN, 3, 1, 0, 0, 0, 2, 0, 0, 10},  // down cell 2 is empty
      {GameScene::PROP_TO_DOWN, 9, 1, 0, 0, 0, 1, 0, 0, 10},  // no move cell 9
      {GameScene::PROP_TO_DOWN, 2, 3, 0, 0, 0, 1, 0, 0, 10},  // column 2 has one card: row 3 is past its top
      {GameScene::PROP_TO_DOWN, 2, 0, 0, 0, 0, 1, 0, 0, 10},
  };
  for (const GameScene::Operation_Info& o : records) {
    SCOPED_TRACE(GameScene::operationText(o));
    lay(tableOf({"Ks 5h", "8s"}, {}, {"Ad"}));
    user()->setPropNum(2);
    table_->gameScore = 30;
    // Added straight to the undo list without using a prop, as a record read from a saved game
    // would be.
    table_->addOperation(o.type, o.fromMoveCell, o.fromMoveRow, o.toMoveCell, o.toMoveRow, o.fromDownCell, o.toDownCell,
                         o.fromHelpCell, o.toHelpCell, o.score);
    const std::string before = board();
    undoByButton();
    // The record leaves the list although nothing was undone, so it cannot block the undo button
    // for good.
    EXPECT_TRUE(table_->operationList.empty());
    EXPECT_EQ(board(), before);
    EXPECT_EQ(user()->propNum, 2u);
    // The 10 points named in the record are not taken off either.
    EXPECT_EQ(table_->gameScore, 30u);
    EXPECT_FALSE(table_->busy);
  }
}

}  // namespace
