/*
 * Checks that RGBA pictures survive encoding and decoding, that bad input is refused, and that
 * saving goes through the writable directory. The encoders and decode give an empty result on
 * refusal, and decode also fills the error string its caller passes. PNG is compared byte for
 * byte, JPEG within a tolerance, because it loses detail and stores no alpha.
 */
#include "engine/resources/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ResourceTestSupport.h"
#include "engine/resources/FileUtils.h"

using engine::Image;

namespace {

TEST(Image, PngRoundTripKeepsEveryPixel) {
  struct Case {
    int w, h;
  };
  // A single pixel and odd widths would show a wrong row stride that rounder sizes could hide.
  for (const Case c : {Case{1, 1}, Case{3, 2}, Case{17, 9}}) {
    const auto px = restest::patternRgba(c.w, c.h);
    auto png = Image::encodePng(c.w, c.h, px);
    ASSERT_TRUE(png);
    std::string error;
    auto img = Image::decode(*png, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    EXPECT_EQ(img->pixels, px) << c.w << "x" << c.h;
  }
}

TEST(Image, JpegRoundTripIsCloseAndOpaque) {
  const int w = 16, h = 16;
  std::vector<uint8_t> px(w * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
    px[4 * i] = 200;
    px[4 * i + 1] = 40;
    px[4 * i + 2] = 90;
    px[4 * i + 3] = 255;
  }
  auto jpg = Image::encodeJpeg(w, h, px, 95);
  ASSERT_TRUE(jpg);
  // FF D8 is the start-of-image marker that opens a JPEG stream.
  EXPECT_EQ((*jpg)[0], 0xFF);
  EXPECT_EQ((*jpg)[1], 0xD8);
  auto img = Image::decode(*jpg);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->pixels.size(), px.size());
  for (size_t i = 0; i < px.size(); i += 4) {
    EXPECT_NEAR(img->pixels[i], 200, 6);
    EXPECT_NEAR(img->pixels[i + 1], 40, 6);
    EXPECT_NEAR(img->pixels[i + 2], 90, 6);
    ASSERT_EQ(img->pixels[i + 3], 255);
  }
}

TEST(Image, RejectsWhatIsNotAPicture) {
  const auto png = *Image::encodePng(4, 4, restest::patternRgba(4, 4));
  const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The first 8 bytes of a PNG are its whole signature, so that case looks like a PNG and must
  // fail for want of data after it.
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"gif", gif},
      {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Image::decode(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Image, EncodersRefuseMismatchedPixels) {
  // 2 x 2 pixels need 16 bytes, so 15 is one short. A zero or negative side is refused as well,
  // even though the pixel vector is empty to match.
  EXPECT_FALSE(Image::encodePng(2, 2, std::vector<uint8_t>(15)));
  EXPECT_FALSE(Image::encodePng(0, 2, {}));
  EXPECT_FALSE(Image::encodeJpeg(-1, 2, {}));
}

TEST(Image, SavePngWritesThroughTheWritableDirectory) {
  restest::TempDir dir;
  // savePng gets relative names and places them under this directory. The shots folder is not made
  // here, so saving has to create it.
  engine::FileUtils::getInstance().setWritablePath(dir.str());
  const auto px = restest::patternRgba(5, 4);
  ASSERT_TRUE(Image::savePng("shots/frame.png", 5, 4, px));
  auto img = Image::decode(restest::readFile(dir / "shots/frame.png"));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixels, px);

  restest::LogCapture log;
  EXPECT_FALSE(Image::savePng("bad.png", 5, 4, std::vector<uint8_t>(3)));
  EXPECT_EQ(log.count(), 1u);
  EXPECT_TRUE(log.contains("bad.png"));
  // The singleton would otherwise carry this test's writable path into later tests.
  engine::FileUtils::destroyInstance();
}

}  // namespace
