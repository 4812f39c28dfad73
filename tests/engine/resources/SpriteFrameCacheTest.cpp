/*
 * Writes small plist sheets and textures into a temporary asset folder, loads them through the
 * sprite frame cache and checks the frames, their textures and the log lines. The fixture prepares
 * one good sheet with an encrypted texture and a plain PNG before each test, and the tests write
 * further sheets with the same XML builder. A sheet loads its texture through the texture cache,
 * so checks often compare a frame's texture with the one that cache returns. Both caches, the file
 * utilities and the texture key are shared by the whole process, so the fixture sets them up and
 * tears them down around each test.
 */
#include "engine/resources/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"

using engine::FileUtils;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;

namespace {

// One frame entry of a sheet, kept as the raw strings that go into the plist. Rects and offsets
// are not parsed here, so a test can pass a malformed one such as "{{0,0},{1}}".
struct FrameSpec {
  FrameSpec(std::string n, std::string f, bool r = false, std::string o = "{0,0}", std::string s = "")
      : name(std::move(n)), frame(std::move(f)), rotated(r), offset(std::move(o)), sourceSize(std::move(s)) {}
  std::string name;
  std::string frame;
  bool rotated;
  std::string offset;
  std::string sourceSize;  // "" leaves the key out
};

// Strings go into the XML unescaped, so a name must not contain characters such as & or <. An
// empty texture leaves textureFileName out, and the caller then either names the texture when
// loading or relies on the sheet's own name. The size in the metadata is fixed at the 64 x 32 of
// the fixture's images.
std::string sheetXml(const std::vector<FrameSpec>& frames, const std::string& texture) {
  std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
  for (const auto& f : frames) {
    xml += "<key>" + f.name + "</key><dict><key>frame</key><string>" + f.frame + "</string>";
    xml += "<key>offset</key><string>" + f.offset + "</string>";
    xml += std::string("<key>rotated</key>") + (f.rotated ? "<true/>" : "<false/>");
    if (!f.sourceSize.empty()) xml += "<key>sourceSize</key><string>" + f.sourceSize + "</string>";
    xml += "</dict>";
  }
  xml += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>";
  if (!texture.empty()) xml += "<key>textureFileName</key><string>" + texture + "</string>";
  xml += "<key>size</key><string>{64,32}</string></dict></dict></plist>";
  return xml;
}

class SpriteFrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance().setSearchPaths({assets.str()});
    // These must be the same four words the container below is encrypted with, or loading the
    // GameScene sheet fails for want of its texture.
    TextureCache::setTextureKey(1, 2, 3, 4);
    const auto png = *engine::Image::encodePng(64, 32, restest::patternRgba(64, 32));
    restest::writeFile(assets / "GameScene/game.pvr.ccz", engine::encodeTextureContainer(png, true, {{1, 2, 3, 4}}));
    restest::writeFile(assets / "poker/poker.png", png);
    // The texture name is relative to the sheet's folder: "game.pvr.ccz" in this sheet is found as
    // GameScene/game.pvr.ccz.
    restest::writeText(assets / "GameScene/game.plist",
                       sheetXml({{"undo_button.png", "{{0,0},{20,10}}", false, "{0,0}", "{20,10}"},
                                 {"undo_button_grey.png", "{{20,0},{12,30}}", true, "{1,-2}", "{16,34}"}},
                                "game.pvr.ccz"));
  }
  void TearDown() override {
    // Frames hold references to textures, so the frame cache goes first. The pool is drained last,
    // which lets go of objects autoreleased during the test before the next one starts.
    SpriteFrameCache::destroyInstance();
    TextureCache::destroyInstance();
    TextureCache::clearTextureKey();
    FileUtils::destroyInstance();
    restest::drainAutoreleasePool();
  }
  SpriteFrameCache& frames() { return SpriteFrameCache::getInstance(); }

  restest::TempDir assets;
};

