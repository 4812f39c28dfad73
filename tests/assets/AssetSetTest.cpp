// Loader-level checks of the shipped asset set, driven by the generator's
// manifest (tools/asset_manifest.json): the names the game forms must exist
// in the files the engine actually reads, through the engine's own loaders.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAtlas.h"
#include "game/card/Poker.h"
#include "game/data/CsvHelpers.h"
#include "game/data/CsvTables.h"
#include "game/data/swCsvMgr.h"
#include "game/table/GameScene.h"
#include "support/TestApp.h"

namespace {

using nlohmann::json;

// Gives a null value for a file that cannot be opened and a discarded one for bad JSON, since
// parse is told not to throw. Neither is an object, so a check of the type or of a key catches
// both.
json readJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return json();
  return json::parse(in, nullptr, false);
}

const json& manifest() {
  // Read once, at the first call, and shared by all tests of the run. The value is const, so
  // operator[] cannot add a missing key: each key asked for must be in the file.
  static const json m = readJson(FREECELL_SOURCE_DIR "/tools/asset_manifest.json");
  return m;
}

// The widget class the game expects behind each manifest type name.
bool hasType(engine::Node* node, const std::string& type) {
  // The casts accept derived classes too. "Node" stands for any Widget, so a bare engine::Node
  // does not pass.
  static const std::map<std::string, std::function<bool(engine::Node*)>> kinds = {
      {"Node", [](engine::Node* n) { return dynamic_cast<engine::ui::Widget*>(n) != nullptr; }},
      {"Layout", [](engine::Node* n) { return dynamic_cast<engine::ui::Layout*>(n) != nullptr; }},
      {"ImageView", [](engine::Node* n) { return dynamic_cast<engine::ui::ImageView*>(n) != nullptr; }},
      {"Button", [](engine::Node* n) { return dynamic_cast<engine::ui::Button*>(n) != nullptr; }},
      {"Text", [](engine::Node* n) { return dynamic_cast<engine::ui::Text*>(n) != nullptr; }},
      {"TextAtlas", [](engine::Node* n) { return dynamic_cast<engine::ui::TextAtlas*>(n) != nullptr; }},
      {"ListView", [](engine::Node* n) { return dynamic_cast<engine::ui::ListView*>(n) != nullptr; }},
      {"CheckBox", [](engine::Node* n) { return dynamic_cast<engine::ui::CheckBox*>(n) != nullptr; }},
  };
  auto it = kinds.find(type);
  // A type name that is not in the map fails the check, so a new one in the manifest needs an
  // entry here first.
  return it != kinds.end() && it->second(node);
}

// Follows a "a/b/c" path of direct children, as the game's lookups do.
engine::Node* walk(engine::Node* root, const std::string& path) {
  engine::Node* node = root;
  size_t start = 0;
  // For "a/b" the first round looks up "a" and moves start to 2; the second finds no slash, looks
  // up "b" and stops. A missing step makes node null, which ends the loop and is the result.
  while (node && start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    node = node->getChildByName(step);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return node;
}

// Gives each test a fresh app with the texture key set and the manifest's sheets loaded, so frames
// can be looked up by name at once. The caches and tables are process-wide, which is why TearDown
// has to undo what a test leaves in them.
class AssetSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because the sheet loop below reads the manifest. A fatal failure in SetUp keeps
    // the test body from running, but TearDown still runs, then with app_ empty.
    ASSERT_TRUE(manifest().is_object()) << "tools/asset_manifest.json is missing or not JSON";
    app_ = std::make_unique<harness::TestApp>();
    const json config = readJson(FREECELL_SOURCE_DIR "/assets/config.json");
    // The size is checked before the loop below reads exactly four entries.
    ASSERT_TRUE(config.contains("textureKey") && config["textureKey"].size() == 4);
    uint32_t k[4];
    // Each entry is a string of hex digits: "ff" becomes 255. A string that is no number makes
    // stoul throw, which fails the test.
    for (size_t i = 0; i < 4; ++i)
      k[i] = static_cast<uint32_t>(std::stoul(config["textureKey"][i].get<std::string>(), nullptr, 16));
    // Set before the sheets are added, so that it is in place for whatever textures they bring in.
    engine::TextureCache::setTextureKey(k[0], k[1], k[2], k[3]);
    for (const auto& sheet : manifest()["sheets"]) {
      ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet.get<std::string>())) << sheet;
    }
  }
  void TearDown() override {
    // The table singleton goes first, while the app still exists; the key is cleared last, so the
    // next test starts without either.
    swCsvMgr::destroyInstance();
    app_.reset();
    engine::TextureCache::clearTextureKey();
  }

  static bool frameExists(const std::string& name) {
    return engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name) != nullptr;
  }

  std::unique_ptr<harness::TestApp> app_;
};

