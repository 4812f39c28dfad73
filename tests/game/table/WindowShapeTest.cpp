#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/card/Poker.h"
#include "game/data/swCsvMgr.h"
#include "game/dialogs/SolvedDialog.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/SavedTableSupport.h"
#include "game/table/WindowShapes.h"
#include "support/TestApp.h"

// The real program on the shipped assets, resized to every window shape a
// desktop can give it: the table stays whole, whichever way the size was
// reached.
namespace {

using harness::TestApp;

engine::Rect worldBox(const engine::Node* node) {
  const engine::Size s = node->getContentSize();
  return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

engine::Rect unite(const engine::Rect& a, const engine::Rect& b) {
  const float x0 = std::min(a.getMinX(), b.getMinX()), y0 = std::min(a.getMinY(), b.getMinY());
  const float x1 = std::max(a.getMaxX(), b.getMaxX()), y1 = std::max(a.getMaxY(), b.getMaxY());
  return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

// What the player sees of a bar: its box and its visible pictures'.
engine::Rect barBox(const engine::Node* bar) {
  engine::Rect r = worldBox(bar);
  for (const engine::Node* child : bar->getChildren()) {
    if (child->isVisible()) r = unite(r, worldBox(child));
  }
  return r;
}

const engine::Node* picture(const Poker* card) {
  return card->cardImage != nullptr ? static_cast<const engine::Node*>(card->cardImage) : card;
}

constexpr float kTol = 0.01f;

::testing::AssertionResult inside(const engine::Rect& r, engine::Size win) {
  if (r.getMinX() >= -kTol && r.getMinY() >= -kTol && r.getMaxX() <= win.width + kTol &&
      r.getMaxY() <= win.height + kTol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "[" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
                                       << r.size.height << "] is not inside " << win.width << " x " << win.height;
}

class WindowShapeTest : public ::testing::Test {
 protected:
  static constexpr size_t kLongColumn = 13;

  void SetUp() override {
    harness::resetGameSingletons();
    // As the desktop host starts without a more-games address: no app wall.
    host::HostBridge::getInstance().setAppWallShown(false);
    TestApp::Options options;
    options.width = 1280;
    options.height = 720;
    options.launch = false;
    app_ = std::make_unique<TestApp>([] { return std::make_unique<GameApp>(); }, options);
    // A saved game whose first column holds 13 cards, the rest of the deck
    // spread over the other seven.
    std::vector<GameScene::Card_Info> deck = GameScene::newDeck();
    std::shuffle(deck.begin(), deck.end(), std::mt19937(11));
    savedtable::Position p;
    for (size_t k = 0; k < deck.size(); ++k) {
      std::string& column = p.move[k < kLongColumn ? 0 : 1 + (k - kLongColumn) % 7];
      if (!column.empty()) column += '|';
      column += GameScene::cardInfoText(deck[k]) + ",2";
    }
    savedtable::writePosition(engine::SettingsStore::getInstance(), p);
    ASSERT_TRUE(app_->launch());
    app_->advance(4.0f);  // the splash
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
    ASSERT_EQ(table_->moveCells[0].size(), kLongColumn);
  }
  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  void resize(int w, int h) {
    app_->resize(w, h);
    app_->advance(0.5f);  // the columns' re-spacing
  }

  // Every box the player sees, in a fixed order.
  std::vector<engine::Rect> boxes() const {
    std::vector<engine::Rect> v;
    for (engine::Node* container : {table_->helpNode, table_->downNode, table_->moveNode}) {
      for (const engine::Node* cell : container->getChildren()) v.push_back(worldBox(cell));
    }
    for (const auto& column : table_->moveCells) {
      for (const Poker* card : column) v.push_back(worldBox(picture(card)));
    }
    v.push_back(barBox(table_->headRoot->getChildByName("head")));
    v.push_back(barBox(table_->menuRoot->getChildByName("menu")));
    v.push_back(worldBox(table_->backImage));
    return v;
  }

  std::unique_ptr<TestApp> app_;
  GameScene* table_ = nullptr;
};

using windowshapes::kShapes;
using windowshapes::Shape;

TEST_F(WindowShapeTest, EveryShapeKeepsTheBarsCellsAndALongColumnInView) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    resize(shape.width, shape.height);
    const engine::Size win = app_->manager().getWinSize();
    // The window is the frame's shape, in design units.
    EXPECT_NEAR(win.width / win.height, static_cast<float>(shape.width) / static_cast<float>(shape.height), 1e-3f);

    for (engine::Node* container : {table_->helpNode, table_->downNode, table_->moveNode}) {
      for (const engine::Node* cell : container->getChildren()) EXPECT_TRUE(inside(worldBox(cell), win));
    }
    const engine::Rect head = barBox(table_->headRoot->getChildByName("head"));
    const engine::Rect menu = barBox(table_->menuRoot->getChildByName("menu"));
    // The status bar is placed one unit over the top edge, so no seam of
    // background shows above it.
    EXPECT_TRUE(inside(engine::Rect(head.origin.x, head.origin.y, head.size.width, head.size.height - 1), win));
    EXPECT_TRUE(inside(menu, win));
    EXPECT_NEAR(head.size.width, win.width, kTol) << "the status bar spans the window";
    // The background covers the whole window.
    const engine::Rect back = worldBox(table_->backImage);
    EXPECT_LE(back.getMinX(), kTol);
    EXPECT_LE(back.getMinY(), kTol);
    EXPECT_GE(back.getMaxX(), win.width - kTol);
    EXPECT_GE(back.getMaxY(), win.height - kTol);

    const auto& column = table_->moveCells[0];
    const float scale = table_->getCardScale();
    for (size_t i = 0; i < column.size(); ++i) {
      const engine::Rect card = worldBox(picture(column[i]));
      EXPECT_TRUE(inside(card, win)) << "card " << i + 1;
      EXPECT_GE(card.getMinY(), menu.getMaxY() - kTol) << "card " << i + 1 << " is under the menu bar";
      EXPECT_LE(card.getMaxY(), head.getMinY() + kTol) << "card " << i + 1 << " is under the status bar";
      if (i > 0) {
        // Each card leaves at least the strip its corner index is drawn for.
        const float strip = worldBox(picture(column[i - 1])).getMaxY() - card.getMaxY();
        EXPECT_GE(strip, GameScene::MIN_CARD_STRIP * scale - kTol) << "card " << i + 1;
      }
    }
  }
}

// The mark of unsaved changes, laid out at every shape whether it shows or
// not, keeps clear of every card (the 13-card column too), every cell and
// both bars, and stays big enough to read.
TEST_F(WindowShapeTest, TheUnsavedMarkKeepsClearOfCardsCellsAndBarsAtEveryShape) {
  ASSERT_NE(table_->saveMark.mark, nullptr);
  ASSERT_NE(table_->saveMark.text, nullptr);
  EXPECT_EQ(table_->saveMark.text->getString(), "Not saved");
  for (const Operate_Mode hand : {OPERATE_RIGHT, OPERATE_LEFT}) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + (hand == OPERATE_LEFT ? ", left hand" : ", right hand"));
      table_->operateModeChanged(hand);
      resize(shape.width, shape.height);
      const engine::Size win = app_->manager().getWinSize();
      const engine::Rect mark = worldBox(table_->saveMark.mark);
      EXPECT_TRUE(inside(mark, win));
      EXPECT_GE(worldBox(table_->saveMark.text).size.height, 12.0f) << "too small to read";
      // The menu node spans the window; the player sees its bar and buttons.
      std::vector<engine::Rect> taken = {barBox(table_->headRoot->getChildByName("head"))};
      for (const engine::Node* part : table_->menuRoot->getChildByName("menu")->getChildren()) {
        if (part->isVisible()) taken.push_back(worldBox(part));
      }
      for (engine::Node* container : {table_->helpNode, table_->downNode, table_->moveNode}) {
        for (const engine::Node* cell : container->getChildren()) taken.push_back(worldBox(cell));
      }
      for (const auto& column : table_->moveCells) {
        for (const Poker* card : column) taken.push_back(worldBox(picture(card)));
      }
      for (size_t i = 0; i < taken.size(); ++i) {
        const engine::Rect& r = taken[i];
        EXPECT_FALSE(mark.intersectsRect(r)) << "box " << i << " [" << r.origin.x << ", " << r.origin.y << ", "
                                             << r.size.width << ", " << r.size.height << "]";
      }
    }
  }
}

