/*
 * Extends the chosen-table fixture with the files and picture frames the combo display needs, and
 * with helpers that tap cards or undo and read back what is shown. The constructor writes the
 * files before SetUp runs, and SetUp then registers the frames the layout names. The tapping
 * helpers move the clock on by one flight, so a test can look at the result straight after.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "game/card/Poker.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "game/table/TableTestSupport.h"

// A chosen table with what scoring, undo and the win show besides the
// moves: the combo layout, the reward texts and the undo button by name.
namespace scoretest {

// Size given to the combo's background frame, for tests to measure against.
constexpr float kComboW = 300;
constexpr float kComboH = 120;
// One flight of 0.3 s and a frame to spare.
constexpr float kFlight = 0.35f;

inline void writeScoreAssets(const std::filesystem::path& root) {
  // Opened for appending, so rows already in the language table stay.
  std::ofstream(root / "csv/language.csv", std::ios::app) << "112,no hint,CNoHint,No move,TNoHint\n"
                                                          << "115,prop won,CProp,You won a prop,TProp\n"
                                                          << "116,prop full,CFull,Props are full,TFull\n";
  // The names "L_atlas" and "num" must stay as they are: comboDigits and comboFrame find their
  // widgets by them.
  tabletest::writeText(
      root / "GameScene/combo.csb",
      R"({"version":1,"root":{"type":"Node","name":"combo","children":[)"
      R"({"type":"ImageView","name":"back","position":[0,0],"image":{"file":"combo_back.png","kind":"plist"},)"
      R"("children":[{"type":"TextAtlas","name":"L_atlas","position":[236,50],"text":"1",)"
      R"("charMap":{"file":"GameScene/combo_digits.png","kind":"file"},"itemWidth":60,"itemHeight":88,)"
      R"("startChar":"0"},{"type":"ImageView","name":"num","position":[150,4],)"
      R"("image":{"file":"combo_5_points.png","kind":"plist"}}]}]}})");
  // Without overwrite_existing the copy would throw if the file were already there.
  std::filesystem::copy_file(std::filesystem::path(FREECELL_SOURCE_DIR) / "assets/GameScene/combo_digits.png",
                             root / "GameScene/combo_digits.png", std::filesystem::copy_options::overwrite_existing);
}

class ScoreTableTest : public tabletest::ChosenTableTest {
 protected:
  // The base class is built first, so dir_ is ready here, and SetUp has not run yet.
  ScoreTableTest() { writeScoreAssets(dir_); }

  void SetUp() override {
    tabletest::ChosenTableTest::SetUp();
    // One plain 64 by 64 picture, four bytes a pixel, serves all three frames; they differ in name
    // and size.
    engine::RefPtr<engine::Texture2D> texture(
        engine::Texture2D::create(64, 64, std::vector<uint8_t>(64 * 64 * 4, 120)));
    auto add = [&](const char* name, float w, float h) {
      engine::SpriteFrameCache::getInstance().addSpriteFrame(
          engine::SpriteFrame::create(texture.get(), engine::Rect(0, 0, w, h)), name);
    };
    add("combo_back.png", kComboW, kComboH);
    add("combo_5_points.png", 50, 20);
    add("combo_10_points.png", 60, 20);
  }

  // Looked up afresh on each call, so no old pointer is kept. The combo's background is also
  // called "back", which is why the search starts at the menu.
  engine::ui::Button* undoButton() const {
    engine::Node* menu = table_->menuRoot != nullptr ? table_->menuRoot->getChildByName("menu") : nullptr;
    return engine::ui::childByName<engine::ui::Button>(menu, "back");
  }
  // A real tap on the undo button, then time for its flight.
  void tapUndo() {
    ASSERT_NE(undoButton(), nullptr);
    app().tap(undoButton());
    app().advance(kFlight);
  }
  // The wait covers one flight; if the tap sets off more, the test must advance the clock further.
  void tapAndLand(int face, int suit) {
    Poker* c = card(face, suit);
    ASSERT_NE(c, nullptr);
    tapCard(c);
    app().advance(kFlight);
  }
  static bool undoEnabled(engine::ui::Button* button) { return button->isTouchEnabled(); }

  // The frame the combo display's points picture shows, "" without one.
  std::string comboFrame() const {
    // An empty result means that no points picture was found, which lets a test check for the
    // display's absence without handling a null widget.
    auto* num = engine::ui::childByName<engine::ui::ImageView>(table_->comboNode, "num");
    return num != nullptr ? num->getTextureFile() : "";
  }
  std::string comboDigits() const {
    auto* atlas = engine::ui::childByName<engine::ui::TextAtlas>(table_->comboNode, "L_atlas");
    return atlas != nullptr ? atlas->getString() : "";
  }
  std::vector<std::string> tips() const { return tabletest::tipWords(table_); }
  static UserData* user() { return UserData::getInstance(); }
};

}  // namespace scoretest
