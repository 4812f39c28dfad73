#include "engine/backend/sdl/GpuTextures.h"

#include <SDL_opengles2.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/TextureCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {
namespace {

// Straight RGBA in, premultiplied out (in place when in == out): filtering
// premultiplied texels keeps the dark fringes of transparent edges away.
// Returns whether every texel is opaque.
bool premultiply(const uint8_t* in, uint8_t* out, size_t bytes) {
  unsigned allAlpha = 255;
  for (size_t i = 0; i + 3 < bytes; i += 4) {
    const unsigned a = in[i + 3];
    allAlpha &= a;
    if (a == 255) {
      if (out != in) std::copy(in + i, in + i + 4, out + i);
      continue;
    }
    out[i] = static_cast<uint8_t>((in[i] * a + 127) / 255);
    out[i + 1] = static_cast<uint8_t>((in[i + 1] * a + 127) / 255);
    out[i + 2] = static_cast<uint8_t>((in[i + 2] * a + 127) / 255);
    out[i + 3] = static_cast<uint8_t>(a);
  }
  return allAlpha == 255;
}

// Interiors: pictures smaller than this (texels, either side) are not worth
// one, and insets beyond the largest are not looked for.
constexpr int kSmallestInterior = 8;
constexpr int kLargestInset = 24;

bool rowAllSet(const uint64_t* row, int a, int b) {
  while (a < b && (a & 63) != 0) {
    if ((row[a >> 6] >> (a & 63) & 1u) == 0) return false;
    ++a;
  }
  while (a + 64 <= b) {
    if (row[a >> 6] != ~uint64_t{0}) return false;
    a += 64;
  }
  for (; a < b; ++a) {
    if ((row[a >> 6] >> (a & 63) & 1u) == 0) return false;
  }
  return true;
}

// Does the quad lay its texels one to a pixel, each texel centre on a pixel
// centre? Corners in design units (bottom-left, bottom-right, top-left,
// top-right); the texel rectangle starts at column tx and, at the quad's
// bottom edge, at row ty counted from the picture's top (rows run down as
// the quad's y runs up).
bool texelPerPixel(const Vec2 c[4], float ppx, float ppy, float tx, float ty, float tw, float th) {
  constexpr float kTolerance = 1.0f / 1024;
  if (!(c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[2].x && c[1].x == c[3].x)) return false;
  const float x0 = c[0].x * ppx, x1 = c[1].x * ppx;
  const float y0 = c[0].y * ppy, y1 = c[2].y * ppy;
  if (!(x1 > x0 && y1 > y0)) return false;  // mirrored or empty
  auto whole = [](float v) { return std::fabs(v - std::round(v)) <= kTolerance; };
  return std::fabs((x1 - x0) - tw) <= kTolerance && std::fabs((y1 - y0) - th) <= kTolerance && whole(tx - x0) &&
         whole(ty + y0);
}

GLuint newTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Pictures need not be powers of two; ES 2 allows that only with clamping.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return name;
}

}  // namespace

GpuTextures::GpuTextures(RenderStats& stats) : stats_(stats) {}

GpuTextures::~GpuTextures() {
  if (releaseListener_) Texture2D::removeReleaseListener(releaseListener_);
  for (auto& [id, t] : textures_) {
    if (t.name) glDeleteTextures(1, &t.name);
  }
  for (auto& [key, t] : texts_) {
    if (t.gpu.name) glDeleteTextures(1, &t.gpu.name);
  }
  if (white_) glDeleteTextures(1, &white_);
}

bool GpuTextures::init() {
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = newTexture();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  return white_ != 0;
}

void GpuTextures::setScale(float pixelsPerUnitX, float pixelsPerUnitY) {
  pixelsPerUnitX_ = pixelsPerUnitX;
  pixelsPerUnitY_ = pixelsPerUnitY;
}