TEST_F(AssetSetTest, every_layout_loads_with_the_nodes_the_game_looks_up) {
  // With an empty list the loop below would check nothing and the test would still pass.
  ASSERT_FALSE(manifest()["layouts"].empty());
  for (const auto& [file, lookups] : manifest()["layouts"].items()) {
    SCOPED_TRACE(file);
    // Emptied for each layout, so that the counts below speak of this file alone.
    app_->log().clear();
    engine::ui::Widget* root = engine::ui::LayoutLoader::createNodeWithFile(file);
    ASSERT_NE(root, nullptr);
    // A picture the loader cannot find is only a warning; for shipped layouts it is a fault.
    EXPECT_EQ(app_->log().count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(app_->log().count(engine::LogLevel::Error), 0u);
    for (const auto& lookup : lookups) {
      const std::string path = lookup["path"];
      engine::Node* node = walk(root, path);
      // A missing node ends the whole test, as it cannot be examined further; a wrong type is only
      // noted and the next lookup goes on.
      ASSERT_NE(node, nullptr) << "no node " << path;
      EXPECT_TRUE(hasType(node, lookup["type"])) << path << " is not a " << lookup["type"];
    }
  }
}

TEST_F(AssetSetTest, every_frame_name_the_game_forms_is_in_a_sheet) {
  // A floor against a cut-off manifest, with which the loop would pass after checking only a few
  // names.
  ASSERT_GT(manifest()["frames"].size(), 200u);
  for (const auto& name : manifest()["frames"]) {
    EXPECT_TRUE(frameExists(name)) << name;
  }
  // The tables name frames too; they must agree with the sheets.
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCard()->GetAll()) {
    EXPECT_TRUE(frameExists(row->preview)) << "face style " << id;
    // The name is the prefix with the part's name put straight after it: "x_" asks for
    // "x_card_front.png". Any separator must therefore be in the table's prefix.
    EXPECT_TRUE(frameExists(row->prefix + "card_front.png")) << "face style " << id;
  }
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCardBack()->GetAll()) {
    EXPECT_TRUE(frameExists(row->texture)) << "card back " << id;
    EXPECT_TRUE(frameExists(row->preview)) << "card back " << id;
  }
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvDesktop()->GetAll()) {
    EXPECT_TRUE(frameExists(row->preview)) << "table " << id;
  }
}

// A squeezed column shows only the top strip of a card under the next one:
// the index (rank and suits) must lie wholly inside the narrowest strip, and
// the rest of the face wholly under the widest, so nothing is cut in two.
TEST_F(AssetSetTest, card_index_fits_the_narrowest_strip_and_the_body_stays_under_the_widest) {
  // Goes through all 52 cards of each face style, as the parts may differ in size or place from
  // card to card.
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCard()->GetAll()) {
    for (int suit = 1; suit <= 4; ++suit) {
      for (int face = 1; face <= 13; ++face) {
        SCOPED_TRACE("style " + std::to_string(id) + " suit " + std::to_string(suit) + " face " + std::to_string(face));
        // The reference keeps the card alive through the checks and lets it go at the end of each
        // round.
        engine::RefPtr<Poker> card(Poker::create(face, suit, Poker::IN_MOVE_CELL, id, 1, nullptr));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->cardImage, nullptr);
        // y grows upwards from the picture's bottom edge, so its height is also the y of its top
        // edge. The children's bounding boxes are in the same space and can be compared with it
        // directly.
        const float top = card->cardImage->getContentSize().height;
        for (const char* part : {"num", "s_suit", "m_suit"}) {
          engine::Node* node = card->cardImage->getChildByName(part);
          ASSERT_NE(node, nullptr) << part;
          // A part that this card does not show cannot be cut, so its place does not matter.
          if (!node->isVisible()) continue;
          // If the picture were 200 high and the strip 40, the part's lower edge would have to be
          // at 160 or above.
          EXPECT_GE(node->getBoundingBox().getMinY(), top - GameScene::MIN_CARD_STRIP) << part;
        }
        engine::Node* body = card->cardImage->getChildByName("b_suit");
        ASSERT_NE(body, nullptr);
        // The other way round: with a height of 200 and a widest strip of 60, the body's upper
        // edge may reach 140 at most.
        EXPECT_LE(body->getBoundingBox().getMaxY(), top - GameScene::FACE_UP_SPACE);
      }
    }
  }
}

