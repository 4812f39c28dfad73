#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "game/GameSingletons.h"
#include "game/app/GameApp.h"
#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"
#include "game/table/GameScene.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

// Each case boots the real game on a copy of the shipped asset folder with one
// thing broken, the way a damaged install or a half-written settings file
// would meet a player: the game must come up anyway, deal, and leave a log
// line that names what was wrong.
namespace {

namespace fs = std::filesystem;
using harness::TestApp;

// Past the 3.5 s splash, the 52 deal steps of 0.03 s that follow and the
// last card's 0.15 s flight, with room to spare.
constexpr float kBootSeconds = 6.0f;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Always a fresh file: a case never writes through to the shipped assets.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::remove(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Deterministic noise that is neither a zlib stream nor a database header.
std::string noise(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 0x2545F491u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return bytes;
}

// A copy of the asset folder that removes itself. The preview pictures are
// documentation only (nothing at run time reads them) and are most of the
// folder's bytes, so they stay behind.
class AssetCopy {
 public:
  AssetCopy() {
    std::string pattern = harness::makeTempDir("fc-badassets");
    if (pattern.empty()) return;
    root_ = pattern;
    const fs::path source = FREECELL_SOURCE_DIR "/assets";
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
      if (entry.path().filename() == "previews") continue;
      std::error_code ec;
      fs::copy(entry.path(), root_ / entry.path().filename(), fs::copy_options::recursive, ec);
      if (ec) ADD_FAILURE() << "cannot copy " << entry.path() << ": " << ec.message();
    }
  }
  ~AssetCopy() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  AssetCopy(const AssetCopy&) = delete;
  AssetCopy& operator=(const AssetCopy&) = delete;

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// The damage a case does, to the asset copy or to the writable directory
// (which holds the settings database).
using Damage = std::function<void(const fs::path& assets, const fs::path& writable)>;

Damage removeAsset(const std::string& rel) {
  return [rel](const fs::path& assets, const fs::path&) {
    ASSERT_TRUE(fs::remove(assets / rel)) << rel << " was not in the asset copy";
  };
}

// Keeps only the first `keep` fields of data row `row` (1 = the first line
// after the two header lines).
Damage truncateCsvRow(const std::string& rel, size_t row, size_t keep) {
  return [=](const fs::path& assets, const fs::path&) {
    std::istringstream in(readFile(assets / rel));
    std::string out;
    std::string line;
    size_t n = 0;
    bool cut = false;
    while (std::getline(in, line)) {
      if (n == row + 1) {
        size_t at = std::string::npos;
        for (size_t f = 0, from = 0; f < keep; ++f, from = at + 1) {
          at = line.find(',', from);
          if (at == std::string::npos) break;
        }
        ASSERT_NE(at, std::string::npos) << rel << " row " << row << " has no more than " << keep << " fields";
        line.erase(at);
        cut = true;
      }
      out += line + "\n";
      ++n;
    }
    ASSERT_TRUE(cut) << rel << " has no data row " << row;
    writeFile(assets / rel, out);
  };
}

// The first half of the file: a document cut off mid-way, as an interrupted
// copy leaves it.
Damage cutInHalf(const std::string& rel) {
  return [rel](const fs::path& assets, const fs::path&) {
    const std::string bytes = readFile(assets / rel);
    ASSERT_GT(bytes.size(), 2u) << rel;
    writeFile(assets / rel, bytes.substr(0, bytes.size() / 2));
  };
}

// The texture container's 16-byte header stays intact, so the damage is found
// by the decompressor, not by the magic check.
Damage scramblePayload(const std::string& rel) {
  return [rel](const fs::path& assets, const fs::path&) {
    std::string bytes = readFile(assets / rel);
    ASSERT_GT(bytes.size(), 16u) << rel;
    const std::string junk = noise(bytes.size() - 16);
    bytes.replace(16, junk.size(), junk);
    writeFile(assets / rel, bytes);
  };
}

// Drops one frame's <key>…</key><dict>…</dict> from a sprite sheet.
Damage removeSheetFrame(const std::string& rel, const std::string& frame) {
  return [=](const fs::path& assets, const fs::path&) {
    std::string text = readFile(assets / rel);
    const size_t key = text.find("<key>" + frame + "</key>");
    ASSERT_NE(key, std::string::npos) << frame << " is not in " << rel;
    const std::string close = "</dict>";
    const size_t end = text.find(close, key);
    ASSERT_NE(end, std::string::npos) << rel;
    text.erase(key, end + close.size() - key);
    writeFile(assets / rel, text);
  };
}

Damage garbageSettings() {
  return [](const fs::path&, const fs::path& writable) { writeFile(writable / "settings.sqlite", noise(4096)); };
}

struct BootCase {
  const char* name;
  Damage damage;
  // What exactly one warning or error line must contain: the file or
  // picture at fault. A second line would be a retry or a log flood (a card
  // layout, say, is loaded once for each of the 52 cards).
  const char* logged;
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

std::vector<BootCase> bootCases() {
  return {
      {"LanguageTableMissing", removeAsset("csv/language.csv"), "csv/language.csv"},
      // Row 1 is face style 1, the style a new player has.
      {"FaceStyleRowCutShort", truncateCsvRow("csv/cardstyle.csv", 1, 3), "csv/cardstyle.csv"},
      // A landscape window with the default right-handed mode loads this one.
      {"TableLayoutMissing", removeAsset("GameScene/GameScene_H_R.csb"), "GameScene/GameScene_H_R.csb"},
      {"TableLayoutCutOff", cutInHalf("GameScene/GameScene_H_R.csb"), "GameScene/GameScene_H_R.csb"},
      {"CardSheetListMissing", removeAsset("poker/poker.plist"), "poker/poker.plist"},
      {"CardSheetTextureDamaged", scramblePayload("poker/poker.pvr.ccz"), "poker.pvr.ccz"},
      // The face picture every face-up card of style 1 is drawn on.
      {"FaceFrameMissingFromTheSheet", removeSheetFrame("poker/poker.plist", "classic_card_front.png"),
       "classic_card_front.png"},
      {"SplashBackgroundMissing", removeAsset("set_background.jpg"), "set_background.jpg"},
      {"SettingsDatabaseIsGarbage", garbageSettings(), "settings.sqlite"},
  };
}

// Every boot runs on fresh game singletons: the CSV tables and the player
// record are read once per process otherwise.
void resetGameSingletons() { harness::resetGameSingletons(); }

TestApp::Options landscape(const fs::path& assets) {
  TestApp::Options o;
  o.width = 1280;
  o.height = 720;
  o.assetDir = assets.string();
  o.launch = false;
  return o;
}

TestApp::Factory gameApp() {
  return [] { return std::make_unique<GameApp>(); };
}

size_t dealtCards(const GameScene& table) {
  size_t n = 0;
  for (const auto& column : table.moveCells) n += column.size();
  return n;
}

size_t warningsNaming(TestApp& app, const std::string& text) {
  size_t n = 0;
  for (const auto& line : app.log().lines()) {
    n += line.level != engine::LogLevel::Info && line.text.find(text) != std::string::npos;
  }
  return n;
}

// The singletons go after the test body, so after its TestApp.
class FreshGame {
 protected:
  FreshGame() { resetGameSingletons(); }
  ~FreshGame() { resetGameSingletons(); }
};

class BadAssetsTest : public ::testing::TestWithParam<BootCase>, protected FreshGame {};
class BadAssetsBaseline : public ::testing::Test, protected FreshGame {};

TEST_P(BadAssetsTest, BootsDealsAndNamesTheFault) {
  const BootCase& c = GetParam();
  AssetCopy assets;
  ASSERT_FALSE(assets.root().empty());
  TestApp app(gameApp(), landscape(assets.root()));
  c.damage(assets.root(), app.writablePath());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app.launch());
  app.advance(kBootSeconds);

  EXPECT_EQ(app.find("LoadingScene"), nullptr) << "the splash never left";
  auto* table = app.findAs<GameScene>("GameScene");
  ASSERT_NE(table, nullptr) << "no table after the splash";
  EXPECT_EQ(table->gameState, 3) << "the deal did not finish";
  EXPECT_EQ(dealtCards(*table), 52u);
  EXPECT_TRUE(table->pokerList.empty()) << table->pokerList.size() << " cards left in the pile";
  const size_t named = warningsNaming(app, c.logged);
  EXPECT_EQ(named, 1u) << c.logged << " is named " << named << " times";
}

INSTANTIATE_TEST_SUITE_P(BadAssets, BadAssetsTest, ::testing::ValuesIn(bootCases()),
                         [](const ::testing::TestParamInfo<BootCase>& p) { return std::string(p.param.name); });

// The intact copy boots without a word about any of the files above, so each
// case's line is the damage speaking and not a normal start-up message.
TEST_F(BadAssetsBaseline, IntactCopyNamesNoneOfTheseFiles) {
  AssetCopy assets;
  ASSERT_FALSE(assets.root().empty());
  TestApp::Options options = landscape(assets.root());
  options.failOnError = true;
  TestApp app(gameApp(), options);
  ASSERT_TRUE(app.launch());
  app.advance(kBootSeconds);

  auto* table = app.findAs<GameScene>("GameScene");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(dealtCards(*table), 52u);
  for (const BootCase& c : bootCases()) {
    EXPECT_EQ(warningsNaming(app, c.logged), 0u) << c.name << ": " << c.logged << " is named on a clean boot";
  }
}

}  // namespace