void GpuTextures::frameDrawn() {
  ++frame_;
  if (frame_ % 60 == 0) evictUnused();
}
void GpuTextures::deleteReleasedTextures() {
  std::vector<uint64_t> ids;
  {
    std::lock_guard<std::mutex> lock(releasedMutex_);
    ids.swap(released_);
  }
  for (uint64_t id : ids) {
    auto it = textures_.find(id);
    if (it == textures_.end()) continue;
    if (it->second.name) glDeleteTextures(1, &it->second.name);
    // A software renderer's textures are heap memory too.
    trimMemory(static_cast<size_t>(it->second.width) * static_cast<size_t>(it->second.height) * 4);
    textures_.erase(it);
  }
}

void GpuTextures::watchReleases() {
  if (releaseListener_ != 0) return;
  releaseListener_ = Texture2D::addReleaseListener([this](uint64_t id) {
    std::lock_guard<std::mutex> lock(releasedMutex_);
    released_.push_back(id);
  });
}

void GpuTextures::uploadRows(const Texture2D& texture, GpuTexture& t, int from, int to) {
  if (to <= from) return;
  const size_t row = static_cast<size_t>(t.width) * 4;
  const uint8_t* src = texture.getPixels().data() + row * static_cast<size_t>(from);
  const size_t bytes = row * static_cast<size_t>(to - from);
  const uint8_t* upload = src;
  std::vector<uint8_t> copy;
  bool bandOpaque = false;
  if (releasePixels_) {
    // The pixels go once uploaded, so they are premultiplied where they lie.
    bandOpaque = premultiply(src, const_cast<uint8_t*>(src), bytes);
  } else {
    copy.resize(bytes);
    bandOpaque = premultiply(src, copy.data(), bytes);
    upload = copy.data();
  }
  t.opaque = bandOpaque && t.opaque;
  // Which texels are opaque (premultiplying keeps alpha), for interiors.
  if (from == 0) {
    t.bitsPerRow = (static_cast<size_t>(t.width) + 63) / 64;
    t.opaqueBits.assign(t.bitsPerRow * static_cast<size_t>(t.height), 0);
    t.clearBits.assign(t.bitsPerRow * static_cast<size_t>(t.height), 0);
    t.insets.clear();
    t.clears.clear();
  }
  for (int y = from; y < to; ++y) {
    const uint8_t* p = src + row * static_cast<size_t>(y - from);
    uint64_t* bits = t.opaqueBits.data() + t.bitsPerRow * static_cast<size_t>(y);
    if (bandOpaque) {
      std::fill(bits, bits + t.bitsPerRow, ~uint64_t{0});  // bits past the width are never read
      continue;
    }
    uint64_t* clear = t.clearBits.data() + t.bitsPerRow * static_cast<size_t>(y);
    for (size_t x = 0; x < static_cast<size_t>(t.width); ++x) {
      if (p[x * 4 + 3] == 255) bits[x >> 6] |= uint64_t{1} << (x & 63);
      if (p[x * 4 + 3] == 0) clear[x >> 6] |= uint64_t{1} << (x & 63);
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, t.width, to - from, GL_RGBA, GL_UNSIGNED_BYTE, upload);
  t.rowsUploaded = to;
}

void GpuTextures::finishUpload(const Texture2D& texture, GpuTexture& t) {
  t.rowsUploaded = -1;
  t.pictureWidth = texture.getPixelsWide();
  t.pictureHeight = texture.getPixelsHigh();
  t.lastUsed = frame_;
  t.pixelsReleased = releasePixels_;
  if (t.opaque) {
    // Opaque throughout: every rectangle of it is its own interior.
    t.opaqueBits = {};
    t.clearBits = {};
    t.bitsPerRow = 0;
  }
  if (releasePixels_) {
    trimMemory(texture.getPixels().size());
    texture.releasePixels();
  }
}

void GpuTextures::trimMemory(size_t freedBytes) {
  freedSinceTrim_ += freedBytes;
  // Large pictures are allocated from the heap (and the loader thread's
  // arena), which keeps freed pages; a trim now and then hands them back.
  constexpr size_t kTrimAfter = 8u << 20;
  if (freedSinceTrim_ < kTrimAfter) return;
  freedSinceTrim_ = 0;
  pendingTrim_ = true;
}

bool GpuTextures::uploadAhead(size_t bytes) {
  if (!uploading_) {
    const Texture2D* next = nullptr;
    TextureCache::getInstance().forEachTexture([&](const Texture2D* texture) {
      if (next != nullptr || !texture->hasPixels()) return;
      if (texture->getStoredWide() > maxTextureSize_ || texture->getStoredHigh() > maxTextureSize_) return;
      auto it = textures_.find(texture->id());
      if (it == textures_.end() || it->second.version != texture->version()) next = texture;
    });
    if (next == nullptr) {
      // Everything is up: a quiet moment to hand freed pages back.
      if (pendingTrim_) {
        pendingTrim_ = false;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
      }
      return false;
    }
    uploading_ = const_cast<Texture2D*>(next);
  }
  const Texture2D& texture = *uploading_;
  if (!texture.hasPixels()) {
    uploading_.reset();
    return true;
  }
  watchReleases();
  GpuTexture& t = textures_[texture.id()];
  const int w = texture.getStoredWide(), h = texture.getStoredHigh();
  if (t.rowsUploaded < 0 || t.width != w || t.height != h) {
    if (t.name == 0) t.name = newTexture();
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    t.width = w;
    t.height = h;
    t.version = 0;  // not drawable until every row is there
    t.opaque = true;
    t.rowsUploaded = 0;
  } else {
    glBindTexture(GL_TEXTURE_2D, t.name);
  }
  const int rows = std::max(1, static_cast<int>(bytes / (static_cast<size_t>(w) * 4)));
  uploadRows(texture, t, t.rowsUploaded, std::min(h, t.rowsUploaded + rows));
  if (t.rowsUploaded >= h) {
    t.version = texture.version();
    finishUpload(texture, t);
    uploading_.reset();
  }
  return true;
}

void GpuTextures::describeQuad(const QuadCommand& q, bool wantInterior, DrawItem& item) {
  if (q.texture == nullptr && q.textureId == 0) {
    item.texture = white_;
    item.opaque = q.color.a == 255 && q.blend == BlendMode::Normal;
    return;
  }
  GpuTexture* t = textureFor(q);
  if (t == nullptr || t->name == 0) return;
  float x = q.texRect.origin.x, y = q.texRect.origin.y;
  float w = q.texRect.size.width, h = q.texRect.size.height;
  // Texture rectangles count the whole picture's pixels, whatever
  // resolution it is held at.
  const float tw = static_cast<float>(t->pictureWidth), th = static_cast<float>(t->pictureHeight);
  if (w == 0 || h == 0) {
    x = y = 0;
    w = tw;
    h = th;
  }
  item.texture = t->name;
  item.u0 = x / tw;
  item.v0 = y / th;
  item.u1 = (x + w) / tw;
  item.v1 = (y + h) / th;
  item.opaque = t->opaque && q.color.a == 255 && q.blend == BlendMode::Normal;
  item.texelPerPixel =
      texelPerPixel(q.corners, pixelsPerUnitX_, pixelsPerUnitY_, item.u0 * static_cast<float>(t->width),
                    item.v1 * static_cast<float>(t->height), (item.u1 - item.u0) * static_cast<float>(t->width),
                    (item.v1 - item.v0) * static_cast<float>(t->height));
  if (wantInterior) findInterior(*t, q, item);
  item.clear = !t->opaque && isClear(*t, item);
}

// Whether every texel the quad's rectangle samples has alpha 0 (one texel
// more each side, which linear filtering reads): premultiplied, such a
// picture adds nothing to any pixel, whatever its tint or blending (the
// centre of a frame's nine slices).
bool GpuTextures::isClear(GpuTexture& t, const DrawItem& item) {
  if (t.clearBits.empty() || item.u1 <= item.u0 || item.v1 <= item.v0) return false;
  const int x0 = std::max(0, static_cast<int>(std::floor(item.u0 * static_cast<float>(t.width))) - 1);
  const int x1 = std::min(t.width, static_cast<int>(std::ceil(item.u1 * static_cast<float>(t.width))) + 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(item.v0 * static_cast<float>(t.height))) - 1);
  const int y1 = std::min(t.height, static_cast<int>(std::ceil(item.v1 * static_cast<float>(t.height))) + 1);
  if (x1 <= x0 || y1 <= y0) return false;
  const uint64_t key = static_cast<uint64_t>(x0 & 0xffff) | static_cast<uint64_t>(y0 & 0xffff) << 16 |
                       static_cast<uint64_t>(x1 & 0xffff) << 32 | static_cast<uint64_t>(y1 & 0xffff) << 48;
  if (auto it = t.clears.find(key); it != t.clears.end()) return it->second;
  bool all = true;
  for (int y = y0; y < y1 && all; ++y)
    all = rowAllSet(t.clearBits.data() + t.bitsPerRow * static_cast<size_t>(y), x0, x1);
  t.clears.emplace(key, all);
  return all;
}

