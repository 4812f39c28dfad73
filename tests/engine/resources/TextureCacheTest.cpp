/*
 * Loads pictures through the texture cache, directly and on its background loader, and checks
 * pixels, content scale, cache entries and log lines. The fixture fills three temporary folders
 * (assets, writable, and one the engine is not told about), because where a file lies decides its
 * content scale. Direct loads return the texture at once; background loads are decoded apart and
 * enter the cache, with their call-backs, only when the main thread pumps. The tests therefore
 * wait for the loader first and pump afterwards. Texture key, asset scale and display scale are
 * static settings that outlive a cache instance, so a test that changes a scale puts it back.
 */
#include "engine/resources/TextureCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "ResourceTestSupport.h"
#include "engine/resources/FileUtils.h"

using engine::FileUtils;
using engine::Image;
using engine::Texture2D;
using engine::TextureCache;

namespace {

// Given to the cache and also used to encrypt the test containers, so the two match unless a test
// changes one of them on purpose.
constexpr uint32_t kKey[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cache left by an earlier suite in the same process would bring its textures along and
    // upset the counts.
    TextureCache::destroyInstance();
    FileUtils::getInstance().setSearchPaths({assets.str()});
    FileUtils::getInstance().setWritablePath(writable.str());
    TextureCache::setTextureKey(kKey[0], kKey[1], kKey[2], kKey[3]);

    // The encoded bytes are kept as a member because tests wrap them in containers or cut them
    // short to make damaged files.
    png = *Image::encodePng(20, 28, restest::patternRgba(20, 28));
    restest::writeFile(assets / "poker/card.png", png);
    jpeg = *Image::encodeJpeg(8, 6, std::vector<uint8_t>(8 * 6 * 4, 128));
    restest::writeFile(writable / "custom_back_1.jpg", jpeg);
    restest::writeFile(outside / "photo.png", *Image::encodePng(3, 3, restest::patternRgba(3, 3)));
  }
  void TearDown() override {
    TextureCache::destroyInstance();
    TextureCache::clearTextureKey();
    FileUtils::destroyInstance();
    restest::drainAutoreleasePool();
  }
  TextureCache& cache() { return TextureCache::getInstance(); }
  engine::TextureKey key() const { return {{kKey[0], kKey[1], kKey[2], kKey[3]}}; }

  restest::TempDir assets, writable, outside;
  std::vector<uint8_t> png, jpeg;
};

TEST_F(TextureCacheTest, LoadsOnceAndGivesAssetsTheirDensity) {
  restest::LogCapture log;
  Texture2D* t = cache().addImage("poker/card.png");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getPixelsWide(), 20);
  EXPECT_EQ(t->getPixelsHigh(), 28);
  EXPECT_EQ(t->getPixels(), restest::patternRgba(20, 28));
  // The density turns pixels into units: 20 x 28 pixels at 2 a unit give a content size of 10 x
  // 14.
  EXPECT_FLOAT_EQ(t->getContentScale(), 2.0f);
  EXPECT_EQ(t->getContentSize(), engine::Size(10, 14));
  // The key is the resolved path, not the name passed in. That is how the relative and the
  // absolute name below meet in one entry.
  EXPECT_EQ(t->getKey(), assets / "poker/card.png");

  EXPECT_EQ(cache().addImage("poker/card.png"), t);
  EXPECT_EQ(cache().addImage(assets / "poker/card.png"), t) << "the absolute name is the same file";
  EXPECT_EQ(cache().getTextureCount(), 1u);
  EXPECT_EQ(log.count(), 0u) << log.all();
}

