/*
 * Turns a picture file into a JPEG photo of bounded size while limiting the memory that takes.
 * importPhoto reads the file, has probePicture find format and size in the header bytes, and
 * refuses on those figures before a decoder runs. JPEG and non-interlaced PNG are then decoded a
 * row at a time, interlaced PNG and the other formats whole. In each case the rows go into a
 * RowDownscaler, which averages them into output pixels, and the result is encoded and written to
 * the target.
 */
#include "desktop/PhotoImport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>

// Both decoders report errors by longjmp: the functions that call setjmp
// below hold no object with a destructor of their own; whatever must be
// freed lives in the caller's frame.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"

namespace desktop {
namespace {

// These readers put integers together byte by byte, so `p` needs no alignment; checking the bounds
// is the caller's part. In be16 the bytes 1 and 2 give 258, in le16 they give 513.
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) {
  // The cast comes before the shift, because a byte of 0x80 or more shifted by 24 as an int would
  // not fit in it.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le24(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16); }
uint32_t le32(const uint8_t* p) { return le24(p) | static_cast<uint32_t>(p[3]) << 24; }

bool starts(const uint8_t* b, size_t size, size_t at, const char* tag) {
  const size_t n = std::strlen(tag);
  return size >= at + n && std::memcmp(b + at, tag, n) == 0;
}

// The 64-bit parameters take a 32-bit header field unchanged, so a width of 0xFFFFFFFF is refused
// here instead of turning into -1.
std::optional<PictureHeader> sized(PictureFormat format, int64_t w, int64_t h) {
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
  PictureHeader header;
  header.format = format;
  header.width = static_cast<int>(w);
  header.height = static_cast<int>(h);
  return header;
}

std::optional<PictureHeader> probePng(const uint8_t* b, size_t size) {
  // IHDR has to be the first chunk, which fixes the places of its fields: tag at 12, width at 16,
  // height at 20, interlace method at 28. Hence at least 29 bytes.
  if (size < 29 || !starts(b, size, 12, "IHDR")) return std::nullopt;
  auto header = sized(PictureFormat::Png, be32(b + 16), be32(b + 20));
  if (header) header->interlaced = b[28] != 0;
  return header;
}

// Steps from marker to marker until a frame header gives the size. A segment's length counts its
// own two bytes but not the marker: a segment at 2 with length 16 puts the next marker at 2 + 2 +
// 16 = 20. A length below 2 is therefore impossible and ends the search.
std::optional<PictureHeader> probeJpeg(const uint8_t* b, size_t size) {
  size_t i = 2;
  while (i + 4 <= size) {
    if (b[i] != 0xFF) return std::nullopt;
    const uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone, with no length after them.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    const uint32_t length = be16(b + i + 2);
    // The three exceptions lie within the range of the frame headers but are none: Huffman tables,
    // a reserved code and the settings of arithmetic coding.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (i + 9 > size) return std::nullopt;
      // The frame header stores the height before the width.
      return sized(PictureFormat::Jpeg, be16(b + i + 7), be16(b + i + 5));
    }
    if (length < 2) return std::nullopt;
    i += 2 + length;
  }
  return std::nullopt;
}

std::optional<PictureHeader> probeBmp(const uint8_t* b, size_t size) {
  if (size < 26) return std::nullopt;
  const uint32_t infoSize = le32(b + 14);
  int64_t w = 0, h = 0;
  uint32_t bits = 0, compression = 0;
  if (infoSize == 12) {  // the old OS/2 header: 16-bit sizes
    w = le16(b + 18);
    h = le16(b + 20);
    bits = le16(b + 24);
  } else {
    if (size < 34) return std::nullopt;
    const auto sw = static_cast<int32_t>(le32(b + 18));
    const auto sh = static_cast<int32_t>(le32(b + 22));
    if (sw == INT32_MIN || sh == INT32_MIN) return std::nullopt;
    w = sw < 0 ? -static_cast<int64_t>(sw) : sw;  // negative: stored top row first
    h = sh < 0 ? -static_cast<int64_t>(sh) : sh;
    bits = le16(b + 28);
    compression = le32(b + 30);
  }
  auto header = sized(PictureFormat::Bmp, w, h);
  if (!header) return header;
  // Rows uncompressed (plain, or with bit-field masks): the file must hold
  // them all. The decoder would allocate the claimed picture first.
  if ((compression == 0 || compression == 3 || compression == 6) && bits > 0 && bits <= 64) {
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes.
    const uint64_t row = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    const uint64_t offset = le32(b + 10);
    // The probe just records this; importPhoto does the refusing.
    header->shorterThanIt = offset + row * static_cast<uint64_t>(h) > size;
  }
  return header;
}

// The decoder decodes a GIF's first image at the size its own descriptor
// gives, whatever the logical screen says.
std::optional<PictureHeader> probeGif(const uint8_t* b, size_t size) {
  if (size < 13) return std::nullopt;
  size_t i = 13;
  // Three bytes a colour and 2 << n colours: with the low bits at 7 the table has 256 colours and
  // takes 768 bytes.
  if (b[10] & 0x80) i += 3u * (2u << (b[10] & 7));  // global colour table
  while (i < size) {
    if (b[i] == 0x2C) {  // image descriptor
      if (i + 9 > size) return std::nullopt;
      return sized(PictureFormat::Gif, le16(b + i + 5), le16(b + i + 7));
    }
    if (b[i] != 0x21 || i + 2 > size) return std::nullopt;  // only extensions come before it
    i += 2;
    while (i < size && b[i] != 0) i += 1u + b[i];  // the extension's sub-blocks
    // Passes the zero-length block that ends the extension.
    ++i;
  }
  return std::nullopt;
}

std::optional<PictureHeader> probeWebp(const uint8_t* b, size_t size) {
  if (size < 30) return std::nullopt;
  // The extended and the lossless form store each side less one, so a stored 99 means 100 pixels.
  // The extended form uses 24 bits a side; the lossless one packs two sides of 14 bits behind a
  // signature byte.
  if (starts(b, size, 12, "VP8X")) return sized(PictureFormat::WebP, le24(b + 24) + 1, le24(b + 27) + 1);
  if (starts(b, size, 12, "VP8L") && b[20] == 0x2F) {
    const uint32_t bits = le32(b + 21);
    return sized(PictureFormat::WebP, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  // The lossy form stores the sides as they are. The top two bits of each field are a scaling hint
  // and are masked off.
  if (starts(b, size, 12, "VP8 ")) return sized(PictureFormat::WebP, le16(b + 26) & 0x3FFF, le16(b + 28) & 0x3FFF);
  return std::nullopt;
}

// The first image (the one the decoder reads): its size, and how large a
// strip or tile of it is once inflated, since the decoder holds one of
// those beside the whole picture.
std::optional<PictureHeader> probeTiff(const uint8_t* b, size_t size) {
  if (size < 8) return std::nullopt;
  const bool little = b[0] == 'I';
  // Offsets are 64 bits wide, so `at + 2` cannot wrap for an offset taken from a 32-bit field. A
  // read past the end gives 0 instead of failing.
  auto u16 = [&](uint64_t at) { return at + 2 <= size ? (little ? le16(b + at) : be16(b + at)) : 0u; };
  auto u32 = [&](uint64_t at) { return at + 4 <= size ? (little ? le32(b + at) : be32(b + at)) : 0u; };
  const uint64_t ifd = u32(4);
  if (ifd + 2 > size) return std::nullopt;
  const uint32_t count = u16(ifd);
  int64_t w = 0, h = 0;
  // These starting values hold when a tag is absent: one bit, one channel, no tiles, and the whole
  // picture as a single strip.
  uint64_t bits = 1, samples = 1, rowsPerStrip = UINT32_MAX, tileW = 0, tileH = 0, planes = 1;
  for (uint32_t e = 0; e < count; ++e) {
    const uint64_t at = ifd + 2 + 12ull * e;
    if (at + 12 > size) return std::nullopt;
    const uint32_t tag = u16(at);
    const uint32_t type = u16(at + 2);
    const uint32_t n = u32(at + 4);
    // Entries that are neither SHORT (3) nor LONG (4) are skipped, which leaves the starting value
    // in place.
    if (type != 3 && type != 4) continue;
    // A SHORT sits in the first two bytes of the value; more values than
    // fit there lie at the offset it holds instead.
    uint64_t value = type == 3 ? u16(at + 8) : u32(at + 8);
    if (tag == 258 && type == 3 && n > 2) {
      const uint64_t first = u32(at + 8);
      // The first channel's depth stands for all of them. For 8-bit RGB, `n` is 3 and the values
      // take six bytes, so the field holds an offset and the 8 is read there; when the offset
      // leads outside the file, 16 is assumed.
      value = first + 2 <= size ? u16(first) : 16;
    }
    switch (tag) {
      case 256:
        w = static_cast<int64_t>(value);
        break;
      case 257:
        h = static_cast<int64_t>(value);
        break;
      case 258:
        bits = value;
        break;
      case 277:
        samples = value;
        break;
      case 278:
        rowsPerStrip = value;
        break;
      case 284:
        planes = value;
        break;
      case 322:
        tileW = value;
        break;
      case 323:
        tileH = value;
        break;
      default:
        break;
    }
  }
  auto header = sized(PictureFormat::Tiff, w, h);
  if (!header) return header;
  // Bounded first, so that no product below can overflow; the decoder
  // refuses anything near these itself.
  bits = std::min<uint64_t>(bits, 256);
  samples = std::min<uint64_t>(samples, 256);
  tileW = std::min<uint64_t>(tileW, 1u << 20);
  tileH = std::min<uint64_t>(tileH, 1u << 20);
  // Layout 2 keeps each channel in pieces of its own, so a piece then holds one sample a pixel.
  const uint64_t perPixel = bits * (planes == 2 ? 1 : samples);
  if (tileW > 0 && tileH > 0) {
    // Bits are rounded up to whole bytes for each row: a 256 x 256 tile of 8-bit RGB takes 768 *
    // 256 = 196608 bytes.
    header->pieceBytes = (tileW * perPixel + 7) / 8 * tileH;
  } else {
    // Cutting to the height turns the UINT32_MAX start value into one strip of the whole picture;
    // a stored 0 counts as one row.
    const uint64_t rows = std::min<uint64_t>(rowsPerStrip == 0 ? 1 : rowsPerStrip, static_cast<uint64_t>(h));
    header->pieceBytes = (static_cast<uint64_t>(w) * perPixel + 7) / 8 * rows;
  }
  return header;
}

// The decoder of the format the header named, and no other: SDL_image's
// own detection would try every format it knows, sizes unread.
SDL_Surface* loadWithSdl(PictureFormat f, SDL_RWops* rw) {
  switch (f) {
    case PictureFormat::WebP:
      return IMG_LoadWEBP_RW(rw);
    case PictureFormat::Bmp:
      return IMG_LoadBMP_RW(rw);
    case PictureFormat::Gif:
      return IMG_LoadGIF_RW(rw);
    case PictureFormat::Tiff:
      return IMG_LoadTIF_RW(rw);
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
      break;
  }
  return nullptr;
}

// --- JPEG: decoded scaled, a row at a time ------------------------------------

struct JpegErrors {
  // Must stay the first member: jpegFail receives a pointer to it through cinfo->err and casts
  // that to the whole JpegErrors.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's error_exit, which would end the process, and like it must not
// return. The message is written into the struct before the jump, because decodeJpeg reads it from
// there afterwards.
void jpegFail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    std::snprintf(errors->message, sizeof errors->message, "it needs more than %ld MB to decode",
                  kMaxJpegDecoderBytes / (1024 * 1024));
  } else {
    (*cinfo->err->format_message)(cinfo, errors->message);
  }
  std::longjmp(errors->jump, 1);
}

// Drops warnings and trace output; libjpeg then carries on with damaged data where it can.
void jpegQuiet(j_common_ptr, int) {}

struct JpegJob {
  // The decoder's state lives here, outside the frame that calls setjmp.
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  const uint8_t* data = nullptr;
  size_t size = 0;
  int scaleDenom = 1;
  // Created in decodeJpeg once the decoder's output size is known, so it may be used only after
  // that has returned true.
  std::optional<RowDownscaler> sink;
  std::vector<uint8_t> row;   // one decoded row
  std::vector<uint8_t> rgba;  // the same as RGBA, for CMYK pictures
  std::string error;
};

// The largest reduction the decoder offers that still leaves the long side
// at least as long as the photo's.
int jpegScaleFor(int w, int h) {
  const int longSide = std::max(w, h);
  // With S for kMaxPhotoSide, a long side of 5 S passes the tests against 2 S and 4 S and fails
  // the one against 8 S. The result is 4, and the decoded side is 1.25 S.
  int denom = 1;
  while (denom < 8 && static_cast<int64_t>(longSide) >= static_cast<int64_t>(kMaxPhotoSide) * denom * 2) denom *= 2;
  return denom;
}

// A JPEG's four channels come as CMYK, inverted in the files Adobe writes.
void cmykToRgba(const uint8_t* cmyk, int w, bool inverted, uint8_t* rgba) {
  for (int x = 0; x < w; ++x, cmyk += 4, rgba += 4) {
    // `k` and `ink` count the light let through, with 255 for no ink, and plain files are flipped
    // to match. An inverted pixel 255, 0, 0 with 255 in the last channel gives 255 * 255 / 255 =
    // 255 for red and 0 for green and blue.
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
      rgba[c] = static_cast<uint8_t>(ink * k / 255);
    }
    rgba[3] = 255;
  }
}

bool decodeJpeg(JpegJob& job) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  cinfo.err = jpeg_std_error(&job.errors.mgr);
  job.errors.mgr.error_exit = jpegFail;
  job.errors.mgr.emit_message = jpegQuiet;
  // Set before the first call that can fail; later libjpeg errors come back here with a nonzero
  // value. cinfo starts out zeroed, so it can be destroyed even when its creation failed.
  if (setjmp(job.errors.jump) != 0) {
    job.error = job.errors.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // Comes after jpeg_create_decompress, which makes the memory manager. A progressive file makes
  // the decoder buffer the whole picture's coefficients, and this cap turns too large a one into
  // an error.
  cinfo.mem->max_memory_to_use = kMaxJpegDecoderBytes;
  jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg turns YCCK into CMYK but does not go from there to RGB; cmykToRgba does that step for
  // each row.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(job.scaleDenom);
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  int ow = 0, oh = 0;
  photoSizeFor(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), ow, oh);
  // The photo's size comes from the full picture, the sink's input from the reduced one. The min()
  // keeps the output from being larger than the rows the decoder delivers.
  job.sink.emplace(w, h, std::min(ow, w), std::min(oh, h));
  job.row.resize(static_cast<size_t>(w) * 4);
  if (cmyk) job.rgba.resize(job.row.size());
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {job.row.data()};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (cmyk) {
      cmykToRgba(job.row.data(), w, inverted, job.rgba.data());
      job.sink->addRow(job.rgba.data());
    } else {
      job.sink->addRow(job.row.data());
    }
  }
  // A file cut short ends in grey rows, as the decoder pads them: what
  // there is still makes a picture.
  jpeg_destroy_decompress(&cinfo);
  if (!job.sink->done()) {
    job.error = "the picture ends early";
    return false;
  }
  return true;
}