bool GpuTextures::describeText(const TextCommand& t, DrawItem& item) {
  const TextTexture* e = textFor(t);
  if (e == nullptr || e->gpu.name == 0) return false;
  item.texture = e->gpu.name;
  textCorners(t, *e, item.textCorners);
  return true;
}
// The rectangle of a picture quad where every pixel comes out opaque: its
// opaque texels less one (linear filtering reads a texel's neighbours),
// less a hair, so that what it stands for is always drawn over.
void GpuTextures::findInterior(GpuTexture& t, const QuadCommand& q, DrawItem& item) const {
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;  // fractions across from u0 and down from v0
  if (!t.opaque) {
    if (t.opaqueBits.empty() || item.u1 <= item.u0 || item.v1 <= item.v0) return;
    const float fx0 = item.u0 * static_cast<float>(t.width), fx1 = item.u1 * static_cast<float>(t.width);
    const float fy0 = item.v0 * static_cast<float>(t.height), fy1 = item.v1 * static_cast<float>(t.height);
    const int x0 = static_cast<int>(std::ceil(fx0)), x1 = static_cast<int>(std::floor(fx1));
    const int y0 = static_cast<int>(std::ceil(fy0)), y1 = static_cast<int>(std::floor(fy1));
    if (x1 - x0 < kSmallestInterior || y1 - y0 < kSmallestInterior || x0 < 0 || y0 < 0 || x1 > t.width ||
        y1 > t.height) {
      return;
    }
    const int k = opaqueInset(t, x0, y0, x1, y1);
    if (k < 0) return;
    const float m = static_cast<float>(k + 1);
    s0 = (static_cast<float>(x0) + m - fx0) / (fx1 - fx0);
    s1 = (static_cast<float>(x1) - m - fx0) / (fx1 - fx0);
    t0 = (static_cast<float>(y0) + m - fy0) / (fy1 - fy0);
    t1 = (static_cast<float>(y1) - m - fy0) / (fy1 - fy0);
    if (s1 <= s0 || t1 <= t0) return;
  }
  // corners[2] is the top left (u0, v0), [3] the top right, [0] the bottom left.
  const Vec2* c = q.corners;
  float xa = lerp(c[2].x, c[3].x, s0), xb = lerp(c[2].x, c[3].x, s1);
  float ya = lerp(c[2].y, c[0].y, t0), yb = lerp(c[2].y, c[0].y, t1);
  if (xa > xb) std::swap(xa, xb);
  if (ya > yb) std::swap(ya, yb);
  const float hairX = 1.0f / 64 / pixelsPerUnitX_, hairY = 1.0f / 64 / pixelsPerUnitY_;
  item.ix0 = xa + hairX;
  item.ix1 = xb - hairX;
  item.iy0 = ya + hairY;
  item.iy1 = yb - hairY;
  item.hasInterior = item.ix1 > item.ix0 && item.iy1 > item.iy0;
}

