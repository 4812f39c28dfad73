#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/ImageView.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

namespace {

using engine::KeyCode;
using engine::KEYMOD_SHIFT;
using Place = TableKeyboard::Focus_Place;

class KeyboardPlayTest : public tabletest::TableTest {
 protected:
  KeyboardPlayTest() {
    tabletest::writeMoveAssets(dir_);
    std::filesystem::copy_file(FREECELL_SOURCE_DIR "/assets/card_yellow_box.png", dir_ / "card_yellow_box.png");
  }

  void SetUp() override {
    tabletest::TableTest::SetUp();
    table_ = GameScene::create(SCREEN_LANDSCAPE, OPERATE_RIGHT);
    ASSERT_NE(table_, nullptr);
    scene()->addChild(table_);
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
    // A deal of our choosing: a replay deals the kept deck again.
    table_->cloneList = fixeddeal::deckFor(fixeddeal::kDealt);
    table_->cloneListStr = GameScene::cardInfoListText(table_->cloneList);
    table_->replay();
    app().advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
  }

  void key(KeyCode k, unsigned mods = engine::KEYMOD_NONE) { app().key(k, mods); }
  void keys(KeyCode k, int times) {
    for (int i = 0; i < times; ++i) key(k);
  }
  void settle() {
    for (int f = 0; f < 60 * 30 && (table_->busy || table_->getCanDownPoke() != nullptr); ++f) {
      app().step(harness::TestApp::kFrame);
    }
    app().advance(0.3f);
  }
  size_t collected() const {
    size_t n = 0;
    for (const auto& cell : table_->downCells) n += cell.size();
    return n;
  }
  Poker* top(int column) { return table_->getFrountPoke(static_cast<unsigned long>(column)); }
  engine::Node* cell(const Place& p) {
    engine::Node* container = p.kind == TableKeyboard::FOCUS_MOVE   ? table_->moveNode
                              : p.kind == TableKeyboard::FOCUS_HELP ? table_->helpNode
                                                                    : table_->downNode;
    return GameScene::cellNode(container, p.cell);
  }
  // The frame's centre lies over the place's cell (a column: its x).
  void expectFrameOn(const Place& p) {
    ASSERT_NE(table_->keyboard.focusFrame, nullptr);
    EXPECT_TRUE(table_->keyboard.focusFrame->isVisible());
    EXPECT_EQ(table_->keyboard.focusPlace, p)
        << "kind " << table_->keyboard.focusPlace.kind << " cell " << table_->keyboard.focusPlace.cell;
    const engine::Vec2 frame = harness::TestApp::centreOf(table_->keyboard.focusFrame);
    const engine::Vec2 target = harness::TestApp::centreOf(cell(p));
    EXPECT_NEAR(frame.x, target.x, 1.0f);
  }

  GameScene* table_ = nullptr;
};

TEST_F(KeyboardPlayTest, WholeGameIsWonWithTheKeyboardAlone) {
  const uint64_t wins = UserData::getInstance()->winTimes;
  // The first arrow only shows the frame, on the first column.
  key(KeyCode::Right);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 1});
  key(KeyCode::Right);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 2});

  // Space taps the King of diamonds away to a free cell, and the collection
  // runs as far as it can, the King going up in the end.
  ASSERT_EQ(top(2)->face, 13);
  key(KeyCode::Space);
  settle();
  ASSERT_EQ(collected(), 46u);
  EXPECT_EQ(table_->gameState, GameScene::STATE_PLAYING);

  // The 9 of spades picked up from column 5 and put down on the empty
  // first column frees the 8 under it.
  keys(KeyCode::Right, 3);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 5});
  key(KeyCode::Up, KEYMOD_SHIFT);
  EXPECT_EQ(table_->keyboard.focusDepth, 1);
  key(KeyCode::Enter);
  EXPECT_TRUE(table_->keyboard.holding);
  EXPECT_TRUE(table_->keyboard.heldFrame->isVisible());
  keys(KeyCode::Left, 4);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 1});
  key(KeyCode::Enter);
  EXPECT_FALSE(table_->keyboard.holding);
  settle();

  EXPECT_EQ(collected(), 52u);
  EXPECT_EQ(table_->gameState, GameScene::STATE_FINISHED);
  EXPECT_EQ(UserData::getInstance()->winTimes, wins + 1);
  EXPECT_EQ(table_->gameSteps, 1u + 46u + 1u + 6u);
}

