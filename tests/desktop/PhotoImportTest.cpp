// The photo import on its own: every format's size read from its header,
// hostile pictures refused before anything large is allocated, large ones
// decoded a row at a time or already scaled down.
#include <gtest/gtest.h>
#include <zlib.h>

#include <jpeglib.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/PhotoImport.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16le(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32le(Bytes& b, uint32_t v) {
  put16le(b, v & 0xFFFF);
  put16le(b, v >> 16);
}
void put16be(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put32be(Bytes& b, uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xFFFF);
}
void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

Bytes pngHeader(uint32_t w, uint32_t h, uint8_t interlace = 0) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  append(b, "IHDR");
  put32be(b, w);
  put32be(b, h);
  for (uint8_t v : {uint8_t{8}, uint8_t{2}, uint8_t{0}, uint8_t{0}, interlace}) b.push_back(v);
  put32be(b, 0);  // the CRC: the size is read before anything checks it
  return b;
}

// A 54-byte BMP: the headers and no pixels.
Bytes bmpHeader(int32_t w, int32_t h, uint16_t bits = 24) {
  Bytes b;
  append(b, "BM");
  put32le(b, 54);
  put32le(b, 0);
  put32le(b, 54);
  put32le(b, 40);
  put32le(b, static_cast<uint32_t>(w));
  put32le(b, static_cast<uint32_t>(h));
  put16le(b, 1);
  put16le(b, bits);
  for (int i = 0; i < 6; ++i) put32le(b, 0);
  return b;
}

// The old OS/2 form: a 12-byte header with 16-bit sizes.
Bytes bmpCoreHeader(uint16_t w, uint16_t h) {
  Bytes b;
  append(b, "BM");
  put32le(b, 26);
  put32le(b, 0);
  put32le(b, 26);
  put32le(b, 12);
  put16le(b, w);
  put16le(b, h);
  put16le(b, 1);
  put16le(b, 24);
  return b;
}

// A TIFF whose first image is w x h, `samples` of `bits` each a pixel, in
// one strip (no rows-per-strip tag: the whole image), with no pixel data.
Bytes tiffHeader(uint32_t w, uint32_t h, bool bigEndian, uint16_t samples = 1, uint16_t bits = 1) {
  Bytes b;
  auto p16 = [&](uint32_t v) { bigEndian ? put16be(b, v) : put16le(b, v); };
  auto p32 = [&](uint32_t v) { bigEndian ? put32be(b, v) : put32le(b, v); };
  append(b, bigEndian ? "MM" : "II");
  p16(42);
  p32(8);
  p16(4);
  p16(258);  // bits per sample first: the size tags need not lead
  p16(3);
  p32(1);
  p16(bits);
  p16(0);
  p16(277);
  p16(3);
  p32(1);
  p16(samples);
  p16(0);
  p16(256);
  p16(4);
  p32(1);
  p32(w);
  p16(257);
  p16(3);  // a SHORT: its value sits in the first two bytes
  p32(1);
  p16(h);
  p16(0);
  p32(0);
  return b;
}

// A GIF with a small logical screen and a first image of w x h.
Bytes gifHeader(uint16_t w, uint16_t h) {
  Bytes b;
  append(b, "GIF89a");
  put16le(b, 10);
  put16le(b, 10);
  for (uint8_t v : {uint8_t{0x80}, uint8_t{0}, uint8_t{0}}) b.push_back(v);  // two colours
  for (int i = 0; i < 6; ++i) b.push_back(0);
  b.insert(b.end(), {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});  // an extension first
  b.push_back(0x2C);
  put32le(b, 0);
  put16le(b, w);
  put16le(b, h);
  b.push_back(0);
  return b;
}