// The smallest inset (texels, the same on every side) at which the
// rectangle's texels are all opaque; -1 when there is none worth having.
int GpuTextures::opaqueInset(GpuTexture& t, int x0, int y0, int x1, int y1) {
  const uint64_t key = static_cast<uint64_t>(x0 & 0xffff) | static_cast<uint64_t>(y0 & 0xffff) << 16 |
                       static_cast<uint64_t>(x1 & 0xffff) << 32 | static_cast<uint64_t>(y1 & 0xffff) << 48;
  if (auto it = t.insets.find(key); it != t.insets.end()) return it->second;
  int found = -1;
  for (int k = 0; k <= kLargestInset && x1 - x0 - 2 * k >= kSmallestInterior && y1 - y0 - 2 * k >= kSmallestInterior;
       ++k) {
    bool all = true;
    for (int y = y0 + k; y < y1 - k && all; ++y) {
      all = rowAllSet(t.opaqueBits.data() + t.bitsPerRow * static_cast<size_t>(y), x0 + k, x1 - k);
    }
    if (all) {
      found = k;
      break;
    }
  }
  t.insets.emplace(key, found);
  return found;
}

GpuTextures::GpuTexture* GpuTextures::textureFor(const QuadCommand& q) {
  auto it = textures_.find(q.textureId);
  if (it != textures_.end() && it->second.rowsUploaded < 0 && it->second.version == q.textureVersion) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (q.texture == nullptr) return nullptr;
  assert(q.texture->id() == q.textureId);
  const int w = q.texture->getStoredWide();
  const int h = q.texture->getStoredHigh();
  if (w > maxTextureSize_ || h > maxTextureSize_) {
    if (it == textures_.end()) {
      logError("GlRenderer: texture %s is %dx%d, larger than the GPU's %d", q.texture->getKey().c_str(), w, h,
               maxTextureSize_);
      // Remember it with no GPU name so the line is logged once.
      GpuTexture none;
      none.version = q.textureVersion;
      textures_.emplace(q.textureId, none);
    }
    return nullptr;
  }
  if (!q.texture->hasPixels()) {
    // Released after an upload elsewhere (another renderer): nothing to send.
    if (it == textures_.end()) {
      logError("GlRenderer: texture %s has no pixels left to upload", q.texture->getKey().c_str());
      GpuTexture none;
      none.version = q.textureVersion;
      textures_.emplace(q.textureId, none);
    }
    return nullptr;
  }
  watchReleases();
  GpuTexture* t = nullptr;
  if (it == textures_.end()) {
    t = &textures_[q.textureId];
    t->name = newTexture();
  } else {
    t = &it->second;
    if (t->rowsUploaded >= 0 && t->version == 0 && q.texture->getStoredHigh() == t->height &&
        q.texture->getStoredWide() == t->width) {
      // Being uploaded ahead: send the rest now.
      glBindTexture(GL_TEXTURE_2D, t->name);
      uploadRows(*q.texture, *t, t->rowsUploaded, h);
      t->version = q.textureVersion;
      finishUpload(*q.texture, *t);
      if (uploading_.get() == q.texture) uploading_.reset();
      ++stats_.textureUploads;
      return t;
    }
    if (t->name == 0) t->name = newTexture();
    glBindTexture(GL_TEXTURE_2D, t->name);
  }
  if (t->width != w || t->height != h) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    t->width = w;
    t->height = h;
  }
  t->opaque = true;
  uploadRows(*q.texture, *t, 0, h);
  t->version = q.textureVersion;
  finishUpload(*q.texture, *t);
  if (uploading_.get() == q.texture) uploading_.reset();
  ++stats_.textureUploads;
  return t;
}

