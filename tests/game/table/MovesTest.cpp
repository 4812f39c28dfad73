/*
 * Lays small hand-written tables, plays them by taps, drags and direct calls, and checks where the
 * cards end up and what is recorded, scored and heard. A tapped card that finds a target leaves
 * its cell for the table node, flies for 0.3 s while the table is busy, and is then hung on its
 * target, recorded and given its sound. A dropped card goes through the same completion at once.
 * The fixture's helpers compare the cell vectors, the scene graph and the card's own fields, which
 * must agree. Tests that run several cases reuse one table, so they lay it, clear the operation
 * list, act, check, and clear the sound record before the next case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/ParticleSystem.h"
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

enum class Where { Move, Help, Down, Home };

// Cell numbers count from 1, as the cards' own moveCell, helpCell and downCell fields do.
// {Where::Down, 4} is therefore downCells[3], the cell that takes spades in these tests.
struct Place {
  Where where;
  int cell;
};

// Cards are named by face and suit, with suits 1 spades, 2 hearts, 3 clubs and 4 diamonds, so {6,
// 1} is "6s". In tableOf the first list holds the columns, the second the help cells and the third
// the down cells. The last card of a string lies on top: in "Kc 6s" the six can be played and the
// king is covered.
class MovesTest : public tabletest::ChosenTableTest {
 protected:
  // With automatic collection on, an Ace or a 2 uncovered by a move would fly down unasked, and
  // the tests that expect exactly one sound and one recorded operation would fail.
  void SetUp() override {
    ChosenTableTest::SetUp();
    // Each test names the collections it wants; the chain has its own test.
    UserData::getInstance()->setAutoCompeleteSwitch(false);
  }

  // Returns the table's live vector, not a copy, so a reference held across a move shows the cell
  // as it is afterwards. n must be at least 1, because 0 would turn into a huge index in the cast.
  const std::vector<Poker*>& cellsOf(Where where, int n) const {
    switch (where) {
      case Where::Move:
        return table_->moveCells[static_cast<size_t>(n - 1)];
      case Where::Help:
        return table_->helpCells[static_cast<size_t>(n - 1)];
      default:
        return table_->downCells[static_cast<size_t>(n - 1)];
    }
  }
  engine::Node* containerOf(Where where) const {
    return where == Where::Move ? table_->moveNode : where == Where::Help ? table_->helpNode : table_->downNode;
  }

  // The card lies on top of that cell, in the scene graph where the table
  // hangs such a card, with its fields to match.
  void expectOnTop(Poker* c, Place place) {
    // An ASSERT that fails in here leaves this helper but not the test that called it. It is
    // needed because back() on an empty vector is undefined.
    const auto& cell = cellsOf(place.where, place.cell);
    ASSERT_FALSE(cell.empty());
    EXPECT_EQ(cell.back(), c);
    EXPECT_FLOAT_EQ(c->getScale(), 1.0f);
    engine::Node* node = GameScene::cellNode(containerOf(place.where), place.cell);
    const engine::Vec2 centre(node->getContentSize().width / 2, node->getContentSize().height / 2);
    switch (place.where) {
      case Where::Move:
        EXPECT_EQ(c->cardType, Poker::IN_MOVE_CELL);
        EXPECT_EQ(c->moveCell, static_cast<uint64_t>(place.cell));
        // Rows count from 1 at the bottom of the column, so the top card's row equals the column's
        // size: the 6 in "Kc 6s" has row 2.
        EXPECT_EQ(c->row, cell.size());
        // The bottom card hangs on the cell's node. Every later card hangs on the card beneath it,
        // which is why moving the first card of a run carries the rest along.
        if (cell.size() == 1) {
          EXPECT_EQ(c->getParent(), node);
          EXPECT_EQ(c->getPosition(), centre);
        } else {
          EXPECT_EQ(c->getParent(), cell[cell.size() - 2]);
          // The position is relative to the parent card: cards in a column are shifted down, never
          // sideways.
          EXPECT_FLOAT_EQ(c->getPositionX(), 0.0f);
        }
        break;
      case Where::Help:
        EXPECT_EQ(c->cardType, Poker::IN_HELP_CELL);
        EXPECT_EQ(c->helpCell, static_cast<uint64_t>(place.cell));
        EXPECT_EQ(c->getParent(), node);
        EXPECT_EQ(c->getPosition(), centre);
        break;
      case Where::Down:
        EXPECT_EQ(c->cardType, Poker::IN_DOWN_CELL);
        EXPECT_EQ(c->downCell, static_cast<uint64_t>(place.cell));
        EXPECT_EQ(c->getParent(), node);
        EXPECT_EQ(c->getPosition(), centre);
        break;
      case Where::Home:
        break;
    }
  }

  // Tests compare the whole list, so an extra sound fails as surely as a missing or wrong one. It
  // holds what was played since the last clearRecord.
  std::vector<std::string> effectPaths() {
    std::vector<std::string> paths;
    for (const auto& s : app().sounds().effects()) paths.push_back(s.path);
    return paths;
  }

  std::vector<std::string> tips() const { return tabletest::tipWords(table_); }

  // Looks at the table's direct children only, which is where a collection's burst is added.
  size_t particleCount() const {
    size_t n = 0;
    for (engine::Node* child : table_->getChildren()) {
      if (dynamic_cast<engine::ParticleSystem*>(child) != nullptr) ++n;
    }
    return n;
  }
};

// One tap and its full outcome: the cell the card must reach, the operation type recorded for it,
// and the one sound heard on landing.
struct TapCase {
  const char* name;
  ChosenTable table;
  CardId card;
  Place to;
  int kind;
  const char* sound;
};

TEST_F(MovesTest, TapSendsTheCardToTheFirstTargetInDownMoveHelpOrder) {
  // Each table offers a tempting wrong answer. In the first, column 2 is empty and has the lower
  // number, yet the 6s goes to the 7h in column 5. In the third, the black Ace would fit on the
  // red 2h but goes down. In the fourth, no column shows a red 7 and Qd fills help cell 1, so cell
  // 2 is next.
  const TapCase cases[] = {
      {"a non-empty fitting column before an empty one",
       tableOf({"Kc 6s", "", "9d", "9h", "7h"}),
       {6, 1},
       {Where::Move, 5},
       GameScene::MOVE_TO_MOVE,
       "sound/Right.mp3"},
      {"the lowest empty column when none fits",
       tableOf({"Kc 6s", "", "", "9h", "8h"}),
       {6, 1},
       {Where::Move, 2},
       GameScene::MOVE_TO_MOVE,
       "sound/Right.mp3"},
      {"an Ace goes down even when a column takes it",
       tableOf({"Kc As", "2h"}),
       {1, 1},
       {Where::Down, 4},
       GameScene::MOVE_TO_DOWN,
       "sound/score_collect_1.mp3"},
      {"the lowest free help cell when nothing else takes it",
       tableOf({"Kc 6s", "2c", "3c", "4c", "5c", "8c", "9c", "10c"}, {"Qd"}),
       {6, 1},
       {Where::Help, 2},
       GameScene::MOVE_TO_HELP,
       "sound/Right.mp3"},
      {"a help card onto a column",
       tableOf({"6s", "2c"}, {"5h"}),
       {5, 2},
       {Where::Move, 1},
       GameScene::HELP_TO_MOVE,
       "sound/Right.mp3"},
      {"a help card down",
       tableOf({"6s"}, {"", "", "2d"}, {"Ad"}),
       {2, 4},
       {Where::Down, 1},
       GameScene::HELP_TO_DOWN,
       "sound/score_collect_1.mp3"},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    // Starts the count from nothing, so that the size of 1 checked below belongs to this tap
    // alone.
    table_->operationList.clear();
    Poker* moving = card(c.card.face, c.card.suit);
    tapCard(moving);
    // In flight: the card rides on the table, the table is busy, no sound yet.
    EXPECT_EQ(moving->getParent(), table_);
    EXPECT_TRUE(table_->busy);
    EXPECT_FALSE(moving->customTouchEnabled);
    EXPECT_TRUE(effectPaths().empty());
    // The two steps bracket the landing: still flying at 0.25 s, down by 0.30 s.
    app().advance(0.25f);
    EXPECT_EQ(moving->getParent(), table_) << "a flight takes 0.3 s";
    app().advance(0.05f);
    expectOnTop(moving, c.to);
    EXPECT_FALSE(table_->busy);
    EXPECT_TRUE(moving->customTouchEnabled);
    EXPECT_EQ(effectPaths(), std::vector<std::string>{c.sound});
    ASSERT_EQ(table_->operationList.size(), 1u);
    EXPECT_EQ(table_->operationList.back().type, c.kind);
    // The next case expects silence while its card is in flight, so this case's landing sound must
    // go first.
    app().sounds().clearRecord();
  }
}

// The table, not the card, chooses where a released card goes; a refusal
// is only reported, the card's shake or slide back is the card's own.
TEST_F(MovesTest, TheTableChoosesTheTargetAndLeavesARefusedCardAlone) {
  lay(tableOf({"Kc As", "2h"}));
  Poker* ace = card(1, 1);
  ASSERT_TRUE(table_->tapPoke(ace));
  EXPECT_TRUE(table_->busy) << "a tap flies";
  app().advance(0.35f);
  expectOnTop(ace, {Where::Down, 4});

  // Nothing can take the 6s here: no column shows a red 7, none is empty, all four help cells are
  // full, and the spade cell still waits for its Ace.
  lay(tableOf({"Kc 6s", "2c", "3c", "4c", "5c", "8c", "9c", "10c"}, {"Qd", "Jd", "Kd", "Jh"}));
  table_->operationList.clear();
  Poker* six = card(6, 1);
  engine::Node* home = six->getParent();
  const engine::Vec2 at = six->getPosition();
  // Where it lies it overlaps no other cell, and no cell takes it by a tap.
  EXPECT_FALSE(table_->dropPoke(six));
  EXPECT_FALSE(table_->tapPoke(six));
  // The refusal itself must not hold the table. When the same tap comes through a real touch, the
  // table does become busy for the shake, as the test of the refused tap shows.
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(six->getParent(), home);
  EXPECT_EQ(six->getPosition(), at);
  EXPECT_TRUE(effectPaths().empty());
  EXPECT_TRUE(table_->operationList.empty());
}

TEST_F(MovesTest, TapCarriesTheRunAndRecordsWhereItCameFrom) {
  // 9h, 8s and 7d alternate in colour and fall by one, so they move as one run. They go to the 10s
  // in column 3 although column 2 is empty, as a fitting column comes first.
  lay(tableOf({"Kc 9h 8s 7d", "", "10s", "4c"}));
  table_->operationList.clear();
  Poker* nine = card(9, 2);
  tapCard(nine);
  app().advance(0.35f);
  const auto& column = table_->moveCells[2];
  ASSERT_EQ(column.size(), 4u);
  EXPECT_EQ(column[1], nine);
  EXPECT_EQ(column[2], card(8, 1));
  EXPECT_EQ(column[3], card(7, 4));
  // Starts at index 1 because the 10s keeps index 0 and row 1. The 9h at index 1 gets row 2, and
  // the 7d at index 3 gets row 4.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(column[i]->row, i + 1);
    EXPECT_EQ(column[i]->moveCell, 3u);
  }
  EXPECT_EQ(card(8, 1)->getParent(), nine) << "the run still hangs together";
  EXPECT_EQ(table_->moveCells[0].size(), 1u);
  // Three cards moved, but a run is one operation. Its rows are those of the run's first card: the
  // 9h left row 2 of column 1 and landed in row 2 of column 3.
  ASSERT_EQ(table_->operationList.size(), 1u);
  const GameScene::Operation_Info& op = table_->operationList.back();
  EXPECT_EQ(op.type, GameScene::MOVE_TO_MOVE);
  EXPECT_EQ(op.fromMoveCell, 1);
  EXPECT_EQ(op.fromMoveRow, 2);
  EXPECT_EQ(op.toMoveCell, 3);
  EXPECT_EQ(op.toMoveRow, 2);
  EXPECT_EQ(op.score, 0);
  // The text lists a column from the bottom up with "|" between cards, and each entry begins with
  // face and suit, so 10,1 is the 10s. Source and target column must both be rewritten after a
  // move.
  EXPECT_EQ(table_->moveStrList[0], "13,3,2");
  EXPECT_EQ(table_->moveStrList[2], "10,1,2|9,2,2|8,1,2|7,4,2");
}

TEST_F(MovesTest, ATouchDuringAFlightDoesNothing) {
  lay(tableOf({"Kc 6s", "7h", "Qd 5h"}));
  Poker* six = card(6, 1);
  Poker* five = card(5, 2);
  // Parent and position are taken before the flight, since a card that was lifted, even for a
  // moment, would hang somewhere else.
  engine::Node* fiveParent = five->getParent();
  const engine::Vec2 fiveAt = five->getPosition();
  tapCard(six);
  app().advance(0.1f);
  ASSERT_TRUE(table_->busy);
  // The five would fit on the six; during the flight it must not even lift.
  tapCard(five);
  EXPECT_EQ(five->getParent(), fiveParent);
  EXPECT_EQ(five->getPosition(), fiveAt);
  // Tries a drag as well as a tap, since a guard against taps alone would still let the card be
  // pulled away.
  app().drag(grabPoint(five), grabPoint(five) + engine::Vec2(0, 200), 2);
  EXPECT_EQ(five->getParent(), fiveParent);
  // Touching the flying card itself does nothing either.
  tapCard(six);
  app().advance(0.3f);
  expectOnTop(six, {Where::Move, 2});
  expectOnTop(five, {Where::Move, 3});
  // One landing sound for all these touches shows that tapping the flying card neither restarted
  // its flight nor began a second one.
  EXPECT_EQ(app().sounds().effectCount("sound/Right.mp3"), 1u);
}

TEST_F(MovesTest, ARefusedTapShakesPlaysWrongAndHoldsTheTableFor018Seconds) {
  // The same full table as in the direct tapPoke test, but here the tap arrives as a touch, so the
  // card's own answer to the refusal can be seen.
  lay(tableOf({"Kc 6s", "2c", "3c", "4c", "5c", "8c", "9c", "10c"}, {"Qd", "Jd", "Kd", "Jh"}));
  Poker* six = card(6, 1);
  Poker* three = card(3, 3);
  engine::Node* home = six->getParent();
  const engine::Vec2 at = six->getPosition();
  tapCard(six);
  EXPECT_EQ(six->getParent(), home) << "back on its home node at once";
  EXPECT_TRUE(table_->busy);
  EXPECT_EQ(effectPaths(), std::vector<std::string>{"sound/Wrong.mp3"});
  // Left, back, right, back: 0.015 s each, three times.
  bool movedLeft = false;
  bool movedRight = false;
  // Eight frames at 60 a second come to about 0.13 s, short of the 0.18 s shake, so the table must
  // still be busy after the loop. The 0.1 s added later passes the end.
  for (int f = 0; f < 8; ++f) {
    app().frames(1);
    // Once set, each flag stays set: a frame need not catch the furthest point of a swing, so one
    // frame more than 1 unit off on each side is enough. The limits below allow 8 units, plus a
    // little for rounding.
    movedLeft = movedLeft || six->getPositionX() < at.x - 1;
    movedRight = movedRight || six->getPositionX() > at.x + 1;
    EXPECT_GE(six->getPositionX(), at.x - 8.01f);
    EXPECT_LE(six->getPositionX(), at.x + 8.01f);
  }
  EXPECT_TRUE(movedLeft);
  EXPECT_TRUE(movedRight);
  ASSERT_TRUE(table_->busy);
  tapCard(three);
  EXPECT_EQ(three->getParent(), GameScene::cellNode(table_->moveNode, 3)) << "touches wait for the shake";
  app().advance(0.1f);
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(six->getParent(), home);
  EXPECT_NEAR(six->getPositionX(), at.x, 0.01);
  EXPECT_NEAR(six->getPositionY(), at.y, 0.01);
  EXPECT_EQ(table_->operationList.size(), 0u);
}

// What the next collection in an unbroken series earns and which sound goes with it.
struct CollectStep {
  int points;
  const char* sound;
};

TEST_F(MovesTest, ConsecutiveCollectionsScoreTheComboAndCycleTheSounds) {
  // The spades lie with the Ace on top and the Jack lowest, so each collection uncovers the next
  // card that fits. Kc stands by to take the Qd at the end.
  lay(tableOf({"Qd Js 10s 9s 8s 7s 6s 5s 4s 3s 2s As", "Kc"}));
  table_->operationList.clear();
  // The first collection earns 10, the second to fifth 15, and those from the sixth on 20. There
  // are ten sounds, so the eleventh collection plays number 1 again while its score stays at 20.
  const CollectStep steps[] = {
      {10, "sound/score_collect_1.mp3"},  {15, "sound/score_collect_2.mp3"}, {15, "sound/score_collect_3.mp3"},
      {15, "sound/score_collect_4.mp3"},  {15, "sound/score_collect_5.mp3"}, {20, "sound/score_collect_6.mp3"},
      {20, "sound/score_collect_7.mp3"},  {20, "sound/score_collect_8.mp3"}, {20, "sound/score_collect_9.mp3"},
      {20, "sound/score_collect_10.mp3"}, {20, "sound/score_collect_1.mp3"}};
  // Serves both as the card to tap and as the combo expected after it, because the spade of face n
  // is the n-th card collected in a row.
  int face = 1;
  for (const CollectStep& s : steps) {
    SCOPED_TRACE(face);
    app().sounds().clearRecord();
    tapCard(card(face, 1));
    app().advance(0.35f);
    expectOnTop(card(face, 1), {Where::Down, 4});
    EXPECT_EQ(table_->combo, face);
    EXPECT_EQ(table_->operationList.back().score, s.points);
    EXPECT_EQ(table_->operationList.back().toDownCell, 4);
    EXPECT_EQ(effectPaths(), std::vector<std::string>{s.sound});
    ++face;
  }
  EXPECT_EQ(table_->downStrList[3], "1,1|2,1|3,1|4,1|5,1|6,1|7,1|8,1|9,1|10,1|11,1");

  // Any move to a column resets the combo: the next collection scores 10.
  tapCard(card(12, 4));
  app().advance(0.35f);
  EXPECT_EQ(table_->combo, 0);
  // The red queen fits on the black king. It cannot go down first, because the diamond cell is
  // still empty and needs its Ace.
  expectOnTop(card(12, 4), {Where::Move, 2});
}

TEST_F(MovesTest, AMoveToAHelpCellResetsTheCombo) {
  // Every column is occupied and none shows a black 6, so once the Ace is collected the 5d can
  // only go to a help cell, the first of which is free.
  lay(tableOf({"Kc As", "Qh 5d", "2c", "3c", "4c", "8c", "9c", "10c"}));
  tapCard(card(1, 1));
  app().advance(0.35f);
  ASSERT_EQ(table_->combo, 1);
  tapCard(card(5, 4));
  app().advance(0.35f);
  expectOnTop(card(5, 4), {Where::Help, 1});
  EXPECT_EQ(table_->combo, 0);
}

TEST_F(MovesTest, ACollectionBurstsParticlesOverTheDownCell) {
  lay(tableOf({"Kc Ah"}));
  tapCard(card(1, 2));
  // Just past the 0.3 s flight: the Ace has landed and its burst has begun but not yet finished.
  app().advance(0.32f);
  ASSERT_EQ(particleCount(), 1u);
  engine::ParticleSystem* burst = nullptr;
  for (engine::Node* child : table_->getChildren()) {
    if (auto* p = dynamic_cast<engine::ParticleSystem*>(child)) burst = p;
  }
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->getLocalZOrder(), GameScene::DOWN_EFFECT_Z);
  EXPECT_TRUE(burst->isAutoRemoveOnFinish());
  // The burst is a child of the table, so its position is in the table's coordinates and the
  // cell's centre has to be converted before the two are compared.
  const engine::Vec2 centre = table_->convertToNodeSpace(cellCentre(table_->downNode, 3));
  EXPECT_NEAR(burst->getPositionX(), centre.x, 0.01);
  EXPECT_NEAR(burst->getPositionY(), centre.y, 0.01);
  // The effect lasts well under two seconds and takes itself away.
  app().advance(2.0f);
  EXPECT_EQ(particleCount(), 0u);
}

TEST_F(MovesTest, AutomaticCollectionFollowsAMoveFlightByFlight) {
  UserData::getInstance()->setAutoCompeleteSwitch(true);
  // Moving the 5s onto the 6h uncovers the Ah, and the Ah going down lets the 2h follow. Kc then
  // has no place to go, which ends the chain.
  lay(tableOf({"Ah 5s", "6h", "Kc 2h"}));
  tapCard(card(5, 1));
  app().advance(0.32f);
  expectOnTop(card(5, 1), {Where::Move, 2});
  // The Ace now on top flies down by itself, then the 2 after it.
  EXPECT_TRUE(table_->busy);
  // Each further flight also takes 0.3 s and starts when the one before it lands, so these steps
  // keep the 0.02 s lead gained above and look just after each landing.
  app().advance(0.3f);
  expectOnTop(card(1, 2), {Where::Down, 3});
  app().advance(0.3f);
  expectOnTop(card(2, 2), {Where::Down, 3});
  app().advance(0.3f);
  EXPECT_FALSE(table_->busy);
  // The move to a column left the combo at 0, and the two automatic collections count like tapped
  // ones.
  EXPECT_EQ(table_->combo, 2);
}

// Drops: the card's centre is dragged onto a point and released there.
TEST_F(MovesTest, ADropOverALegalColumnAndALegalDownCellGoesDown) {
  // The black Ace may lie on the red 2h and may also go to down cell 2, which takes clubs. Dropped
  // over both, it must choose the down cell.
  lay(tableOf({"Kh Ac", "Qd", "2h"}));
  Poker* ace = card(1, 3);
  const engine::Vec2 down2 = cellCentre(table_->downNode, 2);
  const engine::Vec2 top3 = centreOfCard(card(2, 2));
  const engine::Vec2 between = (down2 + top3) * 0.5f;
  // Both boxes must reach the card there, or the case tests nothing.
  ASSERT_LE(std::abs(between.x - down2.x), tabletest::kCardW);
  // Two boxes of a card's size meet while their centres are no more than a card's width and height
  // apart. The midpoint is equally far from both targets, so measuring to the down cell covers the
  // column too.
  ASSERT_LE(std::abs(between.y - down2.y), tabletest::kCardH);
  dragCardTo(ace, between);
  // A drop completes at once: no flight, no busy.
  expectOnTop(ace, {Where::Down, 2});
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(effectPaths(), std::vector<std::string>{"sound/score_collect_1.mp3"});
  EXPECT_TRUE(tips().empty());
}

TEST_F(MovesTest, ADropOverTwoIllegalColumnsTipsOnlyForTheLowerOne) {
  // Both columns refuse the 6h for different reasons, so the tip shows which one was asked: 7d in
  // column 3 has the wrong colour, 8s in column 4 the wrong rank. "Lower" means the lower column
  // number.
  lay(tableOf({"Kc 6h", "Qs", "7d", "8s"}));
  Poker* six = card(6, 2);
  engine::Node* home = six->getParent();
  const engine::Vec2 between = (centreOfCard(card(7, 4)) + centreOfCard(card(8, 1))) * 0.5f;
  // Both cards are the first in their columns and so lie at the same height. Only the sideways
  // distance needs checking.
  ASSERT_LE(std::abs(between.x - centreOfCard(card(7, 4)).x), tabletest::kCardW);
  dragCardTo(six, between);
  EXPECT_EQ(tips(), std::vector<std::string>{"Wrong colour"});
  // Refused: it slides back in 0.1 s and the table waits meanwhile.
  EXPECT_TRUE(table_->busy);
  EXPECT_EQ(six->getParent(), table_);
  app().advance(0.12f);
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(six->getParent(), home);
  EXPECT_NEAR(six->getPositionX(), 0.0f, 0.01);
  // Relative to Kc, its parent once more, the 6h belongs straight below by one card spacing of
  // column 1.
  EXPECT_NEAR(six->getPositionY(), -table_->getCellSpace(1), 0.01);
  EXPECT_TRUE(effectPaths().empty()) << "a refused drop is silent";
}

TEST_F(MovesTest, ADropOverAnIllegalColumnAndALegalDownCellGoesDownAndStillTips) {
  lay(tableOf({"Kh Ac", "Qd", "Kd"}));
  Poker* ace = card(1, 3);
  const engine::Vec2 down2 = cellCentre(table_->downNode, 2);
  const engine::Vec2 between = (down2 + centreOfCard(card(13, 4))) * 0.5f;
  dragCardTo(ace, between);
  expectOnTop(ace, {Where::Down, 2});
  // The colours would do, but an Ace does not go on a king. The tip for the column appears even
  // though the drop succeeds on the down cell.
  EXPECT_EQ(tips(), std::vector<std::string>{"Wrong rank"});
}

// Like TapCase, but it also names the cell the card is released over, apart from the cell where it
// must end up.
struct DropCase {
  const char* name;
  ChosenTable table;
  CardId card;
  Place over;  // the cell whose centre (or top card) the card is dropped on
  Place to;
  int kind;
};

TEST_F(MovesTest, ADropCompletesOntoTheCellUnderTheCard) {
  const DropCase cases[] = {
      {"onto a fitting top card",
       tableOf({"Kc 6h", "Qs", "Kd", "7s"}),
       {6, 2},
       {Where::Move, 4},
       {Where::Move, 4},
       GameScene::MOVE_TO_MOVE},
      {"onto an empty column",
       tableOf({"Kc 6h", "Qs", "Kd", ""}),
       {6, 2},
       {Where::Move, 4},
       {Where::Move, 4},
       GameScene::MOVE_TO_MOVE},
      {"into a help cell",
       tableOf({"Kc 6h", "Qs"}),
       {6, 2},
       {Where::Help, 3},
       {Where::Help, 3},
       GameScene::MOVE_TO_HELP},
      {"from a help cell onto a column",
       tableOf({"Kc", "Qs", "Kd", "7s"}, {"6h"}),
       {6, 2},
       {Where::Move, 4},
       {Where::Move, 4},
       GameScene::HELP_TO_MOVE},
      {"from a help cell down",
       tableOf({"Kc"}, {"", "2s"}, {"", "", "", "As"}),
       {2, 1},
       {Where::Down, 4},
       {Where::Down, 4},
       GameScene::HELP_TO_DOWN},
      {"onto the top card of a long column",
       tableOf({"Kc 6h", "Qs", "Kd", "Kh Qc Jd 10s 9d 8c 7s"}),
       {6, 2},
       {Where::Move, 4},
       {Where::Move, 4},
       GameScene::MOVE_TO_MOVE},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    table_->operationList.clear();
    Poker* moving = card(c.card.face, c.card.suit);
    const auto& target = cellsOf(c.over.where, c.over.cell);
    // Cards in a column hang lower with each row, so a filled column is aimed at by its top card:
    // in the long column the 7s is six cards below the Kh. The point has to be worked out before
    // the drop, after which back() would be the dropped card itself.
    const engine::Vec2 at = c.over.where == Where::Move && !target.empty()
                                ? centreOfCard(target.back())
                                : cellCentre(containerOf(c.over.where), c.over.cell);
    dragCardTo(moving, at);
    expectOnTop(moving, c.to);
    EXPECT_FALSE(table_->busy);
    ASSERT_EQ(table_->operationList.size(), 1u);
    EXPECT_EQ(table_->operationList.back().type, c.kind);
    app().advance(0.3f);
    app().sounds().clearRecord();
  }
}

TEST_F(MovesTest, AnUndoneCollectionRecordsNothingPlaysNothingAndEndsTheCombo) {
  lay(tableOf({"Kc As", "Qd"}));
  table_->operationList.clear();
  tapCard(card(1, 1));
  app().advance(0.35f);
  ASSERT_EQ(table_->combo, 1);
  // Shows that there was a record before the undo, so the empty list checked later means that it
  // was taken away and nothing was put in its place.
  ASSERT_EQ(table_->operationList.size(), 1u);
  app().sounds().clearRecord();
  engine::Node* undo = table_->menuRoot->getChildByName("menu")->getChildByName("back");
  ASSERT_TRUE(app().tap(undo));
  app().advance(0.35f);
  // The undo flies the Ace back through the same completion, in undo mode.
  expectOnTop(card(1, 1), {Where::Move, 1});
  EXPECT_EQ(table_->combo, 0);
  EXPECT_TRUE(table_->operationList.empty()) << "undo mode records nothing";
  EXPECT_EQ(app().sounds().effectCount("sound/Right.mp3"), 0u);
  // Searches for part of the name, so any of the ten collection sounds is caught, while sounds
  // with other names may play.
  for (const auto& sound : app().sounds().effects()) {
    EXPECT_EQ(sound.path.find("score_collect"), std::string::npos) << sound.path;
  }
}

// Completions handed a card that is not where the move needs it (the move
// rules never ask for these): nothing changes, nothing is recorded, and the
// clock does not start.
TEST_F(MovesTest, ACompletionWithInconsistentInputChangesNothing) {
  using Completion = void (*)(GameScene*, Poker*, unsigned long);
  // Lambdas that capture nothing convert to plain function pointers, which gives the three
  // completions one signature and lets a case name the one it calls.
  const Completion movePoke = [](GameScene* t, Poker* c, unsigned long n) { t->movePoke(c, n, false); };
  const Completion helpPoke = [](GameScene* t, Poker* c, unsigned long n) { t->helpPoke(c, n, false); };
  const Completion downPoke = [](GameScene* t, Poker* c, unsigned long n) { t->downPoke(c, n, false); };
  struct Case {
    const char* name;
    ChosenTable table;
    CardId card;
    Completion complete;
    unsigned long target;
  };
  // In the first case source and target are the same column. In the others the card is covered:
  // taking the Kc from under the 6h, or the As from under the 2s on its down cell, would tear a
  // card out of the middle of a cell.
  const Case cases[] = {
      {"a run onto its own column", tableOf({"Kc 6h", "Qs"}), {6, 2}, movePoke, 1},
      {"a card from under the top into a help cell", tableOf({"Kc 6h"}), {13, 3}, helpPoke, 1},
      {"a card from under the top home", tableOf({"2s As"}), {2, 1}, downPoke, 4},
      {"a foundation card from under the top onto a column",
       tableOf({"Kc"}, {}, {"", "", "", "As 2s"}),
       {1, 1},
       movePoke,
       2},
      {"a foundation card from under the top into a help cell",
       tableOf({"Kc"}, {}, {"", "", "", "As 2s"}),
       {1, 1},
       helpPoke,
       1},
  };
  UserData* user = UserData::getInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay(c.table);
    table_->operationList.clear();
    table_->operationStr.clear();
    // Copied afresh for each case, so the check is that the count does not change, whatever it was
    // before.
    const uint64_t games = user->gameTimes;
    // A copy of all three kinds of cell as text, taken after the table is laid. Comparing all of
    // them also catches a card that vanished from one cell or turned up in another.
    const auto cellsBefore =
        std::vector<std::vector<std::string>>{table_->moveStrList, table_->helpStrList, table_->downStrList};
    c.complete(table_, card(c.card.face, c.card.suit), c.target);
    // The extra parentheses keep the commas inside the braces from splitting this into more macro
    // arguments than EXPECT_EQ takes.
    EXPECT_EQ((std::vector<std::vector<std::string>>{table_->moveStrList, table_->helpStrList, table_->downStrList}),
              cellsBefore);
    EXPECT_TRUE(table_->operationList.empty());
    EXPECT_EQ(table_->gameSteps, 0u);
    // The clock and the start of the game are checked apart from the cells, since a completion
    // could refuse the card and still have begun the game before it did.
    EXPECT_FALSE(table_->clockRunning) << "a refused completion must not start the clock";
    EXPECT_FALSE(table_->gameStarted);
    EXPECT_EQ(user->gameTimes, games);
  }
}

TEST_F(MovesTest, EveryCompletedMoveIsSaved) {
  lay(tableOf({"Kc 6h", "7s"}));
  tapCard(card(6, 2));
  app().advance(0.35f);
  // Has to come before the reads below, which look in the store and not at the table's own
  // strings.
  drainWrites();
  // The keys count columns from 0, so save_move0 is column 1, left with its king, and save_move1
  // is column 2, where the 6h now follows the 7s.
  EXPECT_EQ(store().getStringForKey("save_move0", ""), "13,3,2");
  EXPECT_EQ(store().getStringForKey("save_move1", ""), "7,1,2|6,2,2");
}

}  // namespace