TEST_F(SpriteFrameCacheTest, LoadsSheetWithTextureBesideIt) {
  // Opened before the load, so the zero count at the end covers loading as well as the lookups.
  restest::LogCapture log;
  ASSERT_TRUE(frames().addSpriteFramesWithFile("GameScene/game.plist")) << log.all();
  EXPECT_TRUE(frames().isSpriteFramesWithFileLoaded("GameScene/game.plist"));
  EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded("poker/poker.plist"));
  EXPECT_EQ(frames().getSpriteFrameCount(), 2u);

  SpriteFrame* plain = frames().getSpriteFrameByName("undo_button.png");
  SpriteFrame* turned = frames().getSpriteFrameByName("undo_button_grey.png");
  ASSERT_TRUE(plain && turned);
  EXPECT_EQ(plain->getTexture(), turned->getTexture()) << "one texture per sheet";
  EXPECT_EQ(plain->getTexture(), TextureCache::getInstance().getTextureForKey("GameScene/game.pvr.ccz"));
  EXPECT_EQ(plain->getTexture()->getPixelsWide(), 64);

  EXPECT_EQ(plain->getRectInPixels(), Rect(0, 0, 20, 10));
  EXPECT_FALSE(plain->isRotated());
  EXPECT_EQ(plain->getContentSize(), Size(10, 5)) << "asset textures are 2 pixels per unit";

  // A rotated frame keeps its rect as the sheet writes it, 12 wide and 30 high; only the flag
  // tells that it is turned. The content size follows the rect too: 12 / 2 by 30 / 2 gives 6 x 15.
  EXPECT_EQ(turned->getRectInPixels(), Rect(20, 0, 12, 30));
  EXPECT_TRUE(turned->isRotated());
  EXPECT_EQ(turned->getOffsetInPixels(), Vec2(1, -2));
  EXPECT_EQ(turned->getOffset(), Vec2(0.5f, -1));
  // This comes from sourceSize, the untrimmed picture, and is therefore larger than the 12 x 30
  // rect. At 2 pixels a unit, 16 x 34 becomes 8 x 17.
  EXPECT_EQ(turned->getOriginalSizeInPixels(), Size(16, 34));
  EXPECT_EQ(turned->getOriginalSize(), Size(8, 17));
  EXPECT_EQ(turned->getContentSize(), Size(6, 15));
  EXPECT_EQ(log.count(), 0u) << log.all();
}

TEST_F(SpriteFrameCacheTest, AbsentFrameIsNullWithoutLog) {
  ASSERT_TRUE(frames().addSpriteFramesWithFile("GameScene/game.plist"));
  // Opened after the load, so only the lookup is counted.
  restest::LogCapture log;
  EXPECT_EQ(frames().getSpriteFrameByName("card_1_1.png"), nullptr);
  EXPECT_EQ(log.count(), 0u);
}

TEST_F(SpriteFrameCacheTest, ExplicitTextureAndDefaultOriginalSize) {
  // The sheet names neither a texture nor a source size, so the texture has to come from the
  // second argument of the load and the original size from the rect's 40 x 20.
  restest::writeText(assets / "poker/poker.plist", sheetXml({{"card_1_1.png", "{{2,4},{40,20}}"}}, ""));
  ASSERT_TRUE(frames().addSpriteFramesWithFile("poker/poker.plist", "poker/poker.png"));
  SpriteFrame* card = frames().getSpriteFrameByName("card_1_1.png");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->getOriginalSizeInPixels(), Size(40, 20)) << "untrimmed when no sourceSize is given";
  EXPECT_EQ(card->getTexture(), TextureCache::getInstance().getTextureForKey("poker/poker.png"));

  // Without textureFileName the texture is the plist's name with ".png".
  frames().removeSpriteFrames();
  // Removing all frames also clears the record that this sheet was loaded, so the second call
  // really reads it again.
  ASSERT_TRUE(frames().addSpriteFramesWithFile("poker/poker.plist"));
  EXPECT_TRUE(frames().getSpriteFrameByName("card_1_1.png"));
}