// Every label of every frame is looked up by this key, so the numbers go in
// as their bytes: formatting them as text cost more than the look-up.
std::string GpuTextures::textKey(const TextCommand& t, float rasterScale) {
  const float numbers[3] = {t.fontSize, rasterScale, t.wrapWidth};
  const auto align = static_cast<char>(t.hAlign);
  std::string key;
  key.reserve(t.fontFile.size() + sizeof numbers + t.text.size() + 2);
  key += t.fontFile;
  key += '\x1f';
  key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key += align;
  key += t.text;
  return key;
}

const GpuTextures::TextTexture* GpuTextures::textFor(const TextCommand& t) {
  if (t.text.empty() || t.fontSize <= 0) return nullptr;
  const AffineTransform& m = t.transform;
  const float scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  // Rasterise at the density the label has on screen, rounded to 1/8 so a
  // label being zoomed does not re-rasterise on every frame.
  float raster = std::max(pixelsPerUnitX_, pixelsPerUnitY_) * scale;
  raster = std::clamp(std::ceil(raster * 8.0f) / 8.0f, 0.125f, 16.0f);
  const std::string key = textKey(t, raster);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    const Font& font = FontCache::getInstance().getFont(t.fontFile);
    const TextMetrics metrics = font.measure(t.text, t.fontSize, t.wrapWidth);
    const TextBitmap bitmap = font.rasterize(t.text, t.fontSize, raster, t.wrapWidth, t.hAlign);
    TextTexture entry;
    entry.blockWidth = metrics.width;
    entry.blockHeight = metrics.height;
    entry.rasterScale = raster;
    if (bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= maxTextureSize_ && bitmap.height <= maxTextureSize_) {
      std::vector<uint8_t> rgba(bitmap.alpha.size() * 4);
      for (size_t i = 0; i < bitmap.alpha.size(); ++i) {
        const uint8_t c = bitmap.alpha[i];  // white, premultiplied by coverage
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = c;
      }
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (const unsigned reused = takeStaleText(bitmap.width, bitmap.height); reused != 0) {
        entry.gpu.name = reused;
        glBindTexture(GL_TEXTURE_2D, reused);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bitmap.width, bitmap.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      } else {
        entry.gpu.name = newTexture();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      }
      entry.gpu.width = bitmap.width;
      entry.gpu.height = bitmap.height;
    }
    ++stats_.textRasterized;
    it = texts_.emplace(key, entry).first;
  }
  it->second.gpu.lastUsed = frame_;
  return &it->second;
}

