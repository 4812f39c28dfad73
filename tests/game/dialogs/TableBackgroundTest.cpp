// The table's background whatever becomes of its picture: a photo pick that
// never finishes, a photo removed while one is picked, a stored photo or the
// first built-in picture missing, empty or damaged. The table then shows
// built-in background 1 (or no picture at all), and no cell or card moves:
// where they sit depends on the window alone, after a resize too and after
// a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Rect.h"
#include "engine/storage/SettingsStore.h"
#include "game/dialogs/StyleDialogSupport.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using styletest::kBackgrounds;

constexpr const char* kFirstBuiltIn = "desk/desk_1.jpg";
constexpr const char* kRefused = "cannot be shown";

engine::Rect worldBox(const engine::Node* node) {
  return node->getNodeToWorldTransform().apply(
      engine::Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
}

// What a damaged picture file holds.
enum class Damage { Missing, Empty, Noise };
void damage(const std::string& path, Damage how) {
  std::error_code ec;
  fs::remove(path, ec);
  if (how == Damage::Missing) return;
  std::ofstream out(path, std::ios::binary);
  if (how == Damage::Noise) {
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
      x = x * 1103515245u + 12345u;
      out.put(static_cast<char>(x >> 24));
    }
  }
}

class TableBackgroundTest : public styletest::StyleTest {
 protected:
  // Every cell and every card, as boxes in the window.
  std::vector<engine::Rect> cellsAndCards() {
    std::vector<engine::Rect> boxes;
    for (engine::Node* container : {table_->moveNode, table_->helpNode, table_->downNode}) {
      for (engine::Node* cell : container->getChildren()) boxes.push_back(worldBox(cell));
    }
    table_->forEachTableCard([&](Poker* card) { boxes.push_back(worldBox(card)); });
    return boxes;
  }
  void resize(int w, int h) {
    app().resize(w, h);
    app().advance(0.5f);  // the columns' spacing slides into place
  }
  // Where everything sits in a healthy table at the two window sizes the
  // cases use, taken before anything is broken.
  void takeReference() {
    reference_ = cellsAndCards();
    resize(kOtherW, kOtherH);
    referenceOther_ = cellsAndCards();
    resize(kW, kH);
    ASSERT_EQ(cellsAndCards(), reference_);
  }
  // The table as it must look at whatever size the window has: everything
  // where the reference has it, under a background that covers the window.
  void expectWhole(const std::vector<engine::Rect>& expected, const char* when) {
    SCOPED_TRACE(when);
    const std::vector<engine::Rect> now = cellsAndCards();
    ASSERT_EQ(now.size(), expected.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_NEAR(now[i].origin.x, expected[i].origin.x, 0.01f) << "box " << i;
      EXPECT_NEAR(now[i].origin.y, expected[i].origin.y, 0.01f) << "box " << i;
    }
    const engine::Rect back = worldBox(table_->backImage);
    EXPECT_LE(back.getMinX(), 0.0f);
    EXPECT_LE(back.getMinY(), 0.0f);
    EXPECT_GE(back.getMaxX(), win().width);
    EXPECT_GE(back.getMaxY(), win().height);
  }
  // Checks the table now, after a resize and back.
  void expectWholeAcrossAResize(const char* when) {
    expectWhole(reference_, when);
    resize(kOtherW, kOtherH);
    expectWhole(referenceOther_, when);
    resize(kW, kH);
    expectWhole(reference_, when);
  }
  void pressAdd(StyleDialog* d) {
    engine::ui::Widget* add = listOf(d, kBackgrounds)->getItems().back();
    reveal(d, kBackgrounds, add);
    ASSERT_TRUE(app().tap(add->getChildByName("add")));
  }
  // The host is asked for photos and never answers: the chooser was
  // cancelled, the picture refused, or the program killed while importing.
  void hostNeverAnswers() {
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                                                   [this](const std::vector<host::HostValue>&) -> host::HostValue {
                                                     ++asked_;
                                                     return {};
                                                   });
  }
  size_t refusals() {
    size_t n = 0;
    for (const auto& line : app().log().lines()) n += line.text.find(kRefused) != std::string::npos;
    return n;
  }
  engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }

  static constexpr int kW = 1280, kH = 720;
  static constexpr int kOtherW = 1280, kOtherH = 800;
  std::vector<engine::Rect> reference_, referenceOther_;
  int asked_ = 0;
};

