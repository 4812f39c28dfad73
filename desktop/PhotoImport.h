#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// Turns a picture the player picked into a table background photo: a PNG,
// JPEG, WebP, BMP, GIF or TIFF, scaled down to at most kMaxPhotoSide pixels
// on its long side, written as JPEG to `target` atomically (a temporary file
// renamed over it). The picture's size is read from its header before
// anything is decoded, and a format whose header gives none is refused. A
// file over kMaxPhotoBytes, over kMaxPhotoPixels on a side, or one that does
// not decode, is refused and nothing is written.
//
// Memory stays bounded whatever the file claims: JPEG is decoded already
// scaled down by the decoder (1/2, 1/4 or 1/8) and PNG a row at a time, each
// row folded into the smaller picture at once; the other formats (and
// interlaced PNG) are decoded whole, so they are refused above
// kMaxDecodedPixels. Runs on any thread; the decoders must have been
// initialised once on the main thread first (initPhotoDecoders).
struct PhotoImportResult {
  bool ok = false;
  std::string error;  // why it was refused
  int width = 0;      // of the written photo
  int height = 0;
};

inline constexpr uint64_t kMaxPhotoBytes = 100ull * 1024 * 1024;
inline constexpr int kMaxPhotoPixels = 20000;
// 8192 x 8192: 256 MB as RGBA, the most a picture decoded whole may take.
inline constexpr uint64_t kMaxDecodedPixels = 64ull * 1024 * 1024;
// A picture decoded whole and the largest piece its decoder reads at once
// (a TIFF strip or tile, inflated) together stay under this.
inline constexpr uint64_t kMaxWholeDecodeBytes = 320ull * 1024 * 1024;
// The JPEG decoder's own working memory (a progressive JPEG holds all its
// coefficients, two bytes a sample at full size, however it is scaled).
inline constexpr long kMaxJpegDecoderBytes = 256L * 1024 * 1024;
inline constexpr int kMaxPhotoSide = 2560;
inline constexpr int kPhotoJpegQuality = 90;

void initPhotoDecoders();
PhotoImportResult importPhoto(const std::string& source, const std::string& target);

enum class PictureFormat { Png, Jpeg, WebP, Bmp, Gif, Tiff };

// What a picture's header says, without decoding it: its format and the
// size the decoder will produce (for a GIF, its first image's).
struct PictureHeader {
  PictureFormat format = PictureFormat::Png;
  int width = 0;
  int height = 0;
  bool interlaced = false;     // PNG: Adam7, which is decoded whole
  bool shorterThanIt = false;  // BMP: the file cannot hold the pixels it claims
  uint64_t pieceBytes = 0;     // TIFF: its largest strip or tile, decoded
};
std::optional<PictureHeader> probePicture(const uint8_t* bytes, size_t size);

// Width and height from the file's header, without decoding it; false for
// an unknown format or a damaged header.
bool probePictureSize(const std::vector<uint8_t>& bytes, int& width, int& height);

// The photo's size for a w x h picture: at most kMaxPhotoSide on its long
// side, never larger than the picture.
void photoSizeFor(int w, int h, int& ow, int& oh);

// Area-averaged RGBA8 down-scale fed one source row at a time, top to
// bottom, so the source never has to be held whole. Alpha is composited
// over black, since JPEG has none. ow <= w and oh <= h.
class RowDownscaler {
 public:
  RowDownscaler(int w, int h, int ow, int oh);
  // `rgba` holds w pixels.
  void addRow(const uint8_t* rgba);
  int outWidth() const { return ow_; }
  int outHeight() const { return oh_; }
  bool done() const { return row_ == h_; }
  // ow x oh x 4 bytes, once every row has been added.
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  void flush();

  int w_, h_, ow_, oh_;
  int row_ = 0;  // source rows added
  int outRow_ = 0;
  int rowEnd_ = 0;  // first source row of the next output row
  std::vector<int> x0_;
  std::vector<uint64_t> sums_;
  std::vector<uint8_t> out_;
};

// The whole-picture form of RowDownscaler; `out` gets ow × oh × 4 bytes.
void downscaleRgba(const uint8_t* src, int w, int h, size_t pitch, int ow, int oh, std::vector<uint8_t>& out);

}  // namespace desktop