TEST_F(TextureCacheTest, ContentScaleByWhereTheFileLives) {
  struct Case {
    std::string path;
    float scale;
  };
  // A value other than the usual 2 shows that the setting is really read. It applies to files
  // under the asset folder, whether named relatively or absolutely; the other two folders stay at
  // 1.
  TextureCache::setAssetContentScale(3.0f);
  const Case cases[] = {
      {"poker/card.png", 3.0f},
      {assets / "poker/card.png", 3.0f},
      {writable / "custom_back_1.jpg", 1.0f},
      {outside / "photo.png", 1.0f},
  };
  for (const auto& c : cases) {
    Texture2D* t = cache().addImage(c.path);
    ASSERT_TRUE(t) << c.path;
    EXPECT_FLOAT_EQ(t->getContentScale(), c.scale) << c.path;
  }
  // The setting is static and TearDown leaves it alone, so it is put back here for the tests that
  // follow.
  TextureCache::setAssetContentScale(2.0f);
}

TEST_F(TextureCacheTest, DecodesTextureContainers) {
  // The same PNG goes in once encrypted and once plain. Both must load while a key is set, so the
  // cache may not assume that a container is encrypted just because it has a key.
  restest::writeFile(assets / "GameScene/game.pvr.ccz", engine::encodeTextureContainer(png, true, key()));
  restest::writeFile(assets / "plain.pvr.ccz", engine::encodeTextureContainer(png, false));
  for (const char* name : {"GameScene/game.pvr.ccz", "plain.pvr.ccz"}) {
    Texture2D* t = cache().addImage(name);
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->getPixels(), restest::patternRgba(20, 28)) << name;
    EXPECT_FLOAT_EQ(t->getContentScale(), 2.0f);
  }
}

TEST_F(TextureCacheTest, FailuresGiveNullAndOneLogLine) {
  restest::writeFile(assets / "enc.pvr.ccz", engine::encodeTextureContainer(png, true, key()));
  engine::TextureKey otherKey = key();
  // One flipped bit, 0x11223344 to 0x91223344, is enough to make the key wrong.
  otherKey.words[0] ^= 0x80000000u;
  restest::writeFile(assets / "wrongkey.pvr.ccz", engine::encodeTextureContainer(png, true, otherKey));
  // The container itself is well formed; only what it holds is no picture, so the failure comes
  // after unpacking.
  restest::writeFile(assets / "notpng.pvr.ccz", engine::encodeTextureContainer({'n', 'o', 'p', 'e'}, false));
  // Thirty bytes end inside the PNG's header chunk, which together with the signature takes 33.
  restest::writeFile(assets / "corrupt.png", std::vector<uint8_t>(png.begin(), png.begin() + 30));
  // Six bytes start like a container but stop short of its 16-byte header.
  restest::writeFile(assets / "cut.pvr.ccz", std::vector<uint8_t>{'F', 'C', 'T', 'X', 1, 0});

  struct Case {
    const char* name;
    bool withKey;
  };
  const Case cases[] = {
      {"missing.png", true},    {"corrupt.png", true}, {"wrongkey.pvr.ccz", true},
      {"notpng.pvr.ccz", true}, {"cut.pvr.ccz", true}, {"enc.pvr.ccz", false},
  };
  for (const auto& c : cases) {
    // The key stays cleared for the rest of the loop, so rows that need it must come before the
    // one that clears it.
    if (!c.withKey) TextureCache::clearTextureKey();
    restest::LogCapture log;
    EXPECT_EQ(cache().addImage(c.name), nullptr) << c.name;
    EXPECT_EQ(log.count(), 1u) << c.name << "\n" << log.all();
    EXPECT_TRUE(log.contains(c.name)) << log.all();
  }
  EXPECT_EQ(cache().getTextureCount(), 0u);
  restest::LogCapture log;
  // Loads even though the key is now cleared, since a plain PNG needs none.
  EXPECT_NE(cache().addImage("poker/card.png"), nullptr) << "failures must not poison the cache";
}