// A progressive JPEG header up to its first scan: the decoder sizes its
// coefficient buffers from it before reading any scan.
Bytes progressiveJpegHeader(uint16_t w, uint16_t h) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  for (int i = 0; i < 64; ++i) b.push_back(1);
  b.insert(b.end(), {0xFF, 0xC2, 0x00, 0x11, 0x08});
  put16be(b, h);
  put16be(b, w);
  b.insert(b.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
  for (int i = 0; i < 16; ++i) b.push_back(0);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A real non-interlaced RGB PNG, written a row at a time: the colour of a
// pixel is `colour(x, y)`.
void writePng(const std::string& path, int w, int h, const std::function<void(int x, int y, uint8_t* rgb)>& colour) {
  Bytes file = pngHeader(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  auto chunk = [&file](const char* type, const Bytes& data) {
    put32be(file, static_cast<uint32_t>(data.size()));
    const size_t at = file.size();
    append(file, type);
    file.insert(file.end(), data.begin(), data.end());
    const uLong crc = crc32(0, file.data() + at, static_cast<uInt>(file.size() - at));
    put32be(file, static_cast<uint32_t>(crc));
  };
  // The header's CRC, done properly this time.
  file.resize(file.size() - 4);
  put32be(file, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));

  z_stream z{};
  deflateInit(&z, 1);
  Bytes idat;
  Bytes row(static_cast<size_t>(w) * 3 + 1);
  Bytes out(1 << 16);
  for (int y = 0; y <= h; ++y) {
    const bool last = y == h;
    if (!last) {
      row[0] = 0;
      for (int x = 0; x < w; ++x) colour(x, y, &row[1 + static_cast<size_t>(x) * 3]);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// A real baseline JPEG written a row at a time; `components` 1 (grey), 3
// (RGB) or 4 (CMYK, with the Adobe marker libjpeg writes for it).
void writeJpeg(const std::string& path, int w, int h, int components, const std::vector<uint8_t>& pixelValue) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * static_cast<size_t>(components));
  for (size_t i = 0; i < row.size(); ++i) row[i] = pixelValue[i % pixelValue.size()];
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<engine::Image> decodedPhoto(const std::string& path) {
  return engine::Image::decode(engine::FileUtils::getInstance().getDataFromFile(path).value_or(Bytes{}));
}

class PhotoImportTest : public ::testing::Test {
 protected:
  void SetUp() override { desktop::initPhotoDecoders(); }
  std::string path(const std::string& name) const { return dir_ / name; }
  harness::TempDir dir_{"fc-import"};
};

TEST_F(PhotoImportTest, HeadersGiveTheSizeWithoutDecoding) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool known;
    int w, h;
  };
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC2, 0, 11, 8, 0x01, 0x2C, 0x02, 0x58, 3};
  Bytes webpX(30, 0);
  std::memcpy(webpX.data(), "RIFF\0\0\0\0WEBPVP8X", 16);
  webpX[24] = 0x3F;  // width - 1 = 7999 (0x1F3F), little-endian
  webpX[25] = 0x1F;
  webpX[27] = 0x0F;  // height - 1 = 15
  Bytes textOnly;
  append(textOnly, "P6\n100 100\n255\n");  // a PNM: SDL_image reads it, but its size is not read here
  Bytes noImage = gifHeader(1, 1);
  noImage.resize(27);  // the screen, its colours and an extension, then nothing
  const std::vector<Case> cases = {
      {"png", pngHeader(256, 2), true, 256, 2},
      {"progressive jpeg after an APP0", jpeg, true, 600, 300},
      {"bmp, stored bottom row first", bmpHeader(320, 240), true, 320, 240},
      {"bmp, stored top row first", bmpHeader(320, -240), true, 320, 240},
      {"bmp with the old 12-byte header", bmpCoreHeader(500, 20), true, 500, 20},
      {"gif: its first image, not its screen", gifHeader(320, 240), true, 320, 240},
      {"webp extended", webpX, true, 8000, 16},
      {"tiff, little-endian", tiffHeader(30000, 30000, false), true, 30000, 30000},
      {"tiff, big-endian, its length a SHORT", tiffHeader(700, 9, true), true, 700, 9},
      {"pnm", textOnly, false, 0, 0},
      {"text", {'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
      {"truncated jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 40}, false, 0, 0},
      {"gif with no image", noImage, false, 0, 0},
      {"png of no width", pngHeader(0, 5), false, 0, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(desktop::probePictureSize(c.bytes, w, h), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(w, c.w) << c.name;
      EXPECT_EQ(h, c.h) << c.name;
    }
  }
  const auto interlaced = desktop::probePicture(pngHeader(9, 9, 1).data(), 29);
  ASSERT_TRUE(interlaced);
  EXPECT_TRUE(interlaced->interlaced);
  const Bytes bmp = bmpHeader(8000, 8000);
  EXPECT_TRUE(desktop::probePicture(bmp.data(), bmp.size())->shorterThanIt);
  const Bytes strip = tiffHeader(8000, 6000, true, 3, 16);
  EXPECT_EQ(desktop::probePicture(strip.data(), strip.size())->pieceBytes, 8000u * 6u * 6000u);
}

// Pictures whose headers promise more than an import may take are refused
// before a pixel is decoded, and nothing is written.
TEST_F(PhotoImportTest, HostilePicturesAreRefusedFromTheirHeaders) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;
  };
  Bytes webp(30, 0);
  std::memcpy(webp.data(), "RIFF\0\0\0\0WEBPVP8X", 16);
  webp[24] = webp[27] = 0xFF;  // 16384 x 16384 (each less one, 24 bits): a canvas and nothing else
  webp[25] = webp[28] = 0x3F;
  const std::vector<Case> cases = {
      {"1-bit tiff of 30000 x 30000", tiffHeader(30000, 30000, false), "larger than 20000 pixels on a side"},
      {"tiff of 8192 x 8192 RGBA in one strip", tiffHeader(8192, 8192, false, 4, 8), "needs more than 320 MB"},
      {"54-byte bmp claiming 20000 x 20000", bmpHeader(20000, 20000), "more than 64 million pixels"},
      {"54-byte bmp claiming 8000 x 8000", bmpHeader(8000, 8000), "shorter than the 8000 x 8000 picture"},
      {"webp canvas of 16384 x 16384", webp, "more than 64 million pixels"},
      {"gif whose first image is 9000 x 9000", gifHeader(9000, 9000), "more than 64 million pixels"},
      {"interlaced png of 9000 x 9000", pngHeader(9000, 9000, 1), "more than 64 million pixels"},
      {"progressive jpeg of 20000 x 20000", progressiveJpegHeader(20000, 20000), "needs more than 256 MB"},
      {"png wider than 20000", pngHeader(30000, 10), "larger than 20000 pixels on a side"},
      {"a format whose size is not read",
       {'P', '6', '\n', '9', ' ', '9', '\n', '2', '5', '5', '\n'},
       "whose size can be read"},
      {"empty", {}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path("picture"), c.bytes);
    const desktop::PhotoImportResult r = desktop::importPhoto(path("picture"), path("photo.jpg"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    EXPECT_FALSE(std::filesystem::exists(path("photo.jpg")));
  }
}

TEST_F(PhotoImportTest, PicturesTooLargeToDecodeWholeAreDecodedSmall) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int w, h;                 // of the photo written
    std::vector<int> colour;  // of its middle pixel
  };
  const std::vector<Case> cases = {
      // More pixels than a picture decoded whole may have: a row at a time.
      {"png of 9000 x 7500",
       [](const std::string& p) {
         writePng(p, 9000, 7500, [](int x, int, uint8_t* rgb) {
           rgb[0] = x < 4500 ? 200 : 20;
           rgb[1] = 60;
           rgb[2] = 90;
         });
       },
       2560,
       2133,
       {20, 60, 90}},
      // Decoded at a quarter of its size already.
      {"grey jpeg of 12000 x 9000",
       [](const std::string& p) { writeJpeg(p, 12000, 9000, 1, {150}); },
       2560,
       1920,
       {150, 150, 150}},
      {"cmyk jpeg, inverted as Adobe writes it",
       [](const std::string& p) {
         writeJpeg(p, 64, 48, 4, {255, 0, 0, 255});
       },
       64,
       48,
       {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(path("picture"));
    const desktop::PhotoImportResult r = desktop::importPhoto(path("picture"), path("photo.jpg"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto photo = decodedPhoto(path("photo.jpg"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width, c.w);
    EXPECT_EQ(photo->height, c.h);
    const uint8_t* mid = &photo->pixels[(static_cast<size_t>(photo->height / 2) * static_cast<size_t>(photo->width) +
                                         static_cast<size_t>(photo->width / 2) + 4) *
                                        4];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mid[k], c.colour[static_cast<size_t>(k)], 10) << "channel " << k;
  }
}

TEST_F(PhotoImportTest, APalettedGifKeepsItsColours) {
  // One pixel of colour 0 in a two-colour palette.
  const Bytes gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0,    0,    10,   200,  30,   255, 255,
                     255, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  writeBytes(path("dot.gif"), gif);
  const desktop::PhotoImportResult r = desktop::importPhoto(path("dot.gif"), path("photo.jpg"));
  ASSERT_TRUE(r.ok) << r.error;
  const auto photo = decodedPhoto(path("photo.jpg"));
  ASSERT_TRUE(photo);
  ASSERT_EQ(photo->width, 1);
  EXPECT_NEAR(photo->pixels[0], 10, 10);
  EXPECT_NEAR(photo->pixels[1], 200, 10);
  EXPECT_NEAR(photo->pixels[2], 30, 10);
}

TEST(PhotoDownscaleTest, AreasAreAveragedOverBlack) {
  // 4 x 2 → 2 x 1: each output pixel averages a 2 x 2 block.
  const std::vector<uint8_t> src = {
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0,   0,   0, 0, 0,   0,
      255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
  };
  std::vector<uint8_t> out;
  desktop::downscaleRgba(src.data(), 4, 2, 16, 2, 1, out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  // Half the block is transparent: it counts as black.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.end()), (std::vector<uint8_t>{0, 0, 128, 255}));

  // Rows that do not divide evenly: 5 rows into 2, the first output row
  // taking rows 0-1 and the second rows 2-4.
  std::vector<uint8_t> column;
  for (int v : {10, 20, 30, 60, 90}) {
    const auto g = static_cast<uint8_t>(v);
    column.insert(column.end(), {g, g, g, 255});
  }
  desktop::downscaleRgba(column.data(), 1, 5, 4, 1, 2, out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[4], 60);
}

}  // namespace
