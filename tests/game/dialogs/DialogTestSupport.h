#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/DialogFrame.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/FixedDeal.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

namespace dialogtest {

// The whole program on the headless backend with the real asset set: the
// splash hands over to a freshly dealt table, then the test plays.
class DialogTest : public ::testing::Test {
 protected:
  explicit DialogTest(int width = 1280, int height = 720) : width_(width), height_(height) {}

  void SetUp() override {
    harness::resetGameSingletons();
    harness::TestApp::Options options;
    options.width = width_;
    options.height = height_;
    app_ = std::make_unique<harness::TestApp>([] { return std::make_unique<GameApp>(); }, options);
    app_->advance(3.7f);
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
    // The splash's fade, the 52 deal steps and the last flip.
    app_->advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
    app_->sounds().clearRecord();
  }

  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  harness::TestApp& app() { return *app_; }
  engine::Scene* scene() { return app_->manager().getRunningScene(); }
  engine::Size win() { return app_->manager().getWinSize(); }

  template <typename T = DialogFrame>
  T* dialog(const std::string& name) {
    return dynamic_cast<T*>(scene()->getChildByName(name));
  }
  // The first node named `name` under the dialog (depth first).
  engine::Node* under(const std::string& dialogName, const std::string& name) {
    engine::Node* d = scene()->getChildByName(dialogName);
    return d != nullptr ? engine::ui::seekNodeByName(d, name) : nullptr;
  }
  bool tapIn(const std::string& dialogName, const std::string& name) {
    engine::Node* node = under(dialogName, name);
    EXPECT_NE(node, nullptr) << dialogName << "/" << name;
    return node != nullptr && app_->tap(node);
  }
  // A point on the table's own background (no card, cell or bar on it).
  engine::Vec2 backgroundPoint() {
    auto& dispatcher = engine::EventDispatcher::getInstance();
    const engine::Size w = win();
    for (float y = w.height * 0.5f; y > 100; y -= 10) {
      for (float x = 10; x < w.width; x += 10) {
        if (dispatcher.findTouchTarget({x, y}) == table_->backImage) return {x, y};
      }
    }
    ADD_FAILURE() << "no bare background on the table";
    return {};
  }
  size_t clicks() { return app_->sounds().effectCount("sound/Button.mp3"); }
  // The fixed deal, won by one tap and one drag as a player would; the win
  // dialog has dropped in.
  void winByTouches() {
    table_->cloneList = fixeddeal::deckFor(fixeddeal::kDealt);
    table_->cloneListStr = GameScene::cardInfoListText(table_->cloneList);
    table_->replay();
    app_->advance(2.5f);
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING);
    ASSERT_TRUE(app_->tap(table_->getFrountPoke(2)->cardImage));
    settle();
    Poker* nine = table_->getFrountPoke(5);
    ASSERT_EQ(nine->face, 9);
    const engine::Vec2 to = harness::TestApp::centreOf(GameScene::cellNode(table_->moveNode, 1));
    app_->drag(harness::TestApp::centreOf(nine->cardImage), to - engine::Vec2(0, Poker::DRAG_LIFT));
    settle();
    ASSERT_EQ(table_->gameState, GameScene::STATE_FINISHED);
    app_->advance(0.35f);  // the panel has dropped in
  }
  // Frames until no card flies and none is left to collect.
  void settle() {
    for (int f = 0; f < 60 * 30 && (table_->busy || table_->getCanDownPoke() != nullptr); ++f) {
      app_->step(harness::TestApp::kFrame);
    }
    app_->advance(0.1f);
  }
  // Cards of every column, bottom first, as "face/suit" words.
  std::string board() const {
    std::string text;
    for (const auto& cell : table_->moveCells) {
      for (const Poker* c : cell) text += std::to_string(c->face) + "/" + std::to_string(c->suit) + " ";
      text += "| ";
    }
    return text;
  }

  int width_;
  int height_;
  std::unique_ptr<harness::TestApp> app_;
  GameScene* table_ = nullptr;
};

}  // namespace dialogtest