TEST_F(SpriteFrameCacheTest, BadSheetsAddNothingAndLog) {
  // The first frame is valid and the second lacks a height. The count of zero at the end shows
  // that a good frame read before the error is not kept.
  restest::writeText(assets / "bad_rect.plist",
                     sheetXml({{"ok.png", "{{0,0},{1,1}}"}, {"bad.png", "{{0,0},{1}}"}}, "GameScene/game.pvr.ccz"));
  restest::writeText(assets / "bad_offset.plist",
                     sheetXml({{"x.png", "{{0,0},{1,1}}", false, "{zero}"}}, "GameScene/game.pvr.ccz"));
  // The frames themselves parse; the load fails only because the texture cannot be found.
  restest::writeText(assets / "no_texture.plist", sheetXml({{"y.png", "{{0,0},{1,1}}"}}, "nowhere.pvr.ccz"));
  restest::writeText(assets / "no_frames.plist", "<plist><dict><key>metadata</key><dict/></dict></plist>");
  restest::writeText(assets / "not_xml.plist", "{frames}");
  const char* sheets[] = {"missing.plist",    "bad_rect.plist",  "bad_offset.plist",
                          "no_texture.plist", "no_frames.plist", "not_xml.plist"};
  for (const char* sheet : sheets) {
    // A fresh capture for each sheet ties the single log line to that sheet, whichever step
    // failed.
    restest::LogCapture log;
    EXPECT_FALSE(frames().addSpriteFramesWithFile(sheet)) << sheet;
    EXPECT_EQ(log.count(), 1u) << sheet << "\n" << log.all();
    EXPECT_TRUE(log.contains(sheet)) << log.all();
    EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded(sheet));
  }
  EXPECT_EQ(frames().getSpriteFrameCount(), 0u);
}

TEST_F(SpriteFrameCacheTest, LaterSheetReplacesFramesAndRemovalIsPerSheet) {
  ASSERT_TRUE(frames().addSpriteFramesWithFile("GameScene/game.plist"));
  // Shares undo_button.png with the fixture's sheet, under a different rect, so the rect tells
  // which sheet a frame came from.
  restest::writeText(assets / "poker/poker.plist",
                     sheetXml({{"undo_button.png", "{{1,1},{4,4}}"}, {"card.png", "{{5,5},{4,4}}"}}, "poker.png"));
  ASSERT_TRUE(frames().addSpriteFramesWithFile("poker/poker.plist"));
  EXPECT_EQ(frames().getSpriteFrameByName("undo_button.png")->getRectInPixels(), Rect(1, 1, 4, 4));

  // The reference must be taken before the removal; a plain pointer could be left dangling once
  // the cache lets go of the frame.
  engine::RefPtr<SpriteFrame> held(frames().getSpriteFrameByName("undo_button_grey.png"));
  // Both frames were first added by this sheet, but only the grey one still belongs to it, so only
  // that one may go.
  frames().removeSpriteFramesFromFile("GameScene/game.plist");
  EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded("GameScene/game.plist"));
  EXPECT_EQ(frames().getSpriteFrameByName("undo_button_grey.png"), nullptr);
  EXPECT_NE(frames().getSpriteFrameByName("undo_button.png"), nullptr) << "owned by the later sheet now";
  EXPECT_EQ(held->getRectInPixels(), Rect(20, 0, 12, 30)) << "a holder keeps the frame";

  frames().removeSpriteFrames();
  EXPECT_EQ(frames().getSpriteFrameCount(), 0u);
  EXPECT_FALSE(frames().isSpriteFramesWithFileLoaded("poker/poker.plist"));
}

TEST_F(SpriteFrameCacheTest, FramesKeepTheirTextureAfterTheCacheDropsIt) {
  ASSERT_TRUE(frames().addSpriteFramesWithFile("GameScene/game.plist"));
  // Drops the texture cache's own references. The frame still has to reach its texture, so it must
  // hold a reference itself.
  TextureCache::getInstance().removeAllTextures();
  SpriteFrame* f = frames().getSpriteFrameByName("undo_button.png");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->getTexture()->getPixelsHigh(), 32);
}

}  // namespace