TEST_F(TextureCacheTest, KeySetAfterAFailedLoadIsUsedNextTime) {
  // The key is read when decoding, so setting it after start-up still works.
  TextureCache::clearTextureKey();
  restest::writeFile(assets / "late.pvr.ccz", engine::encodeTextureContainer(png, true, key()));
  {
    restest::LogCapture log;
    EXPECT_EQ(cache().addImage("late.pvr.ccz"), nullptr);
  }
  TextureCache::setTextureKey(kKey[0], kKey[1], kKey[2], kKey[3]);
  // The same name is tried again, so the earlier failure must not have been remembered against it.
  EXPECT_NE(cache().addImage("late.pvr.ccz"), nullptr);
}

TEST_F(TextureCacheTest, RemovesByGivenOrResolvedName) {
  const std::string photo = writable / "custom_back_1.jpg";
  struct Case {
    std::string load;
    std::string removeBy;
  };
  const Case cases[] = {
      {"poker/card.png", "poker/card.png"},
      {"poker/card.png", assets / "poker/card.png"},
      {photo, photo},
  };
  for (const auto& c : cases) {
    Texture2D* t = cache().addImage(c.load);
    ASSERT_TRUE(t);
    // Lookup accepts the same names as removal. In the second row the texture is loaded by its
    // relative name and then found and removed by the absolute one.
    EXPECT_EQ(cache().getTextureForKey(c.removeBy), t);
    cache().removeTextureForKey(c.removeBy);
    EXPECT_EQ(cache().getTextureForKey(c.removeBy), nullptr) << c.removeBy;
    EXPECT_EQ(cache().getTextureCount(), 0u);
  }
  cache().removeTextureForKey("never-loaded.png");  // harmless
}

// The style dialog deletes a photo file first and then drops its texture by
// the same name; a replacement photo at that path must then load afresh.
TEST_F(TextureCacheTest, RemoveAfterFileDeletedThenReloadSeesNewPicture) {
  const std::string photo = writable / "custom_back_1.jpg";
  Texture2D* old = cache().addImage(photo);
  ASSERT_TRUE(old);
  engine::RefPtr<Texture2D> held(old);
  // The file goes first, so the removal below has to find the entry without help from the disk.
  std::filesystem::remove(photo);
  cache().removeTextureForKey(photo);
  EXPECT_EQ(cache().getTextureForKey(photo), nullptr);
  EXPECT_EQ(held->getPixelsWide(), 8) << "a holder keeps its texture alive";

  // The new picture is 4 wide where the old one was 8, so the width tells which of them was
  // loaded.
  restest::writeFile(photo, *Image::encodeJpeg(4, 2, std::vector<uint8_t>(4 * 2 * 4, 10)));
  Texture2D* fresh = cache().addImage(photo);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->getPixelsWide(), 4);

  // An asset removed from disk can still be dropped by its relative name.
  ASSERT_TRUE(cache().addImage("poker/card.png"));
  // Searching the asset folder for this name now finds nothing, yet the relative name must still
  // lead to the entry stored under the full path.
  std::filesystem::remove(assets / "poker/card.png");
  cache().removeTextureForKey("poker/card.png");
  EXPECT_EQ(cache().getTextureForKey("poker/card.png"), nullptr);
}