// The printf directives of a text, in order ("%d", "%d").
std::vector<std::string> slotsOf(const std::string& text) {
  std::vector<std::string> slots;
  // Takes each percent sign with the character after it and goes on behind the pair, so "%%" is
  // one entry and not two. "%d of %d" gives two entries; "50% off" gives "% ", which matches no
  // expected slot.
  for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%', p + 2)) slots.push_back(text.substr(p, 2));
  return slots;
}

// Spells characters out as " U+0041", for failure messages about glyphs that could not be read on
// screen.
std::string codePoints(const std::u32string& chars) {
  std::string out;
  // Enough for the longest result: three characters of prefix, eight hex digits and the closing
  // zero make 12.
  char hex[16];
  for (char32_t c : chars) {
    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(c));
    out += hex;
  }
  return out;
}

TEST_F(AssetSetTest, every_language_id_the_game_asks_for_has_its_text_in_every_language) {
  const auto& language = manifest()["language"];
  swCsvLanguage* table = swCsvMgr::GetInst()->GetCsvLanguage();
  ASSERT_FALSE(language["ids"].empty());
  // The generator and the loader agree on the columns.
  ASSERT_EQ(language["columns"].size(), swCsvLanguage::kColumnCount);
  for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
    // The order counts as well as the names, because the checks below reach a text by its column
    // number.
    EXPECT_EQ(language["columns"][column].get<std::string>(), swCsvLanguage::columnName(column));
  }
  // The ids whose text holds several plural forms in one cell.
  const std::set<int> counted = language["counted"].get<std::set<int>>();
  const engine::Font& font = engine::FontCache::getInstance().getFont();
  ASSERT_TRUE(font.isValid());
  for (const auto& idValue : language["ids"]) {
    const int id = idValue;
    SCOPED_TRACE("text " + std::to_string(id));
    const csvLanguage_s* row = table->GetByID(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->moreTexts.size(), swCsvLanguage::kColumnCount - 3) << "a short row";
    // JSON object keys are strings, so id 12 is looked up as "12".
    const std::string key = std::to_string(id);
    // The format texts are printf'd with their numbers; every other text is shown as it is.
    const int slots = language["formatSlots"].contains(key) ? language["formatSlots"][key].get<int>() : 0;
    for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
      SCOPED_TRACE(swCsvLanguage::columnName(column));
      // The first three columns are read through columnText, the others from moreTexts: column 5
      // is moreTexts[2].
      const std::string& text = column < 3 ? swCsvLanguage::columnText(*row, column) : row->moreTexts[column - 3];
      EXPECT_FALSE(text.empty());
      // A plain text is its own single form. A counted one is split at the separator, so that the
      // checks below look at each form by itself.
      std::vector<std::string> forms{text};
      if (counted.count(id) != 0) {
        SplitString(text, swCsvLanguage::kPluralSeparator, forms);
        // The number of forms depends on the language, hence on the column.
        EXPECT_EQ(forms.size(), swCsvLanguage::pluralFormCount(column)) << text;
      }
      for (const std::string& form : forms) {
        // Each form needs the full set: with two slots it must hold "%d" exactly twice. With none
        // the expected list is empty, so even a stray percent sign in a plain text fails.
        EXPECT_EQ(slotsOf(form), std::vector<std::string>(static_cast<size_t>(slots), "%d")) << form;
        // The font must be able to draw every character of the form; the message names the missing
        // ones by code point.
        EXPECT_EQ(font.missingGlyphs(form), U"") << form << ":" << codePoints(font.missingGlyphs(form));
      }
    }
  }
}

