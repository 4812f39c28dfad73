/*
 * Covers the deal of the table from the ordered deck to the first moment of play, driven in
 * virtual time. The deck is shuffled, remembered as a clone, laid out as a face-down pile and then
 * dealt card by card on a timer into eight columns, with play starting when the last card lands.
 * The tests follow that path, then interrupt it by a click, a new deal, a replay or a clear.
 * Others check what giving up a game does to the player's record and how cards and their resting
 * places are looked up. Creating the table already begins a deal, so settings that should
 * influence it are stored first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/card/Poker.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

using Card_Info = GameScene::Card_Info;

// Counts the cards in a deck text such as "1,1|12,3": one bar, so two entries. The empty text
// needs its own answer, since counting bars plus one would make it one entry.
size_t entries(const std::string& text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (char c : text) n += c == '|';
  return n;
}

class GameSceneDealTest : public tabletest::TableTest {
 protected:
  // Created on first use and then kept, so a test can change the store beforehand and later calls
  // return the same table. The deal is already under way when it returns, with no time passed yet.
  // The scene is given the table as a child; the field is a plain pointer that does not keep it
  // alive.
  GameScene* table() {
    if (table_ == nullptr) {
      table_ = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
      if (table_ != nullptr) scene()->addChild(table_);
    }
    return table_;
  }
  // Enough virtual time for 52 steps of 0.03 s and the last 0.15 s flight.
  void finishDeal() { app().advance(2.0f); }

  GameScene* table_ = nullptr;
};

// A card is written as face, then suit, both counted from 1. Its index in the new deck is 13 *
// (suit - 1) + face - 1, so index 12 is the king of suit 1 and index 13 the ace of suit 2.
TEST(GameSceneDeck, NewDeckRunsSuitBySuitFromAceToKing) {
  const auto deck = GameScene::newDeck();
  ASSERT_EQ(deck.size(), 52u);
  EXPECT_EQ(deck.front(), (Card_Info{1, 1}));
  EXPECT_EQ(deck[12], (Card_Info{13, 1}));
  EXPECT_EQ(deck[13], (Card_Info{1, 2}));
  EXPECT_EQ(deck.back(), (Card_Info{13, 4}));
  EXPECT_EQ(GameScene::cardInfoListText({{1, 1}, {12, 3}}), "1,1|12,3");
  EXPECT_EQ(GameScene::cardInfoListText({}), "");
}

TEST_F(GameSceneDealTest, ShuffleForAFixedSeedGivesTheKnownDeck) {
  // The C library's generator for seed 1, worked out independently of our
  // code: 51 swaps of (rand() % 52, rand() % 52), i drawn first.
  const std::string seed1 =
      "4,4|10,3|3,2|4,1|11,1|5,1|3,1|11,4|8,1|4,2|10,4|12,2|6,1|5,3|9,1|13,4|5,2|2,4|1,1|7,2|13,1|9,2|1,4|1,3|"
      "11,3|13,2|7,3|8,4|2,1|3,3|8,3|6,2|6,4|2,3|9,3|12,4|8,2|1,2|6,3|12,1|13,3|12,3|10,1|4,3|11,2|7,4|5,4|9,4|"
      "10,2|3,4|7,1|2,2";
  GameScene* t = table();
  ASSERT_NE(t, nullptr);
  // The table has begun a deal of its own by now, so the deck is put back in order and the
  // generator seeded right before the shuffle. A random call between the seeding and the shuffle
  // would change the result. The expected order also depends on the C library, because the
  // standard does not fix the sequence of rand().
  t->cardList = GameScene::newDeck();
  std::srand(1);
  t->shuffle();
  // The shuffled order is kept twice: the clone text stays whole for a later replay, while the
  // deck text shrinks with each dealt card. Directly after the shuffle they must agree.
  EXPECT_EQ(t->cloneListStr, seed1);
  EXPECT_EQ(t->cardListStr, seed1);
  EXPECT_EQ(GameScene::cardInfoListText(t->cardList), seed1);

  // With no cards there is nothing to remember, and the earlier clone text must survive.
  t->cardList.clear();
  t->cloneListStr = "untouched";
  t->shuffle();
  EXPECT_EQ(t->cloneListStr, "untouched");
}

TEST_F(GameSceneDealTest, SetUpDealsOnFirstLaunchAndRemembersIt) {
  GameScene* t = table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getName(), "GameScene");
  EXPECT_EQ(t->gameState, 2);
  EXPECT_EQ(t->pokerList.size(), 52u);
  // The default passed here is true, so reading false proves that the key was really written.
  EXPECT_FALSE(store().getBoolForKey("first_time", true));
  EXPECT_EQ(calls_.banners, 1);
  EXPECT_EQ(app().sounds().musicPath(), "sound/background.mp3");
  EXPECT_TRUE(app().sounds().isMusicLooping());
  EXPECT_EQ(app().sounds().effectCount("sound/Start.mp3"), 1u);
}

TEST_F(GameSceneDealTest, LaterLaunchWithNoGameSavedDealsAnew) {
  // This takes the path of a returning player, but with no game in the store to restore, so the
  // table has to fall back on a deal.
  store().setBoolForKey("first_time", false);
  GameScene* t = table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->gameState, 2);
  EXPECT_EQ(t->pokerList.size(), 52u);
  EXPECT_TRUE(t->isScheduled(GameScene::kRollInKey));
  EXPECT_EQ(app().sounds().effectCount("sound/Start.mp3"), 1u);
  EXPECT_FALSE(store().getBoolForKey("first_time", true));
  finishDeal();
  EXPECT_EQ(t->gameState, 3);
}

TEST_F(GameSceneDealTest, PileIsSlantedFromTheWindowCentre) {
  struct PileCase {
    const char* name;
    bool replay;
    float base;
  };
  GameScene* t = table();
  ASSERT_NE(t, nullptr);
  for (const PileCase& c : {PileCase{"new deal", false, 270}, PileCase{"replay", true, 270}}) {
    SCOPED_TRACE(c.name);
    // Both calls come while a pile already lies on the table and must replace it with a whole one,
    // not add to it.
    c.replay ? t->replay() : t->start();
    ASSERT_EQ(t->pokerList.size(), 52u);
    for (size_t n = 0; n < 52; ++n) {
      Poker* card = t->pokerList[n];
      EXPECT_EQ(card->getParent(), t);
      // In the pile the tag is the index from 0 to 51. Dealing a card gives it a new tag, its step
      // number from 1 to 52.
      EXPECT_EQ(card->getTag(), static_cast<int>(n));
      EXPECT_EQ(card->cardType, Poker::FACE_DOWN);
      EXPECT_FLOAT_EQ(card->getScale(), 1.0f);
      // Each card lies half a unit right of and half a unit below the one before: card 0 at (640,
      // 270), card 51 at (665.5, 244.5).
      EXPECT_FLOAT_EQ(card->getPositionX(), 640 + 0.5f * static_cast<float>(n));
      EXPECT_FLOAT_EQ(card->getPositionY(), c.base - 0.5f * static_cast<float>(n));
      EXPECT_EQ(card->face, t->cardList[n].face);
      EXPECT_EQ(card->suit, t->cardList[n].suit);
    }
  }
}

TEST_F(GameSceneDealTest, DealPutsEveryEntryInItsColumnAndRow) {
  GameScene* t = table();
  finishDeal();
  ASSERT_EQ(t->gameState, 3);
  ASSERT_EQ(t->moveCells.size(), 8u);
  // 52 cards in 8 columns make six full rows and four cards over, so the first four columns are
  // one longer.
  const size_t expected[8] = {7, 7, 7, 7, 6, 6, 6, 6};
  for (size_t c = 0; c < 8; ++c) EXPECT_EQ(t->moveCells[c].size(), expected[c]) << "cell " << c + 1;

  // Step k takes the entry at index 52 - k of the shuffled deck.
  for (int k = 1; k <= 52; ++k) {
    // Cards go row by row across the columns. Step 50, for example, gives column index 1 and row
    // index 6, the seventh card of the second column, and takes entry 2 of the shuffled deck.
    const size_t cell = static_cast<size_t>((k - 1) % 8);
    const size_t row = static_cast<size_t>((k - 1) / 8);
    Poker* card = t->moveCells[cell][row];
    SCOPED_TRACE("step " + std::to_string(k));
    EXPECT_EQ(card->getTag(), k);
    // The comparison uses the clone because the deck list itself is used up by the deal.
    EXPECT_EQ(card->face, t->cloneList[static_cast<size_t>(52 - k)].face);
    EXPECT_EQ(card->suit, t->cloneList[static_cast<size_t>(52 - k)].suit);
    // The numbers kept on the card count from 1, while the vectors are indexed from 0.
    EXPECT_EQ(card->moveCell, cell + 1);
    EXPECT_EQ(card->row, row + 1);
    EXPECT_TRUE(card->rollInDone);
    EXPECT_FLOAT_EQ(card->getScale(), 1.0f);
    // The first card of a column is a child of its cell and sits at the cell's centre. Every later
    // card is a child of the card before it, 40 units lower, so moving one card carries along
    // those lying on it.
    if (row == 0) {
      engine::Node* node = GameScene::cellNode(t->moveNode, static_cast<int>(cell + 1));
      EXPECT_EQ(card->getParent(), node);
      EXPECT_NEAR(card->getPositionX(), tabletest::kCardW / 2, 1e-3);
      EXPECT_NEAR(card->getPositionY(), tabletest::kCardH / 2, 1e-3);
    } else {
      EXPECT_EQ(card->getParent(), t->moveCells[cell][row - 1]);
      EXPECT_NEAR(card->getPositionX(), 0, 1e-3);
      EXPECT_NEAR(card->getPositionY(), -40, 1e-3);
    }
  }
  // The first column receives steps 1, 9, 17 and so on up to 49, which is its top card.
  EXPECT_EQ(t->getFrountPoke(1)->getTag(), 49);
  EXPECT_TRUE(t->pokerList.empty());
  EXPECT_TRUE(t->cardList.empty());
  EXPECT_EQ(t->cardListStr, "");
  EXPECT_FALSE(t->isScheduled(GameScene::kRollInKey));
}

TEST_F(GameSceneDealTest, DealStepsEveryThreeHundredthsOfASecond) {
  GameScene* t = table();
  // Frames of 0.01 s: step k comes with frame 3k.
  for (int frame = 1; frame <= 30; ++frame) {
    app().step(0.01f);
    const size_t dealt = static_cast<size_t>(frame / 3);
    ASSERT_EQ(t->pokerList.size(), 52u - dealt) << "after frame " << frame;
    ASSERT_EQ(entries(t->cardListStr), 52u - dealt) << "after frame " << frame;
  }
  // The counters point at the next place to fill. Steps 1 to 8 fill row 1, and steps 9 and 10 the
  // first two columns of row 2, so column 3 of row 2 is next.
  EXPECT_EQ(t->dealCount, 10u);
  EXPECT_EQ(t->dealColumn, 3);
  EXPECT_EQ(t->dealRow, 2);
  EXPECT_EQ(t->gameState, 2);
}

TEST_F(GameSceneDealTest, PlayStartsWhenTheLastCardLands) {
  GameScene* t = table();
  // The 52nd step comes at 1.56 s; its flight takes 0.15 s.
  for (int frame = 0; frame < 169; ++frame) app().step(0.01f);
  // At 1.69 s the last card has left the pile but is still flying, and it lands at 1.71 s. An
  // empty pile is therefore no sign that play may start; the landing is.
  EXPECT_TRUE(t->pokerList.empty());
  EXPECT_EQ(t->gameState, 2);
  // Step 52 belongs to column index 51 % 8 = 3, so the last card in flight is the top of the
  // fourth column.
  EXPECT_FALSE(t->moveCells[3].back()->rollInDone);
  for (int frame = 0; frame < 4; ++frame) app().step(0.01f);
  EXPECT_EQ(t->gameState, 3);
  EXPECT_TRUE(t->moveCells[3].back()->rollInDone);
}

// A click during the deal ends it at once, every card where the deal puts
// it, and does nothing else: not on a dealt card, the pile or the bare
// table. The menu bar's buttons still work while it deals.
TEST_F(GameSceneDealTest, AClickDuringTheDealFinishesItAndDoesNothingElse) {
  // The place to click is a function because the cards it refers to exist only after the deal of
  // that case has begun.
  struct Case {
    const char* name;
    std::function<engine::Vec2(GameScene*)> where;
  };
  const Case cases[] = {
      {"a dealt card", [](GameScene* t) { return harness::TestApp::centreOf(t->moveCells[0].front()->cardImage); }},
      {"the pile", [](GameScene* t) { return harness::TestApp::centreOf(t->pokerList.back()->cardImage); }},
      {"the bare table", [](GameScene* t) { return t->getParent()->convertToWorldSpace(engine::Vec2(40, 400)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameScene* t = table();
    // A deal with moves to hint at: a shuffled one, like deal 1, can leave
    // no move at all.
    ASSERT_TRUE(t->startDeal(617));
    // About 13 steps fit into 0.4 s, so each column has at least one card and the pile still holds
    // many. All three places to click exist at this moment.
    app().advance(0.4f);
    ASSERT_EQ(t->gameState, 2);
    ASSERT_FALSE(t->moveCells[0].empty());
    const bool menuShown = t->menuShown;
    // The sound calls add up over the cases, so the count is taken just before the click and
    // compared afterwards.
    const size_t soundsBefore = app().sounds().calls().size();
    app().tap(c.where(t));
    app().frames(1);
    EXPECT_EQ(t->gameState, 3);
    EXPECT_FALSE(t->busy);
    EXPECT_TRUE(t->pokerList.empty());
    for (size_t m = 0; m < 8; ++m) {
      const auto& column = t->moveCells[m];
      // The click must leave the same 7 and 6 card columns as a deal that ran its full time,
      // including cards that were still in the pile.
      ASSERT_EQ(column.size(), m < 4 ? 7u : 6u) << "column " << m + 1;
      for (size_t r = 0; r < column.size(); ++r) {
        EXPECT_TRUE(column[r]->rollInDone);
        // Hung where it belongs: on the card under it, the first on its cell.
        engine::Node* expected = r == 0 ? GameScene::cellNode(t->moveNode, static_cast<int>(m) + 1) : column[r - 1];
        EXPECT_EQ(column[r]->getParent(), expected) << "column " << m + 1 << " row " << r + 1;
      }
    }
    EXPECT_EQ(t->menuShown, menuShown) << "the click is the deal's, not the table's";
    EXPECT_EQ(app().sounds().calls().size(), soundsBefore) << "no card moved or shook";
    EXPECT_EQ(t->getChildByName(GameScene::kDealCatcherName), nullptr);
    EXPECT_FALSE(t->tipsList.empty()) << "the hints of the dealt table";
  }

  // The new-game button during a deal opens its options; the deal goes on.
  GameScene* t = table();
  // The last case left a finished deal on this same table, so a new one is started for the button
  // to interrupt.
  t->start();
  app().advance(0.4f);
  ASSERT_TRUE(app().tap(app().find("GameScene/menuRoot/menu/start")));
  EXPECT_NE(scene()->getChildByName("StartOpitionDialog"), nullptr);
  EXPECT_EQ(t->gameState, 2);
  finishDeal();
  EXPECT_EQ(t->gameState, 3);
}

TEST_F(GameSceneDealTest, ReplayDealsTheSameOrderWithEverythingReset) {
  GameScene* t = table();
  finishDeal();
  // The columns are noted as text before the replay, since the replay takes the cards off the
  // table.
  std::vector<std::string> before;
  for (const auto& cell : t->moveCells) before.push_back(GameScene::moveCellText(cell));
  const std::string clone = t->cloneListStr;

  // Each counter gets a value other than its starting one; otherwise a replay that forgot to reset
  // it would go unnoticed.
  t->gameScore = 35;
  t->gameSteps = 4;
  t->gameTime = 61;
  t->combo = 2;
  t->operationStr = "7,5,6,0,0,0,0,0,1,0";
  t->operationList.push_back({7, 5, 6, 0, 0, 0, 0, 0, 1, 0});
  t->replay();
  EXPECT_EQ(t->gameState, 2);
  EXPECT_EQ(t->gameScore, 0u);
  EXPECT_EQ(t->gameSteps, 0u);
  EXPECT_EQ(t->gameTime, 0u);
  EXPECT_EQ(t->combo, 0);
  EXPECT_TRUE(t->operationList.empty());
  EXPECT_EQ(t->operationStr, "");
  EXPECT_EQ(t->scoreText->getString(), "Score 0");
  EXPECT_EQ(t->timeText->getString(), "Time 00:00");
  EXPECT_EQ(t->stepText->getString(), "Moves 0");
  finishDeal();
  EXPECT_EQ(t->cloneListStr, clone);
  for (size_t c = 0; c < 8; ++c) EXPECT_EQ(GameScene::moveCellText(t->moveCells[c]), before[c]) << c + 1;
}

TEST_F(GameSceneDealTest, ReplayWithoutAPreviousShuffleDealsANewDeck) {
  GameScene* t = table();
  // Without a remembered order there is nothing to repeat, so the replay must shuffle a full deck.
  // No step has been dealt when the lists are compared, so the clone and the deck still match.
  t->cloneList.clear();
  t->replay();
  EXPECT_EQ(t->cardList.size(), 52u);
  EXPECT_EQ(entries(t->cloneListStr), 52u);
  EXPECT_EQ(t->cloneList, t->cardList);
}

TEST_F(GameSceneDealTest, NewDealDuringADealCancelsTheOldOne) {
  GameScene* t = table();
  // By 0.5 s some cards lie in columns, some are in flight and the rest are in the pile. The
  // second deal has to get rid of all three kinds.
  app().advance(0.5f);
  t->start();
  EXPECT_EQ(t->pokerList.size(), 52u);
  for (const auto& cell : t->moveCells) EXPECT_TRUE(cell.empty());
  // Only the new pile hangs on the table.
  size_t cards = 0;
  // Counting the cards that are direct children of the table shows leftovers: a single card of the
  // old pile or an old flight would give more than 52.
  for (engine::Node* child : t->getChildren()) cards += dynamic_cast<Poker*>(child) != nullptr;
  EXPECT_EQ(cards, 52u);
  finishDeal();
  EXPECT_EQ(t->gameState, 3);
  size_t dealt = 0;
  for (const auto& cell : t->moveCells) dealt += cell.size();
  EXPECT_EQ(dealt, 52u);
}

// The first two flags set up the game being given up; the last says whether it must count as a
// loss. Only a game that was started and not won does.
struct GiveUpCase {
  const char* name;
  bool started;
  bool won;
  bool recorded;
};

// The deal fixture takes no parameters, so the parameter interface is added beside it to run the
// same setup once per case.
class GameSceneGiveUpTest : public GameSceneDealTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GameSceneGiveUpTest, NewDealRecordsAStartedUnfinishedGameAsALoss) {
  const GiveUpCase& c = GetParam();
  GameScene* t = table();
  finishDeal();
  UserData* user = UserData::getInstance();
  user->setWinStreak(3);
  user->setTotalScore(100);
  user->setBestScore(20);
  t->gameStarted = c.started;
  t->gameScore = 30;
  t->operationList.push_back({4, 3, 7, 0, 0, 0, 2, 0, 0, 10});
  if (c.won) {
    // Every card on its down cell, as a won game leaves the table.
    for (auto& cell : t->moveCells) {
      // Goes from the top card down, because each card is a child of the one below it and taking a
      // lower card off first would carry the others away with it.
      for (auto it = cell.rbegin(); it != cell.rend(); ++it) {
        // This reference keeps the card alive between leaving its old parent and joining the new
        // one.
        engine::RefPtr<Poker> card(*it);
        // The down cells run opposite to the suits: suit 1 belongs on cell 4 and suit 4 on cell 1.
        const int down = 5 - card->suit;
        card->removeFromParent();
        GameScene::cellNode(t->downNode, down)->addChild(card.get());
        card->setType(Poker::IN_DOWN_CELL);
        t->downCells[static_cast<size_t>(down - 1)].push_back(card.get());
      }
      cell.clear();
    }
  }
  t->start();
  // The total score is also read back from the store below, so pending writes are let through
  // first.
  drainWrites();
  if (c.recorded) {
    // A loss ends the streak of 3, adds the 30 points to the total of 100 and raises the best
    // score from 20 to 30.
    EXPECT_EQ(user->winStreak, 0u);
    EXPECT_EQ(user->totalScore, 130u);
    EXPECT_EQ(user->bestScore, 30u);
    EXPECT_EQ(store().getIntegerForKey("total_score"), 130);
  } else {
    EXPECT_EQ(user->winStreak, 3u);
    EXPECT_EQ(user->totalScore, 100u);
    EXPECT_EQ(user->bestScore, 20u);
  }
  // The flag is cleared in every case, so the same game cannot be counted again by the next new
  // deal.
  EXPECT_FALSE(t->gameStarted);
  EXPECT_EQ(t->gameState, 2);
}

INSTANTIATE_TEST_SUITE_P(Games, GameSceneGiveUpTest,
                         ::testing::Values(GiveUpCase{"afterAMove", true, false, true},
                                           GiveUpCase{"beforeAnyMove", false, false, false},
                                           GiveUpCase{"afterAWin", true, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameSceneDealTest, GivingUpKeepsTheBestScoreWhenItIsHigher) {
  GameScene* t = table();
  finishDeal();
  UserData::getInstance()->setBestScore(500);
  t->gameStarted = true;
  t->gameScore = 30;
  // Here the game is given up by a replay instead of a new deal. The best score is a maximum, so
  // 30 points leave 500 as it is.
  t->replay();
  EXPECT_EQ(UserData::getInstance()->bestScore, 500u);
}

TEST_F(GameSceneDealTest, PopCardKeepsTheDeckTextInStep) {
  GameScene* t = table();
  t->cardList = {{1, 1}, {2, 3}, {13, 4}};
  t->cardListStr = "1,1|2,3|13,4";
  // Cards are taken from the end of the deck. The text loses the last entry together with the bar
  // before it, or becomes empty when only one entry is left.
  EXPECT_EQ(t->popCard(), (Card_Info{13, 4}));
  EXPECT_EQ(t->cardListStr, "1,1|2,3");
  EXPECT_EQ(t->popCard(), (Card_Info{2, 3}));
  EXPECT_EQ(t->popCard(), (Card_Info{1, 1}));
  EXPECT_EQ(t->cardListStr, "");
  // An empty deck gives a pair of zeros, which cannot be confused with a card because faces and
  // suits start at 1.
  EXPECT_EQ(t->popCard(), (Card_Info{0, 0}));
}

TEST_F(GameSceneDealTest, AccessorsFindTopCardsAndRestingNodes) {
  GameScene* t = table();
  finishDeal();
  // Columns are numbered from 1 to 8 here; numbers outside that range give null.
  EXPECT_EQ(t->getFrountPoke(0), nullptr);
  EXPECT_EQ(t->getFrountPoke(9), nullptr);
  EXPECT_EQ(t->getFrountPoke(8), t->moveCells[7].back());

  Poker* bottom = t->moveCells[2][0];
  Poker* second = t->moveCells[2][1];
  // The place a card rests on is its cell for the first card of a column, and otherwise the card
  // below it.
  EXPECT_EQ(t->getPreNode(bottom), GameScene::cellNode(t->moveNode, 3));
  EXPECT_EQ(t->getPreNode(second), bottom);

  // A card moved to a help cell keeps its old move-cell numbers.
  Poker* top = t->moveCells[4].back();
  t->moveCells[4].pop_back();
  t->helpCells[1].push_back(top);
  top->setType(Poker::IN_HELP_CELL);
  top->helpCell = 2;
  EXPECT_EQ(top->moveCell, 5u);
  EXPECT_EQ(top->row, 6u);
  // The lookup has to go by the card's type. The column and row numbers are still those of column
  // 5 and would lead to the wrong node.
  EXPECT_EQ(t->getPreNode(top), GameScene::cellNode(t->helpNode, 2));

  top->setType(Poker::IN_DOWN_CELL);
  top->downCell = 4;
  EXPECT_EQ(t->getPreNode(top), GameScene::cellNode(t->downNode, 4));
  // The card's number is now past the four down cells, so no node matches and the answer is null.
  top->downCell = 5;
  EXPECT_EQ(t->getPreNode(top), nullptr);
  // A face-down card belongs to no cell yet, so it has no resting node either.
  top->cardType = Poker::FACE_DOWN;
  EXPECT_EQ(t->getPreNode(top), nullptr);

  // An emptied column must be recognised before its last element is asked for.
  t->moveCells[5].clear();
  EXPECT_EQ(t->getFrountPoke(6), nullptr);
}

TEST_F(GameSceneDealTest, ClearEmptiesTheBoardAndTheCells) {
  GameScene* t = table();
  app().advance(0.6f);  // part dealt, part in flight, part in the pile
  t->clear();
  EXPECT_TRUE(t->pokerList.empty());
  // The outer lists themselves are emptied, not just the columns in them, so indexing a column
  // right after a clear would be out of range.
  EXPECT_TRUE(t->moveCells.empty());
  EXPECT_TRUE(t->downCells.empty());
  EXPECT_TRUE(t->helpCells.empty());
  EXPECT_FALSE(t->isScheduled(GameScene::kRollInKey));
  // The cell nodes stay on the table for the next deal; only the cards hanging on them go.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(GameScene::cellNode(t->moveNode, n)->getChildrenCount(), 0u);
  for (engine::Node* child : t->getChildren()) EXPECT_EQ(dynamic_cast<Poker*>(child), nullptr);
  app().advance(0.5f);  // no stray flight lands anywhere
  // Clearing does not change the game state. With the deal timer gone, nothing is left to move it
  // on to 3.
  EXPECT_EQ(t->gameState, 2);
}

}  // namespace