TEST_F(TextureCacheTest, RemoveTextureAndRemoveAll) {
  Texture2D* a = cache().addImage("poker/card.png");
  Texture2D* b = cache().addImage(outside / "photo.png");
  ASSERT_TRUE(a && b);
  // Removal by pointer must take out the entry for that texture alone; b stays cached until
  // everything is removed.
  cache().removeTexture(a);
  EXPECT_EQ(cache().getTextureForKey("poker/card.png"), nullptr);
  EXPECT_EQ(cache().getTextureForKey(outside / "photo.png"), b);
  cache().removeAllTextures();
  EXPECT_EQ(cache().getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, AddDecodedImageUnderKey) {
  // Two pixels by one at four bytes each need exactly these 8 bytes. A picture handed over in
  // memory is no asset, so it gets scale 1.
  Image img{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  Texture2D* t = cache().addImage(img, "generated:strip");
  ASSERT_TRUE(t);
  EXPECT_EQ(cache().getTextureForKey("generated:strip"), t);
  EXPECT_FLOAT_EQ(t->getContentScale(), 1.0f);
  restest::LogCapture log;
  // A 2 x 2 picture needs 16 bytes and this one has a single byte, so it must be refused instead
  // of being read past its end.
  EXPECT_EQ(cache().addImage(Image{2, 2, {1}}, "bad"), nullptr);
  EXPECT_EQ(log.count(), 1u);
}

TEST_F(TextureCacheTest, AsyncDeliversOnTheMainThreadOnlyWhenPumped) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<Texture2D*> delivered;
  std::vector<std::thread::id> threads;
  // Captures locals by reference, so they have to live until the call-backs have run or been
  // dropped.
  auto record = [&](Texture2D* t) {
    delivered.push_back(t);
    threads.push_back(std::this_thread::get_id());
  };
  cache().addImageAsync("poker/card.png", record);
  cache().addImageAsync(writable / "custom_back_1.jpg", record);
  // Only waits for the decoding to finish. Delivery is left to pumpAsync, as the two checks below
  // confirm.
  cache().waitForAsyncLoads();
  EXPECT_TRUE(delivered.empty()) << "nothing is delivered before the frame loop pumps";
  EXPECT_EQ(cache().getTextureCount(), 0u) << "textures enter the cache on the main thread";

  cache().pumpAsync();
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0], cache().getTextureForKey("poker/card.png")) << "completions keep request order";
  EXPECT_EQ(delivered[1], cache().getTextureForKey(writable / "custom_back_1.jpg"));
  EXPECT_FLOAT_EQ(delivered[0]->getContentScale(), 2.0f);
  EXPECT_FLOAT_EQ(delivered[1]->getContentScale(), 1.0f);
  for (auto id : threads) EXPECT_EQ(id, mainThread);
  EXPECT_EQ(cache().getPendingAsyncCount(), 0u);

  cache().pumpAsync();
  EXPECT_EQ(delivered.size(), 2u) << "each call-back runs once";
}

TEST_F(TextureCacheTest, AsyncJoinsDuplicatesAndHonoursTheCache) {
  // Cached beforehand, so the request for this file below has nothing left to decode.
  Texture2D* cached = cache().addImage(outside / "photo.png");
  std::vector<std::string> order;
  std::vector<Texture2D*> got;
  cache().addImageAsync("poker/card.png", [&](Texture2D* t) {
    order.push_back("card1");
    got.push_back(t);
  });
  cache().addImageAsync(outside / "photo.png", [&](Texture2D* t) {
    order.push_back("photo");
    got.push_back(t);
  });
  cache().addImageAsync("poker/card.png", [&](Texture2D* t) {
    order.push_back("card2");
    got.push_back(t);
  });
  cache().addImageAsync("poker/card.png", nullptr);  // no call-back at all: the start-up warm-up
  EXPECT_TRUE(order.empty()) << "a cached file still completes in pumpAsync, not inside the call";
  // Counts files, not calls: four requests name two different files.
  EXPECT_EQ(cache().getPendingAsyncCount(), 2u);
  cache().waitForAsyncLoads();
  cache().pumpAsync();
  // Requests for one file share its place in the queue, so card2 runs straight after card1
  // although photo was asked for before it.
  EXPECT_EQ(order, (std::vector<std::string>{"card1", "card2", "photo"}));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[2], cached);
  EXPECT_EQ(cache().getTextureCount(), 2u);
}