TEST_F(AssetSetTest, style_tables_have_complete_rows_and_the_unlock_thresholds) {
  const auto& styles = manifest()["styles"];
  std::vector<int> wantWins = styles["unlockWins"];

  // A row with a missing column is not inserted, so comparing ids catches it.
  std::vector<int> faceIds;
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCard()->GetAll()) {
    faceIds.push_back(id);
    engine::ui::Widget* face = engine::ui::LayoutLoader::createNodeWithFile(row->layout);
    ASSERT_NE(face, nullptr) << row->layout;
    EXPECT_NE(face->getChildByName("back"), nullptr) << row->layout;
  }
  std::vector<int> wantFaces;
  for (const auto& s : styles["cardstyle"]) wantFaces.push_back(s["id"]);
  // Compares the order too, so the manifest has to list the styles in the order the table gives
  // them.
  EXPECT_EQ(faceIds, wantFaces);

  std::vector<int> backWins;
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvCardBack()->GetAll()) {
    EXPECT_EQ(row->id, id);
    EXPECT_NE(row->texture, row->preview) << "the two flags of a style need distinct keys";
    backWins.push_back(row->unlockWins);
  }
  // Compared place by place. The desktops below are held to the same list, so both tables need the
  // same number of rows and the same thresholds in the same order.
  EXPECT_EQ(backWins, wantWins);

  std::vector<int> deskWins;
  const int customId = styles["customBackgroundId"];
  const int maxId = styles["maxBackgroundId"];
  for (const auto& [id, row] : swCsvMgr::GetInst()->GetCsvDesktop()->GetAll()) {
    EXPECT_NE(id, customId) << "id 9 is the player's own photo";
    EXPECT_LE(id, maxId) << "photo items are tagged above 100";
    EXPECT_NE(engine::TextureCache::getInstance().addImage(row->texture), nullptr) << row->texture;
    deskWins.push_back(row->unlockWins);
  }
  EXPECT_EQ(deskWins, wantWins);
}

TEST_F(AssetSetTest, pictures_sounds_and_particles_the_game_loads_are_there) {
  for (const auto& picture : manifest()["pictures"]) {
    engine::Texture2D* tex = engine::TextureCache::getInstance().addImage(picture.get<std::string>());
    ASSERT_NE(tex, nullptr) << picture;
    // Drawn at two pixels per design unit: an odd pixel size would put it off the grid.
    EXPECT_EQ(tex->getPixelsWide() % 2, 0) << picture;
  }
  std::vector<std::string> sounds = manifest()["sounds"];
  // The number is fixed here, so adding or dropping a sound means changing it too. The music joins
  // the list only afterwards and is not counted.
  EXPECT_EQ(sounds.size(), 21u);
  sounds.push_back(manifest()["music"]);
  for (const auto& sound : sounds) {
    // Asks only whether the file is there; the sound is not decoded.
    EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(sound)) << sound;
  }
  for (const auto& particle : manifest()["particles"]) {
    EXPECT_NE(engine::ParticleSystem::create(particle.get<std::string>()), nullptr) << particle;
  }
  // Catches a load that returns an object but logs an error on the way. The log is not cleared in
  // this test, so an error from any load above counts.
  EXPECT_EQ(app_->log().count(engine::LogLevel::Error), 0u);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string, which the test below checks for before it
// counts anything.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts without overlap, as the search goes on behind each hit: "aa" is found twice in "aaaa".
// The searched text must not be empty, or the position would never move on and the loop would not
// end.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

// The menu entry and the software centres' description speak every language
// the game does, each with every key or paragraph the English has.
TEST(DesktopDataTest, the_menu_entry_and_the_metainfo_speak_every_language_of_the_table) {
  const std::string entry = fileText(FREECELL_SOURCE_DIR "/desktop/data/org.freecell.FreeCell.desktop.in");
  const std::string metainfo = fileText(FREECELL_SOURCE_DIR "/desktop/data/org.freecell.FreeCell.metainfo.xml");
  ASSERT_FALSE(entry.empty());
  ASSERT_FALSE(metainfo.empty());
  // Only the untagged English items match the bare "<li>"; a translated one has its language
  // inside the tag.
  const size_t items = occurrences(metainfo, "<li>");
  ASSERT_GT(items, 0u);
  for (size_t column = 0; column < swCsvLanguage::kColumnCount; ++column) {
    // English is the untagged default in both files, so it has no entries of its own to look for.
    if (column == swCsvLanguage::kEnglishColumn) continue;
    const std::string code = swCsvLanguage::columnName(column);
    for (const char* key : {"Name", "GenericName", "Comment", "Keywords"}) {
      // The line break ties the key to the start of a line; without it "Name[" would also be found
      // inside "GenericName[". Exactly one hit is wanted, so a doubled key fails like a missing
      // one.
      EXPECT_EQ(occurrences(entry, "\n" + std::string(key) + "[" + code + "]="), 1u) << key << " " << code;
    }
    // The closing quote ends the code, so a short code such as "pt" does not match a longer one
    // that begins with it.
    const std::string lang = " xml:lang=\"" + code + "\">";
    EXPECT_EQ(occurrences(metainfo, "<summary" + lang), 1u) << code;
    // Compares numbers only: a language needs as many paragraphs as the English, wherever they
    // stand.
    EXPECT_EQ(occurrences(metainfo, "<p" + lang), occurrences(metainfo, "<p>")) << code;
    EXPECT_EQ(occurrences(metainfo, "<li" + lang), items) << code;
  }
}

}  // namespace