TEST_F(TableBackgroundTest, APhotoPickThatNeverFinishesKeepsThePhotoShown) {
  takeReference();
  putPhoto(1, 320, 200);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(choose(d, kBackgrounds, 101));
  hostNeverAnswers();
  pressAdd(d);
  ASSERT_EQ(asked_, 1);
  EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 1);
  ASSERT_TRUE(app().tap(engine::ui::seekNodeByName(d, "btn_close")));
  expectWholeAcrossAResize("after the pick");
  EXPECT_EQ(table_->backTexture, slotPath(1));

  restart();  // as after a kill during the import
  expectWholeAcrossAResize("after a restart");
  EXPECT_EQ(table_->backTexture, slotPath(1));
  EXPECT_EQ(refusals(), 0u);
}

TEST_F(TableBackgroundTest, RemovingTheShownPhotoWhileAPickIsOpenTurnsTheTableToBackgroundOne) {
  takeReference();
  putPhoto(1);
  putPhoto(2);
  StyleDialog* d = openStyles();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(choose(d, kBackgrounds, 102));
  hostNeverAnswers();
  pressAdd(d);  // slot 3 is asked for, and the answer never comes
  d->removeCustom(2);
  EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 1);
  EXPECT_EQ(table_->backTexture, kFirstBuiltIn);
  expectWholeAcrossAResize("after the removal");
  restart();
  expectWholeAcrossAResize("after a restart");
  EXPECT_EQ(table_->backTexture, kFirstBuiltIn);
  EXPECT_EQ(refusals(), 0u);
}

TEST_F(TableBackgroundTest, AStoredPhotoThatCannotBeShownGivesBackgroundOneWithOneLogLine) {
  for (Damage how : {Damage::Missing, Damage::Empty, Damage::Noise}) {
    SCOPED_TRACE(static_cast<int>(how));
    UserData::getInstance()->setDesktopBackStyle(1);
    table_->resetDesktopTexture(kFirstBuiltIn);
    takeReference();
    putPhoto(4, 300, 900);
    StyleDialog* d = openStyles();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(choose(d, kBackgrounds, 104));
    ASSERT_EQ(table_->backTexture, slotPath(4));
    ASSERT_TRUE(app().tap(engine::ui::seekNodeByName(d, "btn_close")));

    damage(slotPath(4), how);
    restart();
    EXPECT_EQ(table_->backTexture, kFirstBuiltIn);
    EXPECT_TRUE(table_->backImage->hasPicture());
    expectWholeAcrossAResize("after a restart");
    EXPECT_EQ(refusals(), 1u) << app().log().all();
    // The choice stays as it was: the photo may come back.
    EXPECT_EQ(store().getIntegerForKey("deskback_style", 0), 9);
    EXPECT_EQ(store().getIntegerForKey("custom_back_index", 0), 4);
  }
}

TEST_F(TableBackgroundTest, ADamagedFirstBuiltInPictureLeavesTheCellsWhereTheWindowPutsThem) {
  takeReference();
  // The asset set with desk/desk_1.jpg damaged: every entry linked but that one.
  const std::string assets = harness::makeTempDir("fc-assets");
  ASSERT_FALSE(assets.empty());
  const fs::path real = FREECELL_SOURCE_DIR "/assets";
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().filename() != "desk") fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
  }
  fs::create_directory(fs::path(assets) / "desk");
  for (const auto& entry : fs::directory_iterator(real / "desk")) {
    const fs::path name = entry.path().filename();
    if (name != "desk_1.jpg") fs::create_symlink(entry.path(), fs::path(assets) / "desk" / name);
  }
  for (Damage how : {Damage::Missing, Damage::Empty, Damage::Noise}) {
    SCOPED_TRACE(static_cast<int>(how));
    damage(assets + "/desk/desk_1.jpg", how);
    restart(assets);
    EXPECT_FALSE(table_->backImage->hasPicture());
    EXPECT_EQ(table_->backImage->getContentSize(), win());
    expectWholeAcrossAResize("after a start with the picture damaged");
    EXPECT_EQ(refusals(), 1u) << app().log().all();
  }
  std::error_code ec;
  fs::remove_all(assets, ec);
}

}  // namespace