TEST_F(TextureCacheTest, AsyncFailuresDeliverNullAndLog) {
  // Forty bytes hold the PNG's complete header but no pixel data, so the file opens as a picture
  // and fails later.
  restest::writeFile(assets / "corrupt.png", std::vector<uint8_t>(png.begin(), png.begin() + 40));
  std::vector<Texture2D*> got;
  // Opened before the requests, so a line logged from the loader thread would show up in the zero
  // check after the wait.
  restest::LogCapture log;
  cache().addImageAsync("missing.png", [&](Texture2D* t) { got.push_back(t); });
  cache().addImageAsync("corrupt.png", [&](Texture2D* t) { got.push_back(t); });
  cache().waitForAsyncLoads();
  EXPECT_EQ(log.count(), 0u) << "failures are reported on the main thread, at delivery";
  cache().pumpAsync();
  EXPECT_EQ(got, (std::vector<Texture2D*>{nullptr, nullptr}));
  EXPECT_EQ(log.count(), 2u) << log.all();
  EXPECT_TRUE(log.contains("missing.png"));
  EXPECT_TRUE(log.contains("corrupt.png"));
}

TEST_F(TextureCacheTest, SyncLoadWhileAsyncPendingKeepsOneTexture) {
  Texture2D* got = nullptr;
  cache().addImageAsync("poker/card.png", [&](Texture2D* t) { got = t; });
  // The loader may not have started, may be decoding or may be done at this point. Each case must
  // end with one texture, which the waiting call-back receives too.
  Texture2D* sync = cache().addImage("poker/card.png");
  cache().waitForAsyncLoads();
  cache().pumpAsync();
  EXPECT_EQ(got, sync);
  EXPECT_EQ(cache().getTextureCount(), 1u);
}

// A background of 2048 x 2048 with 2 x 2 blocks of one colour, so a reduced
// copy can be checked block by block (JPEG smears edges, not flat blocks much).
std::vector<uint8_t> blockyRgba(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      // Blocks are 64 pixels on a side, and red steps by 8 per column, green by 8 per row. At size
      // 2048 the last block is 31, giving 248; a larger size would wrap around in the byte.
      p[0] = static_cast<uint8_t>((x / 64) * 8);
      p[1] = static_cast<uint8_t>((y / 64) * 8);
      p[2] = 90;
      p[3] = 255;
    }
  }
  return px;
}

// The splash queues its pictures before the window exists; the scene that
// shows them takes the decoded pictures over instead of decoding them again.
TEST_F(TextureCacheTest, SyncLoadTakesOverADecodeTheLoaderHasDone) {
  Texture2D* delivered = nullptr;
  cache().addImageAsync("poker/card.png", [&](Texture2D* t) { delivered = t; });
  cache().waitForAsyncLoads();
  // A new picture on disk: what the call returns tells whether it read it.
  restest::writeFile(assets / "poker/card.png", *Image::encodePng(5, 5, restest::patternRgba(5, 5)));
  Texture2D* sync = cache().addImage("poker/card.png");
  ASSERT_TRUE(sync);
  // The loader's picture is 20 wide and the one now on disk 5, so 20 proves the file was not read
  // again.
  EXPECT_EQ(sync->getPixelsWide(), 20);
  EXPECT_EQ(sync->getPixels(), restest::patternRgba(20, 28));
  // Taking the decode over does not use up the request: its call-back still arrives at the next
  // pump, with the same texture.
  cache().pumpAsync();
  EXPECT_EQ(delivered, sync);
  EXPECT_EQ(cache().getTextureCount(), 1u);
}

TEST_F(TextureCacheTest, ADecodeForAnotherDisplayScaleIsNotTakenOver) {
  constexpr int kSide = 2048;
  restest::writeFile(assets / "desk/desk_1.jpg", *Image::encodeJpeg(kSide, kSide, blockyRgba(kSide), 95));
  // Assets carry 2 pixels a unit, so at 1 pixel a unit the loader decodes this picture at half
  // size.
  TextureCache::setDisplayScale(1.0f);
  cache().addImageAsync("desk/desk_1.jpg", nullptr);
  cache().waitForAsyncLoads();
  TextureCache::setDisplayScale(2.0f);  // the window came up twice as large
  Texture2D* t = cache().addImage("desk/desk_1.jpg");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->isReduced()) << "decoded again at the resolution the window shows";
  // The outdated half-size decode completes here and must not replace the texture already in the
  // cache.
  cache().pumpAsync();
  EXPECT_EQ(cache().getTextureForKey("desk/desk_1.jpg"), t);
  TextureCache::setDisplayScale(0);
}