TEST_F(WindowShapeTest, TheSolvedDialogLiesWholeInEveryShape) {
  table_->solve.openSolvedDialog();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    resize(shape.width, shape.height);
    app_->advance(0.5f);  // a turn rebuilds it, dropping in again
    const engine::Size win = app_->manager().getWinSize();
    auto* dialog = app_->findAs<SolvedDialog>(SolvedDialog::kName);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getLayoutRoot(), nullptr);
    engine::Node* panel = dialog->getLayoutRoot()->getChildByName("back");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(inside(worldBox(panel), win));
    for (const char* name : {"title", "text", "btn_new", "btn_replay"}) {
      engine::Node* part = panel->getChildByName(name);
      ASSERT_NE(part, nullptr) << name;
      EXPECT_TRUE(inside(worldBox(part), win)) << name;
    }
  }
}

TEST_F(WindowShapeTest, PhoneShapesKeepTheDesignSize) {
  const struct {
    int w, h;
    engine::Size win;
  } cases[] = {
      {1280, 720, {1280, 720}}, {1440, 720, {1280, 640}}, {720, 1280, {720, 1280}}, {2560, 1080, {1422.2222f, 600}}};
  for (const auto& c : cases) {
    resize(c.w, c.h);
    EXPECT_NEAR(app_->manager().getWinSize().width, c.win.width, 1e-2f) << c.w << "x" << c.h;
    EXPECT_NEAR(app_->manager().getWinSize().height, c.win.height, 1e-2f) << c.w << "x" << c.h;
  }
}