TEST_F(KeyboardPlayTest, FocusFrameMovesAlongTheRowsAndWrapsAtTheEdges) {
  // Right-handed landscape: the foundations above the first four columns,
  // the free cells above the last four.
  struct Step {
    KeyCode key;
    Place expected;
  };
  const Step steps[] = {
      {KeyCode::Left, {TableKeyboard::FOCUS_MOVE, 1}},  // shows the frame only
      {KeyCode::Left, {TableKeyboard::FOCUS_MOVE, 8}},  // wraps to the far end
      {KeyCode::Right, {TableKeyboard::FOCUS_MOVE, 1}},
      {KeyCode::Up, {TableKeyboard::FOCUS_DOWN, 1}},
      {KeyCode::Left, {TableKeyboard::FOCUS_HELP, 4}},  // wraps along the upper row
      {KeyCode::Right, {TableKeyboard::FOCUS_DOWN, 1}},
      {KeyCode::Up, {TableKeyboard::FOCUS_MOVE, 1}},    // up from the top wraps to the columns
      {KeyCode::Down, {TableKeyboard::FOCUS_DOWN, 1}},  // down from the bottom wraps up
  };
  for (const Step& s : steps) {
    key(s.key);
    expectFrameOn(s.expected);
  }
  keys(KeyCode::Right, 4);
  expectFrameOn({TableKeyboard::FOCUS_HELP, 1});
  key(KeyCode::Down);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 5});
}

TEST_F(KeyboardPlayTest, MouseHidesTheFrameAndTheNextArrowBringsItBackInPlace) {
  key(KeyCode::Right);
  keys(KeyCode::Right, 2);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 3});
  key(KeyCode::Up, KEYMOD_SHIFT);
  key(KeyCode::Enter);
  ASSERT_TRUE(table_->keyboard.holding);

  app().tap(engine::Vec2(2, 2));
  EXPECT_FALSE(table_->keyboard.focusFrame->isVisible());
  EXPECT_FALSE(table_->keyboard.holding) << "the mouse drops what the keyboard held";
  // Hidden, Enter does nothing to the board.
  const size_t before = table_->moveCells[2].size();
  key(KeyCode::Enter);
  EXPECT_EQ(table_->moveCells[2].size(), before);
  key(KeyCode::Right);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 3});
}

TEST_F(KeyboardPlayTest, RunDepthFollowsTheMovableRunAndDropsObeyTheDropRules) {
  key(KeyCode::Right);
  keys(KeyCode::Right, 4);
  expectFrameOn({TableKeyboard::FOCUS_MOVE, 5});
  // Column 5 ends 8s 9s: only the 9 moves, however far Shift+Up goes.
  for (int i = 0; i < 4; ++i) key(KeyCode::Up, KEYMOD_SHIFT);
  EXPECT_EQ(table_->keyboard.focusDepth, 1);
  key(KeyCode::Down, KEYMOD_SHIFT);
  EXPECT_EQ(table_->keyboard.focusDepth, 0);

  // The 9 of spades put on the 8 of clubs of column 7 is refused: it slides
  // home and the board is as it was.
  key(KeyCode::Up, KEYMOD_SHIFT);
  key(KeyCode::Enter);
  ASSERT_TRUE(table_->keyboard.holding);
  keys(KeyCode::Right, 2);
  key(KeyCode::Enter);
  settle();
  EXPECT_EQ(table_->moveCells[4].size(), 6u);
  EXPECT_EQ(table_->moveCells[6].size(), 6u);
  EXPECT_EQ(top(5)->face, 9);
  EXPECT_EQ(top(5)->getParent(), table_->moveCells[4][4]) << "back home under the 8";
  EXPECT_FALSE(table_->busy);
  EXPECT_EQ(app().sounds().effectCount("sound/Right.mp3"), 0u);

  // A drop is the player's choice where a tap is not: the 9 goes to the
  // third free cell, which a tap would never pick over the first.
  keys(KeyCode::Left, 2);
  key(KeyCode::Up, KEYMOD_SHIFT);
  key(KeyCode::Enter);
  key(KeyCode::Up);
  expectFrameOn({TableKeyboard::FOCUS_HELP, 1});
  keys(KeyCode::Right, 2);
  expectFrameOn({TableKeyboard::FOCUS_HELP, 3});
  Poker* nine = top(5);
  key(KeyCode::Enter);  // a drop completes at once, where the card let go
  ASSERT_EQ(table_->helpCells[2].size(), 1u);
  EXPECT_EQ(table_->helpCells[2][0], nine);
  EXPECT_TRUE(table_->helpCells[0].empty());
}

TEST_F(KeyboardPlayTest, KeysWaitWhileTheTableIsBusyOrNotPlaying) {
  key(KeyCode::Right);
  key(KeyCode::Right);
  const std::string before = std::to_string(table_->moveCells[1].size());
  table_->busy = true;
  key(KeyCode::Space);
  app().advance(0.5f);
  EXPECT_EQ(std::to_string(table_->moveCells[1].size()), before);
  table_->busy = false;

  table_->gameState = GameScene::STATE_FINISHED;
  key(KeyCode::Space);
  key(KeyCode::Up, KEYMOD_SHIFT);
  key(KeyCode::Enter);
  EXPECT_FALSE(table_->keyboard.holding);
  app().advance(0.5f);
  EXPECT_EQ(std::to_string(table_->moveCells[1].size()), before);

  table_->gameState = GameScene::STATE_PLAYING;
  key(KeyCode::Down, KEYMOD_SHIFT);
  key(KeyCode::Space);
  app().advance(0.5f);
  EXPECT_NE(std::to_string(table_->moveCells[1].size()), before);
}

}  // namespace
