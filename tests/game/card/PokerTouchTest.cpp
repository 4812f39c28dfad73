/*
 * Plays touches on a laid-out table and follows a card through press, drag, release and the way
 * home or to a new column. A card's place is held twice: its parent node is the card it lies on,
 * and the table's moveCells list the cards by column, so the tests check both. Pressing changes
 * just the parent, and a finished move changes the list too. The table's busy flag blocks touches
 * while a card flies or a dropped card slides back. Boards are written as one text per column,
 * such as "Kc Qd 6s", and cards are fetched by rank and suit, with s, h, c and d as 1 to 4.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/InputEvent.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

using engine::TouchPhase;
using engine::Vec2;
using tabletest::tableOf;

// Starts from the table fixture with automatic completion switched off.
class PokerTouchTest : public tabletest::ChosenTableTest {
 protected:
  void SetUp() override {
    ChosenTableTest::SetUp();
    UserData::getInstance()->setAutoCompeleteSwitch(false);
  }
  // A card's position is relative to its parent, and pressing it changes the parent from a card to
  // the table. World coordinates are what can be compared across that change.
  Vec2 worldOf(Poker* c) const { return c->getParent()->convertToWorldSpace(c->getPosition()); }
};

// A sideways finger movement in units, and whether it has to count as a drag.
struct ThresholdCase {
  float distance;
  bool drag;
};

// The limit itself is still a tap: 5 units send the six to the seven, and 6 units make it a drag
// that ends back on the queen. The column sizes tell the two apart, with two cards in column 2
// after a tap and one after a drag.
TEST_F(PokerTouchTest, MovingMoreThanFiveUnitsMakesADrag) {
  // The six has a tap target (the red 7); a drag that goes nowhere slides
  // it back instead.
  const ThresholdCase cases[] = {{0.0f, false}, {5.0f, false}, {6.0f, true}};
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.distance);
    // The board is laid afresh for each case and the six is looked up afterwards, since the case
    // before may have left it on the seven.
    lay(tableOf({"Kc Qd 6s", "7h"}));
    Poker* six = card(6, 1);
    const Vec2 p = centreOfCard(six);
    app().touch(TouchPhase::Began, p);
    app().touch(TouchPhase::Moved, p + Vec2(c.distance, 0));
    app().touch(TouchPhase::Ended, p + Vec2(c.distance, 0));
    // Checked before any time passes, so the flag must be cleared by the release and not by the
    // end of the animation.
    EXPECT_EQ(six->dragged, false) << "cleared at the end of every touch";
    app().advance(0.35f);
    if (c.drag) {
      EXPECT_EQ(six->getParent(), card(12, 4));
      EXPECT_EQ(table_->moveCells[1].size(), 1u);
    } else {
      EXPECT_EQ(six->getParent(), card(7, 2));
      EXPECT_EQ(table_->moveCells[1].size(), 2u);
    }
  }
}

// On the table the card loses the scale it had through its parents, so it takes over the table's
// card scale and a converted position to look unmoved. The column keeps listing it, which leaves
// nothing to undo in moveCells if the touch comes to nothing.
TEST_F(PokerTouchTest, PressingLiftsTheCardOntoTheTableWhereItIs) {
  lay(tableOf({"Kc Qd 6s", "7h"}));
  Poker* six = card(6, 1);
  const Vec2 before = worldOf(six);
  app().touch(TouchPhase::Began, centreOfCard(six));
  EXPECT_TRUE(six->pressed);
  EXPECT_EQ(six->getParent(), table_);
  EXPECT_EQ(table_->getChildren().back(), six) << "drawn above the cards added before";
  EXPECT_FLOAT_EQ(six->getScale(), table_->getCardScale());
  EXPECT_NEAR(worldOf(six).x, before.x, 0.01);
  EXPECT_NEAR(worldOf(six).y, before.y, 0.01);
  EXPECT_EQ(table_->moveCells[0].back(), six) << "lifting changes no cell";
}

TEST_F(PokerTouchTest, ADraggedCardRidesTwentyUnitsAboveTheFinger) {
  lay(tableOf({"Kc Qd 6s", "7h"}));
  Poker* six = card(6, 1);
  const Vec2 p = centreOfCard(six);
  app().touch(TouchPhase::Began, p);
  // The first point is 10 units away and already passes the drag limit. The later ones jump right
  // and down, then left and further down, which shows that the position follows from the current
  // finger point and not from summed movements.
  for (const Vec2 finger : {p + Vec2(10, 0), p + Vec2(40, -30), p + Vec2(-25, -90)}) {
    app().touch(TouchPhase::Moved, finger);
    EXPECT_TRUE(six->dragged);
    const Vec2 expected = table_->convertToNodeSpace(finger) + Vec2(0, Poker::DRAG_LIFT);
    EXPECT_NEAR(six->getPositionX(), expected.x, 0.01);
    EXPECT_NEAR(six->getPositionY(), expected.y, 0.01);
  }
}

TEST_F(PokerTouchTest, ADropOverNothingSlidesBackToRowThreeOfColumnFourIn01Seconds) {
  // A long column, so the spacing of column 4 is its own and not the
  // standard face-up gap.
  lay(tableOf({"", "", "", "Kc Kh Qs Jh 10s 9h 8s 7h 6s 5h 4s 3h 2s"}));
  // The queen is the third card and heads an unbroken run down to the two, so ten cards ride along
  // with her. The king of hearts below her is not part of that run.
  Poker* queen = card(12, 1);
  Poker* underneath = card(13, 2);
  // getCellSpace() counts columns from 1, while moveCells counts from 0: column 4 here is
  // moveCells[3] further down.
  const float space = table_->getCellSpace(4);
  ASSERT_LT(space, table_->faceUpSpace) << "the column is squeezed";
  const Vec2 nowhere(tabletest::ChosenTableTest::cellCentre(table_->moveNode, 7).x, 90);
  dragCardTo(queen, nowhere);
  EXPECT_EQ(queen->getParent(), table_);
  EXPECT_TRUE(table_->busy);
  app().advance(0.05f);
  EXPECT_TRUE(table_->busy) << "touches wait for the slide";
  EXPECT_EQ(queen->getParent(), table_);
  // The total is now 0.11 s, just past the 0.1 s slide.
  app().advance(0.06f);
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(queen->getParent(), underneath);
  // Home is given relative to the card underneath: no sideways offset, and one column gap
  // downwards. The scale is back to 1 because the parent chain supplies the table's scale again.
  EXPECT_NEAR(queen->getPositionX(), 0.0f, 0.01);
  EXPECT_NEAR(queen->getPositionY(), -space, 0.01);
  EXPECT_FLOAT_EQ(queen->getScale(), 1.0f);
  EXPECT_EQ(table_->moveCells[3].size(), 13u);
  EXPECT_EQ(card(11, 2)->getParent(), queen) << "the run came back with it";
}

// The finger moves 3 units, too little for a drag, and lets go elsewhere. The seven of hearts
// would accept the six, so a single card in column 2 shows that a cancelled touch is not taken for
// a tap.
TEST_F(PokerTouchTest, ACancelledTouchSlidesBackWithoutHoldingTheTable) {
  lay(tableOf({"Kc Qd 6s", "7h"}));
  Poker* six = card(6, 1);
  Poker* queen = card(12, 4);
  const Vec2 p = centreOfCard(six);
  app().touch(TouchPhase::Began, p);
  app().touch(TouchPhase::Moved, p + Vec2(3, 0));
  // Released far off the card's picture: the card hears "cancelled".
  app().touch(TouchPhase::Ended, p + Vec2(400, -300));
  // Unlike a dropped drag, this slide leaves the table open to other touches while it runs.
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(six->getParent(), table_);
  app().advance(0.12f);
  EXPECT_EQ(six->getParent(), queen);
  EXPECT_NEAR(six->getPositionY(), -table_->getCellSpace(1), 0.01);
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(table_->moveCells[1].size(), 1u) << "no move";
}

// Two animations overlap here, and busy belongs to the flight alone. The slide did not set the
// flag, so its end after about 0.1 s must leave it as it is, or touches would be let in while the
// five is still on its way to the six of diamonds.
TEST_F(PokerTouchTest, slide_back_end_keeps_a_flight_busy) {
  lay(tableOf({"Kc Qd 6s", "7h", "Kh 5c", "6d"}));
  Poker* six = card(6, 1);
  Poker* five = card(5, 3);
  const Vec2 p = centreOfCard(six);
  app().touch(TouchPhase::Began, p);
  app().touch(TouchPhase::Ended, p + Vec2(400, -300));
  ASSERT_FALSE(table_->busy) << "a cancelled touch slides back without holding the table";
  // While the six slides home, a tapped five starts its flight.
  tapCard(five);
  ASSERT_TRUE(table_->busy);
  app().advance(0.12f);
  ASSERT_EQ(six->getParent(), card(12, 4)) << "the slide is over";
  EXPECT_TRUE(table_->busy) << "the end of the slide must not free the table mid-flight";
  // By now 0.37 s have passed since the tap, enough for the five to land and release the table.
  app().advance(0.25f);
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(five->getParent(), card(6, 4));
}

TEST_F(PokerTouchTest, ACardInsideABrokenRunReactsOnlyByResettingTheIdleTimer) {
  // The run is broken because the nine and the eight are both red. The ten of spades would accept
  // the nine, so its staying put is due to the broken run and not to the lack of a target.
  lay(tableOf({"Kc 9h 8d 7s", "10s"}));
  Poker* nine = card(9, 2);
  engine::Node* home = nine->getParent();
  const Vec2 at = nine->getPosition();
  // Set to a value other than zero so that the reset can be seen.
  table_->idleTime = 5.0f;
  tapCard(nine);
  EXPECT_FLOAT_EQ(table_->idleTime, 0.0f);
  EXPECT_EQ(nine->getParent(), home);
  EXPECT_EQ(nine->getPosition(), at);
  EXPECT_FALSE(table_->busy);
  EXPECT_TRUE(app().sounds().effects().empty()) << "no shake, no sound";
  app().drag(grabPoint(nine), grabPoint(nine) + Vec2(0, -200), 3);
  EXPECT_EQ(nine->getParent(), home);
  EXPECT_EQ(nine->getPosition(), at);
}

struct StateCase {
  int gameState;
  bool moves;
};

// The same tap is repeated in each state, with a seven ready to take the six, so that the state
// alone decides whether it moves.
TEST_F(PokerTouchTest, OnlyAGameInPlayTakesTouches) {
  // 1 before a deal, 2 dealing, 3 playing, 5 over.
  const StateCase cases[] = {{1, false}, {2, false}, {3, true}, {4, false}, {5, false}};
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.gameState);
    lay(tableOf({"Kc 6s", "7h"}));
    table_->gameState = c.gameState;
    Poker* six = card(6, 1);
    tapCard(six);
    app().advance(0.35f);
    EXPECT_EQ(six->getParent() == card(7, 2), c.moves);
    // Puts the table back in play before the next case lays its board.
    table_->gameState = 3;
  }
}

TEST_F(PokerTouchTest, ACardBeingFlippedIgnoresTouchesUntilTheFlipEnds) {
  lay(tableOf({"Kc 6s", "7h"}));
  Poker* six = card(6, 1);
  // Face down again, as in the deal, and turned over.
  six->cardType = Poker::FACE_DOWN;
  // Done by hand, since giving a card the face-down type does not turn its touches off.
  six->setCustomTouchEnabled(false);
  six->showOpenCard();
  EXPECT_EQ(six->cardType, Poker::IN_MOVE_CELL);
  // The two taps fall on either side of the flip's end at 0.4 s: the first comes at 0.35 s and is
  // ignored, the second after 0.42 s and moves the card.
  app().advance(0.35f);
  tapCard(six);
  app().advance(0.02f);
  EXPECT_FALSE(table_->busy) << "still turning: the tap is ignored";
  EXPECT_EQ(six->getParent(), card(13, 3));
  app().advance(0.05f);
  ASSERT_TRUE(six->customTouchEnabled) << "flat again after 0.4 s";
  tapCard(six);
  app().advance(0.35f);
  EXPECT_EQ(six->getParent(), card(7, 2));
}

TEST_F(PokerTouchTest, TheEndOfADragIsIgnoredWhileTheTableIsBusy) {
  // Both moves have a target: the six of spades goes on the seven of hearts, and the five of
  // hearts can then go on that six.
  lay(tableOf({"Kc 6s", "Qd 5h", "7h"}));
  Poker* six = card(6, 1);
  Poker* five = card(5, 2);
  // Start dragging the five, then let a tapped six fly meanwhile.
  const Vec2 p = centreOfCard(five);
  app().touch(TouchPhase::Began, p);
  // The last argument tells the fingers apart. Finger 0 drags the five past the limit while the
  // table is still free, and finger 1 then taps the six, which makes it busy.
  app().touch(TouchPhase::Moved, p + Vec2(0, -30), 0);
  app().touch(TouchPhase::Began, centreOfCard(six), 1);
  app().touch(TouchPhase::Ended, centreOfCard(six), 1);
  ASSERT_TRUE(table_->busy);
  const Vec2 held = five->getPosition();
  app().touch(TouchPhase::Moved, p + Vec2(0, -60), 0);
  EXPECT_EQ(five->getPosition(), held) << "busy: the drag does not follow";
  app().touch(TouchPhase::Ended, p + Vec2(0, -60), 0);
  // An ignored release leaves the five pressed and parented to the table, while its column still
  // lists it. A fresh touch has to cope with that state, which the tap below tries out.
  EXPECT_TRUE(five->pressed) << "the release was not handled";
  EXPECT_EQ(five->getParent(), table_);
  app().advance(0.35f);
  EXPECT_EQ(six->getParent(), card(7, 2));
  // The five is not lost: touched again, it goes on the six.
  tapCard(five);
  app().advance(0.35f);
  EXPECT_EQ(five->getParent(), six);
  EXPECT_EQ(table_->moveCells[2].back(), five);
}

}  // namespace