// A label that changes (the clock, every second) never shows its old text
// again; making a texture for each new raster cost the driver more than
// filling one already there. The old raster's texture is taken over once it
// is the same size and neither this frame nor the last one drawn (which an
// expose draws again) shows it.
unsigned GpuTextures::takeStaleText(int width, int height) {
  for (auto it = texts_.begin(); it != texts_.end(); ++it) {
    const GpuTexture& g = it->second.gpu;
    if (g.name != 0 && g.width == width && g.height == height && g.lastUsed + 1 < frame_) {
      const unsigned name = g.name;
      texts_.erase(it);
      return name;
    }
  }
  return 0;
}

void GpuTextures::textCorners(const TextCommand& t, const TextTexture& e, Vec2 corners[4]) {
  const AffineTransform& m = t.transform;
  const float bw = static_cast<float>(e.gpu.width) / e.rasterScale;
  const float bh = static_cast<float>(e.gpu.height) / e.rasterScale;
  float x0 = 0;
  if (t.hAlign == TextHAlign::Center) x0 = (t.area.width - e.blockWidth) / 2;
  if (t.hAlign == TextHAlign::Right) x0 = t.area.width - e.blockWidth;
  float top = t.area.height;
  if (t.vAlign == TextVAlign::Center) top = (t.area.height + e.blockHeight) / 2;
  if (t.vAlign == TextVAlign::Bottom) top = e.blockHeight;
  corners[0] = m.apply({x0, top - bh});
  corners[1] = m.apply({x0 + bw, top - bh});
  corners[2] = m.apply({x0, top});
  corners[3] = m.apply({x0 + bw, top});
}

void GpuTextures::evictUnused() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A copy whose pixels were released is the picture itself now; it goes
    // when the texture is freed (deleteReleasedTextures).
    if (!it->second.pixelsReleased && it->second.rowsUploaded < 0 && it->second.lastUsed + evictionAge_ < frame_) {
      if (it->second.name) glDeleteTextures(1, &it->second.name);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.gpu.lastUsed + evictionAge_ < frame_) {
      if (it->second.gpu.name) glDeleteTextures(1, &it->second.gpu.name);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
