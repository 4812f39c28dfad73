#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/WindowShapes.h"
#include "support/TestApp.h"

// The status bar of the real program on the shipped assets, in every window
// shape and every language of the table: its labels never run into each
// other, the deal's number and the solver's mark included.
namespace {

using harness::TestApp;

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

constexpr float kTol = 0.01f;

bool apart(const engine::Rect& a, const engine::Rect& b) {
  return a.getMaxX() <= b.getMinX() + kTol || b.getMaxX() <= a.getMinX() + kTol || a.getMaxY() <= b.getMinY() + kTol ||
         b.getMaxY() <= a.getMinY() + kTol;
}

struct Language {
  std::string name;  // the column's
  std::string code;
  std::string country;
};

// Every column of the language table, as the host would ask for it.
std::vector<Language> languages() {
  std::vector<Language> all;
  for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
    const std::string name = swCsvLanguage::columnName(column);
    if (column == swCsvLanguage::kChinaColumn) {
      all.push_back({name, "zh", "CN"});
    } else if (column == swCsvLanguage::kChineseColumn) {
      all.push_back({name, "zh", "TW"});
    } else {
      all.push_back({name, name.substr(0, 2), ""});
    }
  }
  return all;
}
const std::vector<Language> kLanguages = languages();

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::resetGameSingletons();
    host::HostBridge::getInstance().setAppWallShown(false);
    host::HostBridge::getInstance().registerMethod(
        host::kActivityClass, "getCurrentCountry", "()Ljava/lang/String;",
        [this](const std::vector<host::HostValue>&) -> host::HostValue { return country_; });
    TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    app_ = std::make_unique<TestApp>([] { return std::make_unique<GameApp>(); }, options);
    app_->advance(4.0f);  // the splash
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
    // The mark is set by hand below: no search may answer meanwhile.
    UserData::getInstance()->setSolverSwitch(false);
    table_->solve.solverSwitchChanged();
  }
  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  void speak(const Language& language) {
    host::HostBridge::getInstance().setDeviceLanguage(language.code);
    country_ = language.country;
    ASSERT_EQ(swCsvLanguage::columnName(swCsvMgr::GetInst()->GetCsvLanguage()->currentColumn()), language.name);
  }

  // The counters at the given values, every label written again.
  void show(uint64_t score, uint64_t steps, uint64_t seconds, int solveState) {
    table_->gameScore = score;
    table_->addScore(0);
    table_->gameSteps = steps - 1;
    table_->addStep(1, false);
    table_->gameTime = seconds;
    table_->updateSomething(0);
    table_->updataDealLabel();
    table_->solve.solveState = solveState;
    table_->solve.updataSolverMark();
  }

  std::vector<engine::ui::Text*> labels() const {
    return {table_->scoreText, table_->timeText, table_->stepText, table_->dealText, table_->solve.solverMark};
  }

  // Every shown label inside the bar's part of the window, clear of the others.
  void expectApart(const std::string& where) {
    const engine::Size win = app_->manager().getWinSize();
    const engine::Rect bar = worldBox(table_->headRoot->getChildByName("head"));
    std::vector<engine::Rect> shown;
    for (engine::ui::Text* label : labels()) {
      ASSERT_NE(label, nullptr) << where;
      if (!label->isVisible()) continue;
      const engine::Rect box = worldBox(label);
      EXPECT_GE(box.getMinX(), -kTol) << where << ": " << label->getString();
      EXPECT_LE(box.getMaxX(), win.width + kTol) << where << ": " << label->getString();
      EXPECT_GE(box.getMinY(), bar.getMinY() - kTol) << where << ": " << label->getString();
      EXPECT_LE(box.getMaxY(), win.height + kTol) << where << ": " << label->getString();
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(apart(box, shown[i]))
            << where << ": " << label->getString() << " runs into " << labels()[i]->getString();
      }
      shown.push_back(box);
    }
  }

  std::unique_ptr<TestApp> app_;
  GameScene* table_ = nullptr;
  std::string country_;
};

TEST_F(StatusBarTest, NoLabelRunsIntoAnotherInAnyShapeOrLanguage) {
  ASSERT_TRUE(table_->startDeal(2147483647));
  app_->advance(2.5f);
  for (const Language& language : kLanguages) {
    speak(language);
    for (const windowshapes::Shape& shape : windowshapes::kShapes) {
      app_->resize(shape.width, shape.height);
      app_->advance(0.2f);
      for (int mark : {SolveController::SOLVE_WINNABLE, SolveController::SOLVE_LOST, SolveController::SOLVE_UNKNOWN}) {
        const std::string where = language.name + ", " + shape.name + ", mark " + std::to_string(mark);
        // The widest values the bar keeps room for: everything is shown.
        show(GameScene::STATUS_ROOM_SCORE, GameScene::STATUS_ROOM_STEPS, GameScene::STATUS_ROOM_TIME, mark);
        for (engine::ui::Text* label : labels()) EXPECT_TRUE(label->isVisible()) << where << ": " << label->getString();
        expectApart(where);
        // Past them the labels still keep apart, whatever gives way.
        show(123456789012, 98765432, 99999999, mark);
        expectApart(where + ", huge values");
      }
    }
  }
}

TEST_F(StatusBarTest, TheLabelsStandStillWhileTheCountersGrow) {
  ASSERT_TRUE(table_->startDeal(11982));
  app_->advance(2.5f);
  speak(kLanguages[0]);
  show(0, 1, 0, SolveController::SOLVE_LOST);
  std::vector<engine::Vec2> before;
  for (engine::ui::Text* label : labels()) before.push_back(label->getPosition());
  const float markStart = worldBox(table_->solve.solverMark).getMinX();
  // A score, a clock and moves of a long game; the mark searching again.
  show(1010, 640, 3 * 3600, SolveController::SOLVE_PENDING);
  show(1010, 640, 3 * 3600, SolveController::SOLVE_WINNABLE);
  const std::vector<engine::ui::Text*> now = labels();
  for (size_t i = 0; i < now.size() - 1; ++i) {
    EXPECT_EQ(now[i]->getPosition(), before[i]) << now[i]->getString();
  }
  // Another mark's text starts where the last one started.
  EXPECT_NEAR(worldBox(table_->solve.solverMark).getMinX(), markStart, kTol);
}

}  // namespace