TEST_F(WindowShapeTest, MenuCaptionsKeepClearOfTheirButtonsEdges) {
  for (const auto& size : {std::pair{1280, 720}, std::pair{720, 1280}}) {
    resize(size.first, size.second);
    engine::Node* menu = table_->menuRoot->getChildByName("menu");
    for (const char* name : {"back", "redo", "tip", "prop", "start", "theme", "seting"}) {
      engine::Node* button = menu->getChildByName(name);
      ASSERT_NE(button, nullptr) << name;
      auto* label = dynamic_cast<engine::ui::Text*>(button->getChildByName("Label"));
      ASSERT_NE(label, nullptr) << name;
      const engine::Rect caption = label->getBoundingBox();  // in the button's space
      EXPECT_GE(caption.getMinX(), GameScene::CAPTION_MARGIN - kTol) << label->getString();
      EXPECT_LE(caption.getMaxX(), button->getContentSize().width - GameScene::CAPTION_MARGIN + kTol)
          << label->getString();
    }
  }
}

TEST_F(WindowShapeTest, ASizeReachedByDifferentPathsLaysTheSameTable) {
  const struct { int w, h; } targets[] = {{2560, 1080}, {1024, 768}, {500, 1200}};
  for (const auto& target : targets) {
    SCOPED_TRACE(std::to_string(target.w) + "x" + std::to_string(target.h));
    resize(target.w, target.h);
    const std::vector<engine::Rect> direct = boxes();
    // Through other shapes, across both orientations, and back.
    for (const auto& via : {std::pair{720, 1280}, std::pair{1920, 800}, std::pair{900, 900}, std::pair{1680, 1050}}) {
      resize(via.first, via.second);
    }
    resize(target.w, target.h);
    const std::vector<engine::Rect> roundabout = boxes();
    ASSERT_EQ(direct.size(), roundabout.size());
    for (size_t i = 0; i < direct.size(); ++i) {
      EXPECT_NEAR(direct[i].origin.x, roundabout[i].origin.x, kTol) << "box " << i;
      EXPECT_NEAR(direct[i].origin.y, roundabout[i].origin.y, kTol) << "box " << i;
      EXPECT_NEAR(direct[i].size.width, roundabout[i].size.width, kTol) << "box " << i;
      EXPECT_NEAR(direct[i].size.height, roundabout[i].size.height, kTol) << "box " << i;
    }
  }
}

}  // namespace

// A deal laid in a window shorter than the design height (any landscape
// window wider than 16:9): its seven-card columns must end above the menu
// bar, whether the deal rolled in to the end or a resize finished it at once.
class ShortWindowDealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserData::destroyInstance();
    swCsvMgr::destroyInstance();
    // As the desktop program shows it: no app wall standing on the bar.
    host::HostBridge::getInstance().setAppWallShown(false);
    TestApp::Options options;
    options.width = 1600;
    options.height = 700;
    app_ = std::make_unique<TestApp>([] { return std::make_unique<GameApp>(); }, options);
    app_->advance(4.0f);  // the splash
    table_ = app_->findAs<GameScene>("GameScene");
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    app_.reset();
    harness::resetGameSingletons();
  }

  void expectColumnsClearTheMenuBar(const char* when) {
    ASSERT_EQ(table_->gameState, GameScene::STATE_PLAYING) << when;
    const float menuTop = barBox(table_->menuRoot->getChildByName("menu")).getMaxY();
    const engine::Rect head = barBox(table_->headRoot->getChildByName("head"));
    for (size_t m = 0; m < table_->moveCells.size(); ++m) {
      ASSERT_FALSE(table_->moveCells[m].empty()) << when;
      for (const Poker* card : table_->moveCells[m]) {
        const engine::Rect box = worldBox(picture(card));
        EXPECT_GE(box.getMinY(), menuTop - kTol) << when << ": column " << m + 1 << " row " << card->row;
        EXPECT_LE(box.getMaxY(), head.getMinY() + kTol) << when << ": column " << m + 1 << " row " << card->row;
      }
    }
  }

  std::unique_ptr<TestApp> app_;
  GameScene* table_ = nullptr;
};

TEST_F(ShortWindowDealTest, DealtColumnsEndAboveTheMenuBar) {
  ASSERT_LT(app_->manager().getWinSize().height, 720.0f);
  app_->advance(2.5f);  // the whole deal and the re-spacing after it
  expectColumnsClearTheMenuBar("first deal");

  // A new deal that a resize to another short shape finishes at once.
  table_->start();
  app_->advance(0.3f);
  ASSERT_EQ(table_->gameState, GameScene::STATE_DEALING);
  app_->resize(1700, 720);
  app_->advance(0.5f);
  expectColumnsClearTheMenuBar("deal finished by a resize");
}