TEST_F(TextureCacheTest, DestroyWithPendingLoadsDropsThem) {
  bool called = false;
  // The five requests capture a local by reference. Once dropped, they must run neither during the
  // destruction nor from the next instance's pump.
  for (int i = 0; i < 5; ++i) cache().addImageAsync("poker/card.png", [&](Texture2D*) { called = true; });
  TextureCache::destroyInstance();
  EXPECT_FALSE(called);
  // A new instance starts clean.
  EXPECT_EQ(cache().getPendingAsyncCount(), 0u);
  cache().pumpAsync();
  EXPECT_FALSE(called);
}

TEST_F(TextureCacheTest, LargePicturesAreHeldAtTheResolutionTheScreenShowsAndReloadedSharperOnALargerOne) {
  constexpr int kSide = 2048;
  restest::writeFile(assets / "desk/desk_1.jpg", *Image::encodeJpeg(kSide, kSide, blockyRgba(kSide), 95));
  // Assets hold 2 pixels a design unit; a window at 1 pixel a unit shows half.
  TextureCache::setDisplayScale(1.0f);
  // Half of 2048 is stored, 1024 a side, while the pixel size still reports 2048 so that rects and
  // content size need no change.
  Texture2D* t = cache().addImage("desk/desk_1.jpg");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->isReduced());
  EXPECT_EQ(t->getStoredWide(), kSide / 2);
  EXPECT_EQ(t->getStoredHigh(), kSide / 2);
  EXPECT_EQ(t->getPixelsWide(), kSide) << "rectangles still count the whole picture's pixels";
  EXPECT_EQ(t->getContentSize(), engine::Size(1024, 1024)) << "the same size on the table";
  EXPECT_EQ(t->getPixels().size(), static_cast<size_t>(kSide / 2) * (kSide / 2) * 4);
  // Stored pixel (700, 300) stands for picture pixel (1400, 600). That is block 21 across and 9
  // down, so red should be 168 and green 72, with 3 allowed for JPEG loss. The point lies inside
  // its block, away from the edges.
  const uint8_t* mid = &t->getPixels()[(static_cast<size_t>(300) * (kSide / 2) + 700) * 4];
  EXPECT_NEAR(mid[0], (1400 / 64) * 8, 3);
  EXPECT_NEAR(mid[1], (600 / 64) * 8, 3);
  EXPECT_EQ(mid[3], 255);

  // Small pictures, pictures with alpha and sheets are never reduced.
  EXPECT_FALSE(cache().addImage("poker/card.png")->isReduced());
  // Every alpha value here is 255, so it is the presence of the channel that counts, not any
  // transparent pixel.
  restest::writeFile(assets / "big.png", *Image::encodePng(kSide, kSide, blockyRgba(kSide)));
  EXPECT_FALSE(cache().addImage("big.png")->isReduced()) << "a PNG with an alpha channel keeps every pixel";

  const uint32_t version = t->version();
  TextureCache::setDisplayScale(2.0f);  // a window twice as large
  // Asking again after the scale has grown makes the cache refill the existing object, so pointers
  // held elsewhere stay valid and get the sharper picture.
  EXPECT_EQ(cache().addImage("desk/desk_1.jpg"), t) << "the same texture, sharper";
  EXPECT_FALSE(t->isReduced());
  EXPECT_EQ(t->getStoredWide(), kSide);
  EXPECT_NE(t->version(), version) << "a renderer uploads it again";
  TextureCache::setDisplayScale(0);
}

}  // namespace
