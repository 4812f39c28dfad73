/*
 * Starts the whole GameApp on the test harness for four pairs of window size and playing hand,
 * then checks the table it arrives at. The fixture resets the game singletons, builds the app
 * unlaunched, stores the hand and only then launches, so the store has to exist before it is
 * written and be written before the launch. Virtual time is then advanced past the splash and the
 * deal. One test measures where cells and cards lie; the other carries the settings file over to a
 * second app and expects the same game back without a new deal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

// The dealt table of the real program: GameApp on the headless backend with
// the shipped asset set, through the splash and the deal.
namespace {

using harness::TestApp;

// The size and the hand are what goes in; the orientation is the expected result of the size, so
// 1280 x 720 must give a landscape table and 720 x 1280 a portrait one.
struct BootCase {
  const char* name;
  int width, height;
  Operate_Mode hand;
  ScreenOrientation orientation;
};

class GameSceneBootTest : public ::testing::TestWithParam<BootCase> {
 protected:
  void SetUp() override {
    harness::resetGameSingletons();
    TestApp::Options options;
    options.width = GetParam().width;
    options.height = GetParam().height;
    // Launch is held back because the hand must already be in the store when the app starts;
    // launching here would bring up the table before the key is written.
    options.launch = false;
    app_ = std::make_unique<TestApp>([] { return std::make_unique<GameApp>(); }, options);
    engine::SettingsStore::getInstance().setIntegerForKey("operate_mode", GetParam().hand);
    ASSERT_TRUE(app_->launch());
  }
  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  // The table is looked up between the two waits, as it exists only once the splash is over. The
  // deal needs 52 steps of 0.03 s and a last flight of 0.15 s, 1.71 s in all, so 2.0 s is enough.
  // A null result is left for the caller to assert.
  GameScene* tableAfterTheDeal() {
    app_->advance(3.6f);  // the splash
    auto* table = app_->findAs<GameScene>("GameScene");
    if (table == nullptr) return nullptr;
    app_->advance(2.0f);  // the deal
    return table;
  }

  std::unique_ptr<TestApp> app_;
};

TEST_P(GameSceneBootTest, DealsTheShippedTableForTheWindowAndHand) {
  const BootCase& c = GetParam();
  GameScene* t = tableAfterTheDeal();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->screenOrientation, c.orientation);
  EXPECT_EQ(t->operateMode, c.hand);
  ASSERT_EQ(t->gameState, 3);
  ASSERT_NE(t->moveNode, nullptr);
  ASSERT_NE(t->helpNode, nullptr);
  ASSERT_NE(t->downNode, nullptr);
  EXPECT_FALSE(app_->log().contains("GameScene:")) << "the shipped layouts lack a node the table looks up";

  const engine::Size win = GameScene::winSize();
  size_t cards = 0;
  for (const auto& column : t->moveCells) {
    for (Poker* card : column) {
      ++cards;
      ASSERT_NE(card->cardImage, nullptr);
      EXPECT_TRUE(card->cardImage->hasPicture());
      EXPECT_TRUE(card->customTouchEnabled);
      const engine::Rect box = card->getBoundingBox();
      EXPECT_GE(box.getMinX(), 0) << c.name;
      EXPECT_LE(box.getMaxX(), win.width) << c.name;
    }
  }
  EXPECT_EQ(cards, 52u);

  // Every cell lies inside the window and below the status bar.
  engine::Node* head = t->headRoot->getChildByName("head");
  // Height is counted from the bottom of the window upwards, so the lower edge of a bar along the
  // top is the window height less the height of the bar.
  const float headBottom = win.height - head->getContentSize().height;
  for (engine::Node* container : {t->helpNode, t->downNode, t->moveNode}) {
    for (engine::Node* cell : container->getChildren()) {
      // The cells hang in three different containers, so each cell's own rectangle is taken to
      // window coordinates before it is compared. The 0.01 below allows for float rounding.
      const engine::Rect box = cell->getNodeToWorldTransform().apply(
          engine::Rect(0, 0, cell->getContentSize().width, cell->getContentSize().height));
      EXPECT_GE(box.getMinX(), 0) << container->getName() << "/" << cell->getName();
      EXPECT_LE(box.getMaxX(), win.width + 0.01f) << container->getName() << "/" << cell->getName();
      EXPECT_LE(box.getMaxY(), headBottom + 0.01f) << container->getName() << "/" << cell->getName();
    }
  }
  // The help cells sit on the side of the playing hand.
  const float helpX = t->helpNode->convertToWorldSpace(engine::Vec2()).x;
  const float downX = t->downNode->convertToWorldSpace(engine::Vec2()).x;
  if (c.hand == OPERATE_LEFT) {
    EXPECT_LT(helpX, downX);
  } else {
    EXPECT_GT(helpX, downX);
  }
}

TEST_P(GameSceneBootTest, SecondStartDoesNotDealAgain) {
  ASSERT_NE(tableAfterTheDeal(), nullptr);
  // Ending the engine closes the store; keep its file for the next start.
  app_->manager().end();
  const std::string keep = harness::makeTempDir("fc-second-start");
  ASSERT_FALSE(keep.empty());
  // The first app is destroyed before the second is built, so the settings file waits in a
  // directory that belongs to neither.
  const std::string kept = keep + "/settings.sqlite";
  std::filesystem::copy_file(app_->writablePath() + "settings.sqlite", kept);
  app_.reset();
  // Dropping the player record keeps the second start from reusing what the first one still holds
  // in memory.
  UserData::destroyInstance();

  TestApp::Options options;
  options.width = GetParam().width;
  options.height = GetParam().height;
  options.launch = false;
  TestApp second([] { return std::make_unique<GameApp>(); }, options);
  // The copy must be in place before the launch, and the second app's directory is known only once
  // the app is built, hence the separate launch here too.
  std::filesystem::copy_file(kept, second.writablePath() + "settings.sqlite");
  std::filesystem::remove_all(keep);
  ASSERT_TRUE(second.launch());
  second.advance(3.6f);
  auto* t = second.findAs<GameScene>("GameScene");
  ASSERT_NE(t, nullptr);
  second.advance(2.0f);
  // The dealt game is restored, not dealt again.
  EXPECT_EQ(t->gameState, 3);
  EXPECT_TRUE(t->pokerList.empty());
  size_t cards = 0;
  for (const auto& column : t->moveCells) cards += column.size();
  EXPECT_EQ(cards, 52u);
  // State 3, an empty pile and 52 cards would also follow from a fresh deal by now. The start
  // sound, played once by each deal, is what tells the two apart.
  EXPECT_EQ(second.sounds().effectCount("sound/Start.mp3"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, GameSceneBootTest,
                         ::testing::Values(BootCase{"landscapeRight", 1280, 720, OPERATE_RIGHT, SCREEN_LANDSCAPE},
                                           BootCase{"landscapeLeft", 1920, 1080, OPERATE_LEFT, SCREEN_LANDSCAPE},
                                           BootCase{"portraitRight", 1080, 1920, OPERATE_RIGHT, SCREEN_PORTRAIT},
                                           BootCase{"portraitLeft", 720, 1280, OPERATE_LEFT, SCREEN_PORTRAIT}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