// --- PNG: a row at a time -------------------------------------------------------

struct PngJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  RowDownscaler* sink = nullptr;
  std::vector<uint8_t> row;
  std::vector<uint8_t> whole;  // interlaced pictures only
  std::vector<png_bytep> rows;
  std::string error;
};

void pngRead(png_structp png, png_bytep out, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // `at` never passes `size`, so the subtraction cannot wrap. png_error does not return, so
  // nothing is copied from beyond the end.
  if (job->size - job->at < length) png_error(png, "the file ends early");
  std::memcpy(out, job->data + job->at, length);
  job->at += length;
}

// libpng requires that its error handler does not return. The message is copied into the job
// first, and the jump then lands in decodePng.
void pngFail(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->error = message != nullptr ? message : "damaged";
  png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

bool decodePng(PngJob& job, int width, int height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngQuiet);
  if (png == nullptr) {
    job.error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // pngFail jumps back to this test from any later call. `png` and `info` were set before setjmp
  // and are not changed until the clean-up, so they still hold their values after the jump. A
  // missing info struct shares that clean-up and, having left no message, is reported as out of
  // memory.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (job.error.empty()) job.error = "out of memory";
    return false;
  }
  png_set_read_fn(png, &job, pngRead);
  png_set_user_limits(png, kMaxPhotoPixels, kMaxPhotoPixels);
  // Text and colour-profile chunks are inflated in memory: keep them small.
  png_set_chunk_malloc_max(png, 8u * 1024 * 1024);
  png_read_info(png, info);  // the header probePicture read: width x height
  const png_byte type = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Adds an opaque fourth byte where neither the colour type nor a tRNS chunk supplies alpha, so
  // that all pictures reach the sink as 8-bit RGBA.
  if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Gives 1 for a plain picture and 7 for an interlaced one. Like the conversions above it must
  // come before png_read_update_info, which settles the row size.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffers below are sized at four bytes a pixel, so a longer row would be written past their
  // end. The error goes to the setjmp above.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
  if (passes == 1) {
    job.row.resize(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
      png_read_row(png, job.row.data(), nullptr);
      job.sink->addRow(job.row.data());
    }
  } else {
    // Adam7 spreads every row over seven passes: the whole picture is needed.
    job.whole.resize(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
    job.rows.resize(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    for (size_t y = 0; y < job.rows.size(); ++y) job.rows[y] = &job.whole[y * stride];
    png_read_image(png, job.rows.data());
    for (int y = 0; y < height; ++y) job.sink->addRow(job.rows[static_cast<size_t>(y)]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// --- the rest: SDL_image, decoded whole -------------------------------------------

// Converted to RGBA a band of rows at a time, so the picture is never held
// twice over.
bool feedSurface(SDL_Surface* surface, RowDownscaler& sink, std::string& error) {
  constexpr int kBand = 64;
  Uint32 key = 0;
  const bool keyed = SDL_GetColorKey(surface, &key) == 0;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  bool ok = true;
  for (int y = 0; y < surface->h && ok; y += kBand) {
    // The last band may be shorter: 150 rows are converted as 64, 64 and 22.
    const int rows = std::min(kBand, surface->h - y);
    // The band borrows the surface's pixels: freeing it leaves them alone, and the surface must
    // stay locked and alive while the band is in use.
    SDL_Surface* band = SDL_CreateRGBSurfaceWithFormatFrom(
        static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
        surface->w, rows, surface->format->BitsPerPixel, surface->pitch, surface->format->format);
    SDL_Surface* rgba = nullptr;
    if (band != nullptr) {
      if (surface->format->palette != nullptr) SDL_SetSurfacePalette(band, surface->format->palette);
      // A band is a new surface without a palette or colour key, so both are carried over. Without
      // the key, pixels meant to be transparent would come out opaque.
      if (keyed) SDL_SetColorKey(band, SDL_TRUE, key);
      rgba = SDL_ConvertSurfaceFormat(band, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(band);
    }
    if (rgba == nullptr) {
      error = std::string("cannot convert it: ") + SDL_GetError();
      ok = false;
      break;
    }
    SDL_LockSurface(rgba);
    for (int r = 0; r < rows; ++r) {
      // A row may be longer in memory than its pixels, so rows are found by pitch and not by width
      // * 4.
      const size_t offset = static_cast<size_t>(r) * static_cast<size_t>(rgba->pitch);
      sink.addRow(static_cast<const uint8_t*>(rgba->pixels) + offset);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return ok;
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

// The leading bytes choose the parser; the file's name plays no part. An empty result stands for
// an unknown format as well as for a known one whose header is cut short or gives an impossible
// size.
std::optional<PictureHeader> probePicture(const uint8_t* b, size_t size) {
  static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= sizeof png && std::memcmp(b, png, sizeof png) == 0) return probePng(b, size);
  if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return probeJpeg(b, size);
  if (starts(b, size, 0, "BM")) return probeBmp(b, size);
  if (starts(b, size, 0, "GIF87a") || starts(b, size, 0, "GIF89a")) return probeGif(b, size);
  if (starts(b, size, 0, "RIFF") && starts(b, size, 8, "WEBP")) return probeWebp(b, size);
  if (size >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                    (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))) {
    return probeTiff(b, size);
  }
  return std::nullopt;
}

// On failure `width` and `height` keep what they held.
bool probePictureSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
  const auto header = probePicture(bytes.data(), bytes.size());
  if (!header) return false;
  width = header->width;
  height = header->height;
  return true;
}

// Keeps the proportions and does not enlarge. With S for kMaxPhotoSide, 4 S x 2 S becomes S x S /
// 2; the max() keeps the short side of a very thin picture from becoming 0.
void photoSizeFor(int w, int h, int& ow, int& oh) {
  const int longSide = std::max(w, h);
  if (longSide <= kMaxPhotoSide) {
    ow = w;
    oh = h;
    return;
  }
  ow = std::max(1, static_cast<int>(static_cast<int64_t>(w) * kMaxPhotoSide / longSide));
  oh = std::max(1, static_cast<int>(static_cast<int64_t>(h) * kMaxPhotoSide / longSide));
}

// The output is clamped to the source's size, so that an output pixel covers at least one source
// pixel. x0_ holds one bound more than there are output columns: width 5 reduced to 2 gives 0, 2,
// 5, so the two pixels average 2 and 3 columns.
RowDownscaler::RowDownscaler(int w, int h, int ow, int oh)
    : w_(w), h_(h), ow_(std::clamp(ow, 1, std::max(1, w))), oh_(std::clamp(oh, 1, std::max(1, h))) {
  x0_.resize(static_cast<size_t>(ow_) + 1);
  for (int i = 0; i <= ow_; ++i) x0_[static_cast<size_t>(i)] = static_cast<int>(static_cast<int64_t>(i) * w_ / ow_);
  sums_.assign(static_cast<size_t>(ow_) * 3, 0);
  out_.assign(static_cast<size_t>(ow_) * static_cast<size_t>(oh_) * 4, 0);
  rowEnd_ = static_cast<int>(static_cast<int64_t>(1) * h_ / oh_);
}

// Adds one source row to the running sums and calls flush once the current output row has all its
// source rows. `rgba` must hold w_ * 4 bytes, and rows beyond h_ are ignored.
void RowDownscaler::addRow(const uint8_t* rgba) {
  if (row_ >= h_) return;
  for (int ox = 0; ox < ow_; ++ox) {
    const int xa = x0_[static_cast<size_t>(ox)];
    const int xb = x0_[static_cast<size_t>(ox) + 1];
    uint64_t r = 0, g = 0, b = 0;
    for (int x = xa; x < xb; ++x) {
      const uint8_t* p = rgba + static_cast<size_t>(x) * 4;
      // Colours are weighted by alpha while flush divides by full weight, which lays the picture
      // over black: a single white pixel with alpha 128 adds 255 * 128 and comes out as 128.
      r += static_cast<uint64_t>(p[0]) * p[3];
      g += static_cast<uint64_t>(p[1]) * p[3];
      b += static_cast<uint64_t>(p[2]) * p[3];
    }
    uint64_t* s = &sums_[static_cast<size_t>(ox) * 3];
    s[0] += r;
    s[1] += g;
    s[2] += b;
  }
  ++row_;
  if (row_ == rowEnd_) flush();
}

void RowDownscaler::flush() {
  // Output row outRow_ spans the source rows up to rowEnd_; with ow <= w and
  // oh <= h every span holds at least one row and one column.
  const int y0 = static_cast<int>(static_cast<int64_t>(outRow_) * h_ / oh_);
  for (int ox = 0; ox < ow_; ++ox) {
    const int xa = x0_[static_cast<size_t>(ox)];
    const int xb = x0_[static_cast<size_t>(ox) + 1];
    const uint64_t count = static_cast<uint64_t>(xb - xa) * static_cast<uint64_t>(rowEnd_ - y0) * 255;
    uint8_t* d = &out_[(static_cast<size_t>(outRow_) * static_cast<size_t>(ow_) + static_cast<size_t>(ox)) * 4];
    const uint64_t* s = &sums_[static_cast<size_t>(ox) * 3];
    // Adding half the divisor rounds to the nearest value instead of down.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] + count / 2) / count);
    d[3] = 255;
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  ++outRow_;
  if (outRow_ < oh_) rowEnd_ = static_cast<int>(static_cast<int64_t>(outRow_ + 1) * h_ / oh_);
}

// `pitch` is the distance in bytes between source rows and may exceed w * 4. What `out` held
// before is replaced.
void downscaleRgba(const uint8_t* src, int w, int h, size_t pitch, int ow, int oh, std::vector<uint8_t>& out) {
  RowDownscaler sink(w, h, ow, oh);
  for (int y = 0; y < h; ++y) sink.addRow(src + pitch * static_cast<size_t>(y));
  out = sink.take();
}

void initPhotoDecoders() {
  // Loading the optional codec libraries is the one part of SDL_image that is
  // not safe to race; after it, each decode only touches its own state.
  static bool done = false;
  // `done` has no lock, so the first call belongs on one thread, before imports run side by side.
  if (done) return;
  done = true;
  IMG_Init(IMG_INIT_JPG | IMG_INIT_WEBP | IMG_INIT_TIF);
}

// The checks run from cheap to costly, and the target is not touched until the picture has been
// decoded and encoded, so one refused before that leaves an earlier file there as it was.
PhotoImportResult importPhoto(const std::string& source, const std::string& target) {
  PhotoImportResult result;
  auto refuse = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return refuse("cannot read it");
  // Keeps out folders as well as pipes and devices, whose size says nothing about what a read
  // would deliver and where it could block.
  if (!S_ISREG(st.st_mode)) return refuse("not a file");
  if (static_cast<uint64_t>(st.st_size) > kMaxPhotoBytes) return refuse("larger than 100 MB");
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  {
    std::ifstream in(source, std::ios::binary);
    // A file that has shrunk since stat() gives a short read and is refused; of one that has
    // grown, the first st_size bytes are used.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      return refuse("cannot read it");
    }
  }
  if (bytes.empty()) return refuse("empty file");
  const auto header = probePicture(bytes.data(), bytes.size());
  if (!header) return refuse("not a PNG, JPEG, WebP, BMP, GIF or TIFF picture whose size can be read");
  const int w = header->width;
  const int h = header->height;
  if (w > kMaxPhotoPixels || h > kMaxPhotoPixels) {
    return refuse("larger than 20000 pixels on a side (" + sizeText(w, h) + ")");
  }
  const uint64_t pixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // A streamed picture does not have all its pixels in memory as RGBA, so the two limits below are
  // for those decoded whole.
  const bool streamed =
      header->format == PictureFormat::Jpeg || (header->format == PictureFormat::Png && !header->interlaced);
  if (!streamed && pixels > kMaxDecodedPixels) {
    return refuse("more than 64 million pixels to decode (" + sizeText(w, h) + ")");
  }
  // Four bytes a pixel for the decoded picture, plus the strip or tile that probeTiff worked out:
  // 8000 x 8000 counts 256,000,000 bytes before pieceBytes is added.
  if (!streamed && pixels * 4 + header->pieceBytes > kMaxWholeDecodeBytes) {
    return refuse("it needs more than 320 MB to decode (" + sizeText(w, h) + " in pieces of " +
                  std::to_string(header->pieceBytes / (1024 * 1024)) + " MB)");
  }
  if (header->shorterThanIt) return refuse("shorter than the " + sizeText(w, h) + " picture it claims");

  int ow = 0, oh = 0;
  photoSizeFor(w, h, ow, oh);
  std::vector<uint8_t> photo;
  if (header->format == PictureFormat::Jpeg) {
    JpegJob job;
    job.data = bytes.data();
    job.size = bytes.size();
    job.scaleDenom = jpegScaleFor(w, h);
    if (!decodeJpeg(job)) return refuse("not a picture that can be decoded: " + job.error);
    // The size is taken from the sink, which may have ended up smaller than photoSizeFor said;
    // encodeJpeg needs the dimensions that match the buffer.
    ow = job.sink->outWidth();
    oh = job.sink->outHeight();
    photo = job.sink->take();
  } else if (header->format == PictureFormat::Png) {
    RowDownscaler sink(w, h, ow, oh);
    PngJob job;
    job.data = bytes.data();
    job.size = bytes.size();
    job.sink = &sink;
    if (!decodePng(job, w, h)) return refuse("not a picture that can be decoded: " + job.error);
    photo = sink.take();
  } else {
    // Read from the file again rather than from memory: the copy held so
    // far need not lie beside the whole decoded picture.
    bytes = {};
    SDL_RWops* rw = SDL_RWFromFile(source.c_str(), "rb");
    SDL_Surface* loaded = rw != nullptr ? loadWithSdl(header->format, rw) : nullptr;
    if (rw != nullptr) SDL_RWclose(rw);
    if (loaded == nullptr) return refuse(std::string("not a picture that can be decoded: ") + IMG_GetError());
    // The limits were checked against the header's size, and the sink was planned for h rows of w
    // pixels. A surface narrower than that would be read past the end of its rows.
    if (loaded->w != w || loaded->h != h) {
      const std::string decoded = sizeText(loaded->w, loaded->h);
      SDL_FreeSurface(loaded);
      return refuse("decoded at " + decoded + ", not the " + sizeText(w, h) + " its header gives");
    }
    RowDownscaler sink(w, h, ow, oh);
    std::string why;
    const bool fed = feedSurface(loaded, sink, why);
    SDL_FreeSurface(loaded);
    if (!fed) return refuse(why);
    photo = sink.take();
  }
  bytes = {};

  auto jpeg = engine::Image::encodeJpeg(ow, oh, photo, kPhotoJpegQuality);
  if (!jpeg) return refuse("cannot encode it as JPEG");
  if (!engine::FileUtils::getInstance().writeDataToFile(*jpeg, target)) return refuse("cannot write " + target);
  result.ok = true;
  result.width = ow;
  result.height = oh;
  return result;
}

}  // namespace desktop
