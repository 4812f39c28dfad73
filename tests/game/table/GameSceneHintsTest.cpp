/*
 * Checks the hints of the table: which moves are offered and in what order, how one is shown, and
 * when hints come unasked. Each test writes a hand-made position to the store and creates the
 * table, which restores it and builds the hint list. A hint is drawn as a ghost, a copy of the
 * card or run that glides to its target and vanishes, while the cards stay where they are. With no
 * move to show, a free help cell blinks or a message appears. The button walks through the list by
 * an index that the automatic hint leaves alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/data/AssetNames.h"
#include "game/data/swCsvMgr.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "game/table/TableTestSupport.h"

namespace {

using savedtable::Position;
using Tip = GameScene::Tips_info;

// Eight full columns and a mixed cellar, worked out by hand: one collection,
// one freeing move, a help card onto a column, useful column moves (a run
// of three among them) and a card that would leave its built pair.
Position crowded() {
  Position p;
  // Each string is one column from the bottom card to the top, and each entry begins with face and
  // suit. Suits 1 and 3 are the black spades and clubs, 2 and 4 the red hearts and diamonds. The
  // first column is thus the king of clubs with the ace of diamonds on top.
  p.move = {"13,3,2|1,4,2", "9,2,2", "8,1,2", "10,3,2|9,4,2|8,3,2", "1,1,2|12,4,2", "11,2,2", "7,2,2", "4,1,2"};
  p.help = {"10,1", "", "2,4", ""};
  return p;
}

// Exactly three hints: the 7 of hearts from help cell 4 onto the 8 of
// spades, and each black 8 onto the 9 of hearts. No help cell is free.
Position threeHints() {
  Position p;
  // The 7 of hearts would fit on the 8 of clubs in column 3 as well, yet a help card gives one
  // hint, for the first column that takes it. A column card gives one for each column that fits,
  // as the 7 of hearts in crowded() does.
  p.move = {"9,2,2", "8,1,2", "8,3,2", "3,1,2", "5,3,2", "6,1,2", "11,1,2", "12,3,2"};
  p.help = {"13,1", "13,3", "12,1", "7,2"};
  return p;
}

// Nothing can move: black cards only, no Ace in sight.
Position stuck(bool freeHelpCell2) {
  Position p;
  // All cards are spades, so none can be laid on another. Even with help cell 2 free the hint list
  // stays empty: merely parking a card there is not offered as a hint.
  p.move = {"2,1,2", "3,1,2", "4,1,2", "5,1,2", "6,1,2", "7,1,2", "8,1,2", "9,1,2"};
  p.help = {"10,1", freeHelpCell2 ? "" : "11,1", "12,1", "13,1"};
  return p;
}

class GameSceneHintsTest : public tabletest::TableTest {
 protected:
  GameSceneHintsTest() {
    tabletest::writeMoveAssets(dir_);
    std::ofstream(dir_ / "csv/language.csv", std::ios::app) << "112,no moves,CNone,No moves,TNone\n"
                                                            << "113,gift,CGift,Two props for you,TGift\n";
    std::filesystem::copy_file(std::filesystem::path(FREECELL_SOURCE_DIR) / "assets" / asset::FRAME_PICTURE,
                               dir_ / asset::FRAME_PICTURE);
  }

  // The position has to be stored before the table is created, as that is when it is read. A
  // restored game is in state 3 at once, without a deal to wait for. The state is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  GameScene* launchOn(const Position& p) {
    savedtable::writePosition(store(), p);
    GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    if (t == nullptr) return nullptr;
    scene()->addChild(t);
    EXPECT_EQ(t->gameState, 3) << "the position did not restore";
    return t;
  }
  // These helpers count columns, rows and cells from 1, like the numbers in the hints, and turn
  // them into indexes. They need the place to be occupied.
  Poker* top(GameScene* t, int column) { return t->moveCells[static_cast<size_t>(column - 1)].back(); }
  Poker* at(GameScene* t, int column, int row) {
    return t->moveCells[static_cast<size_t>(column - 1)][static_cast<size_t>(row - 1)];
  }
  Poker* help(GameScene* t, int cell) { return t->helpCells[static_cast<size_t>(cell - 1)].front(); }
  bool pressTip() { return app().tap(app().find("GameScene/menuRoot/menu/tip")); }
  // The ghost copies on the table (hint animations under way).
  std::vector<engine::Node*> ghosts(GameScene* t) {
    std::vector<engine::Node*> out;
    for (engine::Node* child : t->getChildren()) {
      // A ghost is known by its drawing order together with not being a Poker, so a real card
      // raised to the same order would not be counted.
      if (child->getLocalZOrder() == GameScene::TIPS_GHOST_Z && dynamic_cast<Poker*>(child) == nullptr) {
        out.push_back(child);
      }
    }
    return out;
  }
  // Hint targets are given in the table's own coordinates, while cells are nested deeper, so the
  // centre takes the way through world coordinates.
  engine::Vec2 tableCentreOf(GameScene* t, engine::Node* node) {
    const engine::Size s = node->getContentSize();
    return t->convertToNodeSpace(node->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2)));
  }
  std::string language(int id) { return swCsvMgr::GetInst()->GetCsvLanguage()->getByID(id); }
  std::string messageText(engine::Node* message) {
    auto* text = dynamic_cast<engine::ui::Text*>(message->getChildByName("text"));
    // The placeholder makes a missing text node show up as a readable mismatch instead of a null
    // access.
    return text != nullptr ? text->getString() : "<no text>";
  }
};

// Compares field by field and names the index, so a failure tells which hint and which part of it
// differs.
void expectTip(const Tip& tip, const Tip& expected, size_t index) {
  EXPECT_EQ(tip.card, expected.card) << "tip " << index;
  EXPECT_EQ(tip.toMoveCell, expected.toMoveCell) << "tip " << index;
  EXPECT_EQ(tip.count, expected.count) << "tip " << index;
  EXPECT_EQ(tip.toHelpCell, expected.toHelpCell) << "tip " << index;
  EXPECT_EQ(tip.toDownCell, expected.toDownCell) << "tip " << index;
  EXPECT_EQ(tip.type, expected.type) << "tip " << index;
}

TEST_F(GameSceneHintsTest, HintListIsRankedCollectionsFreeingHelpCardsUsefulThenTheRest) {
  GameScene* t = launchOn(crowded());
  ASSERT_NE(t, nullptr);
  // The values are card, target column, number of cards, target help cell, target down cell and
  // kind of move. Targets count from 1, and 0 means the move does not go there. The fourth column
  // shows the ranking well: its whole run of three is offered fifth, its top card alone comes
  // last.
  const std::vector<Tip> expected = {
      {top(t, 1), 0, 1, 0, 1, GameScene::MOVE_TO_DOWN},    // the Ace of diamonds home
      {top(t, 5), 0, 1, 2, 0, GameScene::MOVE_TO_HELP},    // frees the Ace of spades; help cell 1 is full
      {help(t, 1), 6, 1, 0, 0, GameScene::HELP_TO_MOVE},   // 10 of spades onto the jack of hearts
      {top(t, 3), 2, 1, 0, 0, GameScene::MOVE_TO_MOVE},    // 8 of spades onto the 9 of hearts
      {at(t, 4, 1), 6, 3, 0, 0, GameScene::MOVE_TO_MOVE},  // the run of three onto the jack
      {top(t, 7), 3, 1, 0, 0, GameScene::MOVE_TO_MOVE},   {top(t, 7), 4, 1, 0, 0, GameScene::MOVE_TO_MOVE},
      {top(t, 4), 2, 1, 0, 0, GameScene::MOVE_TO_MOVE},  // would break the 9 of diamonds' pair: last
  };
  ASSERT_EQ(t->tipsList.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) expectTip(t->tipsList[i], expected[i], i);
  EXPECT_EQ(t->tipsIndex, 0);

  // Rebuilding the list must start the button over at the first hint and must replace the old
  // entries; appending would double the size.
  t->tipsIndex = 5;
  t->updataTipList();
  EXPECT_EQ(t->tipsIndex, 0);
  EXPECT_EQ(t->tipsList.size(), expected.size());
}

TEST_F(GameSceneHintsTest, EmptyTableHasNoHints) {
  store().setBoolForKey("first_time", false);
  GameScene* t = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
  scene()->addChild(t);
  // No time has passed since the deal began, so the columns hold no cards yet. The made-up hint
  // and index show that old hints are dropped even when no new ones can be found.
  t->tipsList.push_back({});
  t->tipsIndex = 3;
  t->updataTipList();
  EXPECT_TRUE(t->tipsList.empty());
  EXPECT_EQ(t->tipsIndex, 0);
}

TEST_F(GameSceneHintsTest, TipTargetsAreWhereTheCardWouldRest) {
  GameScene* t = launchOn(crowded());
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->tipsList.size(), 4u);
  EXPECT_EQ(t->tipTarget(t->tipsList[0]), tableCentreOf(t, GameScene::cellNode(t->downNode, 1)));
  EXPECT_EQ(t->tipTarget(t->tipsList[1]), tableCentreOf(t, GameScene::cellNode(t->helpNode, 2)));
  // Onto a column: where its next card would lie, one spacing below its top.
  Poker* jack = top(t, 6);
  // The jack's position is relative to its parent, so the spacing is taken off there and the point
  // is then carried over to the table.
  EXPECT_EQ(t->tipTarget(t->tipsList[2]), t->convertToNodeSpace(jack->getParent()->convertToWorldSpace(
                                              jack->getPosition() - engine::Vec2(0, t->getCellSpace(6)))));
  // Onto an empty column: its centre.
  Tip toEmpty{top(t, 8), 7, 1, 0, 0, GameScene::MOVE_TO_MOVE};
  // Only the list is emptied and the card's node stays in the cell, which is enough because an
  // empty column is recognised by its list.
  t->moveCells[6].clear();
  EXPECT_EQ(t->tipTarget(toEmpty), tableCentreOf(t, GameScene::cellNode(t->moveNode, 7)));
  // For a kind of move without a target of its own the result is the origin.
  EXPECT_EQ(t->tipTarget({top(t, 8), 0, 1, 0, 0, GameScene::DOWN_TO_HELP}), engine::Vec2(0, 0));
}

TEST_F(GameSceneHintsTest, GhostOfARunIsFramedAndGlidesToItsTarget) {
  GameScene* t = launchOn(crowded());
  ASSERT_NE(t, nullptr);
  // The fifth hint is the run from the 10 of clubs to the 8 of clubs. It is copied so that the
  // later checks do not depend on the list.
  const Tip run = t->tipsList[4];
  ASSERT_EQ(run.count, 3);
  Poker* card = run.card;
  // Taken before the animation begins, since the ghost must appear exactly over the real card.
  const engine::Vec2 start = t->convertToNodeSpace(card->getParent()->convertToWorldSpace(card->getPosition()));
  t->showTipAnimation(run, 0.5f, 0.15f);

  const auto found = ghosts(t);
  ASSERT_EQ(found.size(), 1u);
  auto* ghost = dynamic_cast<engine::ui::Widget*>(found[0]);
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->getPosition(), start);
  EXPECT_FLOAT_EQ(ghost->getScale(), t->getCardScale());
  EXPECT_TRUE(ghost->isCascadeOpacityEnabled());
  // The copy carries the cards lying on the run's bottom card.
  int cardsCopied = 0;
  // Visits the ghost and all nodes below it with a stack. Every node has to pass opacity on to its
  // children, otherwise parts of the copy would stay solid while the ghost fades.
  std::vector<engine::Node*> walk = {ghost};
  engine::ui::ImageView* frame = nullptr;
  while (!walk.empty()) {
    engine::Node* n = walk.back();
    walk.pop_back();
    EXPECT_TRUE(n->isCascadeOpacityEnabled());
    for (engine::Node* c : n->getChildren()) walk.push_back(c);
    auto* image = dynamic_cast<engine::ui::ImageView*>(n);
    if (image != nullptr && image->getTextureFile() == asset::FRAME_PICTURE) frame = image;
    // Each copied card brings one front picture, so counting these pictures counts the cards.
    cardsCopied += image != nullptr && image->getTextureFile() == "card_front.png";
  }
  EXPECT_EQ(cardsCopied, 3);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getParent(), ghost);
  EXPECT_TRUE(frame->isScale9Enabled());
  // The insets mark the middle part that may stretch. The border around it keeps its size, so the
  // frame can grow taller for a run without distorted corners.
  EXPECT_EQ(frame->getCapInsets().origin, engine::Vec2(20, 20));
  EXPECT_EQ(frame->getCapInsets().size, engine::Size(69, 98));
  // Each of the two cards on top adds one spacing to the visible height. The frame grows by that
  // sum and moves down by half of it, which keeps its upper edge level with that of the run's
  // first card.
  const float e = 2 * t->getCellSpace(4);  // two cards lie on it
  EXPECT_EQ(frame->getContentSize(), engine::Size(tabletest::kCardW, tabletest::kCardH + e));
  EXPECT_EQ(frame->getPosition(), engine::Vec2(0, -e / 2));

  // The glide takes 0.5 s, so at 0.55 s the ghost rests on its target; 0.3 s later it has faded
  // and been removed.
  app().advance(0.55f);
  ASSERT_EQ(ghosts(t).size(), 1u);
  EXPECT_EQ(ghost->getPosition(), t->tipTarget(run));
  app().advance(0.3f);
  EXPECT_TRUE(ghosts(t).empty());
  EXPECT_FALSE(t->tipsShowing);
  // The cards themselves never moved.
  EXPECT_EQ(GameScene::moveCellText(t->moveCells[3]), crowded().move[3]);
}

TEST_F(GameSceneHintsTest, ButtonCyclesThroughTheHints) {
  GameScene* t = launchOn(threeHints());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->tipsList.size(), 3u);
  EXPECT_EQ(t->tipsList[0].type, GameScene::HELP_TO_MOVE);
  // A copy of the list serves as the reference for all four presses.
  const std::vector<Tip> tips = t->tipsList;
  const size_t shown[] = {0, 1, 2, 0};
  for (size_t press = 0; press < 4; ++press) {
    ASSERT_TRUE(pressTip());
    EXPECT_TRUE(t->tipsShowing);
    // The index already names the next hint when one is shown. After the third press it is 3, past
    // the end of the list, and the fourth press wraps round to the first hint and leaves 1.
    EXPECT_EQ(t->tipsIndex, static_cast<int>(shown[press]) + 1);
    const auto found = ghosts(t);
    ASSERT_EQ(found.size(), 1u);
    app().advance(0.52f);
    EXPECT_EQ(found[0]->getPosition(), t->tipTarget(tips[shown[press]])) << "press " << press;
    // Waiting until the ghost is gone is needed, because a press during a showing only clicks.
    app().advance(0.3f);
    EXPECT_FALSE(t->tipsShowing);
  }
  EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), 4u);
}

TEST_F(GameSceneHintsTest, TapOnTheHintedCardIsNotCaughtByItsGhost) {
  GameScene* t = launchOn(threeHints());
  ASSERT_NE(t, nullptr);
  Poker* seven = help(t, 4);
  ASSERT_EQ(t->tipsList[0].card, seven);
  ASSERT_TRUE(pressTip());
  const auto found = ghosts(t);
  ASSERT_EQ(found.size(), 1u);
  // The ghost still lies over the card when the tap comes.
  app().tap(harness::TestApp::centreOf(seven->cardImage));
  app().advance(0.4f);
  EXPECT_TRUE(t->helpCells[3].empty()) << "the tap was swallowed";
  // The tapped 7 of hearts went to column 2, the same place the hint named, so the tap reached the
  // real card.
  EXPECT_EQ(t->moveCells[1].back(), seven);
}

TEST_F(GameSceneHintsTest, ButtonDoesNothingButClickWhileBusyShowingOrNotPlaying) {
  struct Blocked {
    const char* name;
    void (*block)(GameScene*);
  };
  // Each entry sets one obstacle on an otherwise playable table, so each is shown to be enough by
  // itself to stop a hint.
  const Blocked cases[] = {
      {"busy", [](GameScene* t) { t->busy = true; }},
      {"showing", [](GameScene* t) { t->tipsShowing = true; }},
      {"finished", [](GameScene* t) { t->gameState = 5; }},
      {"dealing", [](GameScene* t) { t->gameState = 2; }},
  };
  for (const Blocked& c : cases) {
    SCOPED_TRACE(c.name);
    GameScene* t = launchOn(threeHints());
    ASSERT_NE(t, nullptr);
    c.block(t);
    // The sound count carries on from case to case, so only the difference is compared.
    const size_t clicks = app().sounds().effectCount("sound/Button.mp3");
    ASSERT_TRUE(pressTip());
    EXPECT_EQ(app().sounds().effectCount("sound/Button.mp3"), clicks + 1);
    EXPECT_TRUE(ghosts(t).empty());
    EXPECT_EQ(t->tipsIndex, 0);
    EXPECT_TRUE(t->tipsNodes.empty());
    // The button is looked up by a path from the scene's name, so the old table must be gone
    // before the next case adds another one of that name.
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneHintsTest, NoHintBlinksTheFirstFreeHelpCell) {
  GameScene* t = launchOn(stuck(true));
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->tipsList.empty());
  engine::Node* cell = GameScene::cellNode(t->helpNode, 2);
  // The count is relative because the cell may have children of its own besides the blinking
  // frame.
  const size_t before = cell->getChildrenCount();
  ASSERT_TRUE(pressTip());
  ASSERT_EQ(cell->getChildrenCount(), before + 1);
  auto* frame = dynamic_cast<engine::ui::ImageView*>(cell->getChildren().back());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getTextureFile(), asset::FRAME_PICTURE);
  EXPECT_EQ(frame->getLocalZOrder(), GameScene::TIPS_GHOST_Z);
  EXPECT_EQ(frame->getPosition(), engine::Vec2(cell->getContentSize().width / 2, cell->getContentSize().height / 2));
  EXPECT_TRUE(t->tipsShowing);
  // One blink lasts 0.6 s: nearly solid at 0.3 s and nearly gone at 0.6 s. The waits add up to 1.3
  // s, just over the 1.2 s of two blinks.
  app().advance(0.3f);
  EXPECT_GT(frame->getOpacity(), 200);
  app().advance(0.3f);
  EXPECT_LT(frame->getOpacity(), 50);
  // Pressed again while it blinks: only the click.
  ASSERT_TRUE(pressTip());
  EXPECT_EQ(cell->getChildrenCount(), before + 1);
  app().advance(0.7f);  // two blinks of 0.6 s in all
  EXPECT_EQ(cell->getChildrenCount(), before);
  EXPECT_FALSE(t->tipsShowing);
  EXPECT_TRUE(t->tipsNodes.empty());
}

TEST_F(GameSceneHintsTest, StuckWithoutPropsGivesTwoOnceThenTheShortMessage) {
  struct PropCase {
    uint64_t propNum;
    int propsUsed;
    bool gift;
  };
  // The gift of two needs a player with no props who has used fewer than two in this game. The
  // third case fails on the props used, the fourth on the three still owned.
  const PropCase cases[] = {{0, 0, true}, {0, 1, true}, {0, 2, false}, {3, 0, false}};
  UserData* user = UserData::getInstance();
  for (const PropCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.propNum << " props, " << c.propsUsed << " used");
    // The player record outlives the table of each case, so its number of props is set anew every
    // time.
    user->setPropNum(c.propNum);
    GameScene* t = launchOn(stuck(false));
    ASSERT_NE(t, nullptr);
    t->propsUsed = c.propsUsed;
    ASSERT_TRUE(pressTip());
    ASSERT_EQ(t->tipsNodes.size(), 1u);
    EXPECT_EQ(messageText(t->tipsNodes[0]), language(c.gift ? 113 : 112));
    EXPECT_EQ(user->propNum, c.gift ? 2u : c.propNum);
    auto* badge = app().findAs<engine::ui::Text>("GameScene/menuRoot/menu/prop/red/num");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getString(), std::to_string(user->propNum));
    // A message does not count as a hint on screen, so the next press is not held back and both
    // messages can stand side by side.
    EXPECT_FALSE(t->tipsShowing);

    ASSERT_TRUE(pressTip());  // now the player owns props
    ASSERT_EQ(t->tipsNodes.size(), 2u);
    // After a gift the player owns two props, so the condition fails now and the number must stay
    // at 2.
    EXPECT_EQ(messageText(t->tipsNodes[1]), language(112));
    EXPECT_EQ(user->propNum, c.gift ? 2u : c.propNum);
    // The messages call back into the table: let them end first.
    app().advance(3.2f);
    EXPECT_TRUE(t->tipsNodes.empty());
    t->removeFromParent();
    app().frames(1);
  }
}

TEST_F(GameSceneHintsTest, AutomaticHintAlwaysShowsTheFirst) {
  GameScene* t = launchOn(threeHints());
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(pressTip());
  app().advance(0.9f);
  ASSERT_TRUE(pressTip());
  app().advance(0.9f);
  // After two presses the button would show the third hint next. The automatic one must show the
  // first and still leave this index, so the player's own round goes on undisturbed.
  ASSERT_EQ(t->tipsIndex, 2);
  t->idleTime = 5.0f;
  t->tipsShowing = true;  // the automatic hint does not wait for one on screen
  t->startAutoTips(2.0f);
  EXPECT_EQ(t->idleTime, 0.0f);
  EXPECT_EQ(t->tipsIndex, 2);
  const auto found = ghosts(t);
  ASSERT_EQ(found.size(), 1u);
  // The automatic glide is shorter than the button's, 0.3 s against 0.5 s, so at 0.32 s the ghost
  // has just arrived.
  app().advance(0.32f);
  EXPECT_EQ(found[0]->getPosition(), t->tipTarget(t->tipsList[0]));
  app().advance(0.3f);  // 0.3 s glide, 0.2 s rest, 0.1 s fade
  EXPECT_TRUE(ghosts(t).empty());

  // Being busy is the obstacle that the automatic hint does respect, unlike a hint on screen.
  t->busy = true;
  t->startAutoTips(2.0f);
  EXPECT_TRUE(ghosts(t).empty());
}

TEST_F(GameSceneHintsTest, AutomaticHintWithoutMovesBlinksOrStaysQuiet) {
  for (bool freeCell : {true, false}) {
    SCOPED_TRACE(freeCell);
    GameScene* t = launchOn(stuck(freeCell));
    ASSERT_NE(t, nullptr);
    engine::Node* cell = GameScene::cellNode(t->helpNode, 2);
    const size_t before = cell->getChildrenCount();
    t->startAutoTips(2.0f);
    // With help cell 2 free its frame blinks just as for the button. With all cells full nothing
    // happens at all: the message and the gift are kept for a player who asks.
    EXPECT_EQ(cell->getChildrenCount(), before + (freeCell ? 1 : 0));
    EXPECT_EQ(t->tipsShowing, freeCell);
    EXPECT_TRUE(t->tipsNodes.empty());
    EXPECT_TRUE(ghosts(t).empty());
    t->removeFromParent();
    app().frames(1);
  }
}

// Away from the table, the player is shown three hints two seconds apart;
// then they rest, with nothing scheduled or drawn, however long the game is
// left alone, until a touch or a key brings the player back.
TEST_F(GameSceneHintsTest, IdlePlayerIsShownThreeHintsThenTheyRestUntilTheNextTouchOrKey) {
  struct Case {
    const char* name;
    bool byKey;
  };
  for (const Case& c : {Case{"a touch", false}, Case{"a key", true}}) {
    SCOPED_TRACE(c.name);
    UserData::getInstance()->setTipsSwitch(true);
    GameScene* t = launchOn(threeHints());
    ASSERT_NE(t, nullptr);
    // The idle time is counted by the ticks of this clock, so without it no automatic hint would
    // ever come.
    t->startAddTime();  // the clock of a game under way
    app().advance(7.5f);
    EXPECT_TRUE(ghosts(t).empty());
    for (int shown = 1; shown <= GameScene::AUTO_TIPS_BEFORE_REST; ++shown) {
      SCOPED_TRACE(shown);
      // The checks fall at 8.5, 10.5 and 12.5 s, half a second into each hint, which lasts 0.6 s.
      // The 1.2 s after each check lead past its end but not up to the next hint.
      app().advance(shown == 1 ? 1.0f : 0.8f);  // at 8, 10 and 12 s
      EXPECT_EQ(ghosts(t).size(), 1u);
      app().advance(1.2f);
      EXPECT_TRUE(ghosts(t).empty());
    }
    EXPECT_FALSE(t->isScheduled(GameScene::kAutoTipsKey));
    for (int second = 0; second < 120; ++second) {
      app().advance(1.0f);
      ASSERT_TRUE(ghosts(t).empty()) << "a hint after resting, " << second << " s on";
    }
    // Resting stops the hint timer only; the clock of the game has to go on running.
    EXPECT_TRUE(t->isScheduled(GameScene::kClockKey));
    EXPECT_FALSE(t->isScheduled(GameScene::kAutoTipsKey));

    if (c.byKey) {
      app().key(engine::KeyCode::Left);
    } else {
      // The tapped card finds no place and shakes.
      const engine::Vec2 on = harness::TestApp::centreOf(top(t, 8)->cardImage);
      app().touch(engine::TouchPhase::Began, on);
      app().touch(engine::TouchPhase::Ended, on);
    }
    float back = 0;
    // Waits in steps of 0.1 s and gives up after 20 s, so hints that never return make the check
    // below fail instead of looping forever.
    while (ghosts(t).empty() && back < 20.0f) {
      app().advance(0.1f);
      back += 0.1f;
    }
    // The clock's ticks count the idle time in whole seconds.
    EXPECT_GE(back, GameScene::IDLE_TIPS_TIME - 1.0f);
    // The upper margin covers the 0.1 s step of the waiting loop and a little rounding.
    EXPECT_LE(back, GameScene::IDLE_TIPS_TIME + 0.15f) << "the hints come back after the idle time";
    t->removeFromParent();
    app().frames(1);
  }
}

}  // namespace
