#include "engine/backend/sdl/GlRenderer.h"

#include <SDL_opengles2.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/resources/FontCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/resources/TextureCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {
namespace {

// One draw call holds at most this many quads, so 16-bit indices suffice.
constexpr size_t kMaxQuadsPerBatch = 4096;

// Everything the scene draws goes through one program: a premultiplied
// texel times the premultiplied tint. Solid quads sample a white texel, so
// they batch with nothing special. The alpha threshold discards fragments
// while a clipping shape is written into the stencil; -1 keeps them all.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
  v_uv = a_uv;
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform float u_alphaThreshold;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  vec4 c = texture2D(u_tex, v_uv) * v_color;
  if (c.a <= u_alphaThreshold) discard;
  gl_FragColor = c;
}
)";

// Everything but stencil shapes: no discard, so the software rasteriser
// keeps its fast paths (a shader that may kill fragments costs it on every
// pixel even when it never does).
const char* kPlainFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_FragColor = texture2D(u_tex, v_uv) * v_color;
}
)";

GLuint compileShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char info[512] = {};
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    logError("GlRenderer: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
             info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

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
// How many commands after a picture are searched for one that hides part
// of it (a card's own pips and the card above it come within a few).
constexpr size_t kCoverLookAhead = 8;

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

// a + (b - a) f, exactly a at 0 and exactly b at 1.
float lerp(float a, float b, float f) { return f >= 1.0f ? b : a + (b - a) * f; }

// FNV-1a over plain values; collisions only cost a comparison, never a
// wrong picture (equal hashes are confirmed by comparing the commands).
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  void add(const std::string& s) {
    add(s.size());
    bytes(s.data(), s.size());
  }
};

uint64_t hashOf(const QuadCommand& q) {
  Hasher h;
  h.add(q.textureId);
  h.add(q.textureVersion);
  for (const Vec2& c : q.corners) {
    h.add(c.x);
    h.add(c.y);
  }
  h.add(q.texRect.origin.x);
  h.add(q.texRect.origin.y);
  h.add(q.texRect.size.width);
  h.add(q.texRect.size.height);
  h.add(q.color.r);
  h.add(q.color.g);
  h.add(q.color.b);
  h.add(q.color.a);
  h.add(static_cast<uint8_t>(q.blend));
  return h.h;
}

uint64_t hashOf(const TextCommand& t) {
  Hasher h;
  h.add(t.text);
  h.add(t.fontFile);
  h.add(t.fontSize);
  h.add(t.color.r);
  h.add(t.color.g);
  h.add(t.color.b);
  h.add(t.color.a);
  const AffineTransform& m = t.transform;
  for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty, t.area.width, t.area.height, t.wrapWidth}) h.add(f);
  h.add(static_cast<uint8_t>(t.hAlign));
  h.add(static_cast<uint8_t>(t.vAlign));
  return h.h;
}

uint64_t mix(uint64_t a, uint64_t b) {
  Hasher h;
  h.add(a);
  h.add(b);
  return h.h;
}

// Rectangles are merged while the union costs no more than the two apart
// (plus this much, the price of one more pass over the list).
constexpr long long kMergeSlack = 64 * 64;
// Past this many rectangles one bounding box is cheaper than the passes.
constexpr size_t kMaxRegions = 12;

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

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void mergeRegions(std::vector<PixelRect>& rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const PixelRect u = unite(rects[i], rects[j]);
        if (u.area() <= rects[i].area() + rects[j].area() + kMergeSlack) {
          rects[i] = u;
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
  if (rects.size() > kMaxRegions) {
    PixelRect all = rects.front();
    for (const PixelRect& r : rects) all = unite(all, r);
    rects.assign(1, all);
  }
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

const void* bufferOffset(size_t bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::create() {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->init()) return nullptr;
  return r;
}

GLuint linkProgram(const char* fragmentSource) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "a_pos");
  glBindAttribLocation(program, 1, "a_uv");
  glBindAttribLocation(program, 2, "a_color");
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char info[512] = {};
    glGetProgramInfoLog(program, sizeof info, nullptr, info);
    logError("GlRenderer: shader program does not link: %s", info);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool GlRenderer::init() {
  program_ = linkProgram(kFragmentShader);
  plain_ = linkProgram(kPlainFragmentShader);
  if (program_ == 0 || plain_ == 0) return false;
  uProj_ = glGetUniformLocation(program_, "u_proj");
  uTex_ = glGetUniformLocation(program_, "u_tex");
  uAlphaThreshold_ = glGetUniformLocation(program_, "u_alphaThreshold");
  uPlainProj_ = glGetUniformLocation(plain_, "u_proj");
  uPlainTex_ = glGetUniformLocation(plain_, "u_tex");

  std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
  for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
    // Corners come bottom-left, bottom-right, top-left, top-right.
    const auto base = static_cast<uint16_t>(q * 4);
    const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 3)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
               indices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);

  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = newTexture();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

  vertices_.reserve(kMaxQuadsPerBatch * 4);
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    logError("GlRenderer: GL error 0x%x while setting up", err);
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
  if (releaseListener_) Texture2D::removeReleaseListener(releaseListener_);
  for (auto& [id, t] : textures_) {
    if (t.name) glDeleteTextures(1, &t.name);
  }
  for (auto& [key, t] : texts_) {
    if (t.gpu.name) glDeleteTextures(1, &t.gpu.name);
  }
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
  if (plain_) glDeleteProgram(plain_);
}

void GlRenderer::bindQuadBuffers() {
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offsetof(Vertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offsetof(Vertex, u)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), bufferOffset(offsetof(Vertex, r)));
}

void GlRenderer::setTarget(unsigned framebuffer, int width, int height, bool preserved) {
  if (framebuffer == framebuffer_ && width == targetWidth_ && height == targetHeight_ && preserved == preserved_)
    return;
  framebuffer_ = framebuffer;
  targetWidth_ = width;
  targetHeight_ = height;
  preserved_ = preserved;
  dirty_ = true;
  backBufferHoldsLast_ = false;
}

void GlRenderer::markPresented() {
  unpresented_ = false;
  pendingFull_ = false;
  pending_.clear();
  if (!preserved_) backBufferHoldsLast_ = false;
}

void GlRenderer::deleteReleasedTextures() {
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

void GlRenderer::watchReleases() {
  if (releaseListener_ != 0) return;
  releaseListener_ = Texture2D::addReleaseListener([this](uint64_t id) {
    std::lock_guard<std::mutex> lock(releasedMutex_);
    released_.push_back(id);
  });
}

void GlRenderer::uploadRows(const Texture2D& texture, GpuTexture& t, int from, int to) {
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
    t.insets.clear();
  }
  for (int y = from; y < to; ++y) {
    const uint8_t* p = src + row * static_cast<size_t>(y - from);
    uint64_t* bits = t.opaqueBits.data() + t.bitsPerRow * static_cast<size_t>(y);
    if (bandOpaque) {
      std::fill(bits, bits + t.bitsPerRow, ~uint64_t{0});  // bits past the width are never read
      continue;
    }
    for (size_t x = 0; x < static_cast<size_t>(t.width); ++x) {
      if (p[x * 4 + 3] == 255) bits[x >> 6] |= uint64_t{1} << (x & 63);
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, t.width, to - from, GL_RGBA, GL_UNSIGNED_BYTE, upload);
  t.rowsUploaded = to;
}

void GlRenderer::finishUpload(const Texture2D& texture, GpuTexture& t) {
  t.rowsUploaded = -1;
  t.pictureWidth = texture.getPixelsWide();
  t.pictureHeight = texture.getPixelsHigh();
  t.lastUsed = frame_;
  t.pixelsReleased = releasePixels_;
  if (t.opaque) {
    // Opaque throughout: every rectangle of it is its own interior.
    t.opaqueBits = {};
    t.bitsPerRow = 0;
  }
  if (releasePixels_) {
    trimMemory(texture.getPixels().size());
    texture.releasePixels();
  }
}

void GlRenderer::trimMemory(size_t freedBytes) {
  freedSinceTrim_ += freedBytes;
  // Large pictures are allocated from the heap (and the loader thread's
  // arena), which keeps freed pages; a trim now and then hands them back.
  constexpr size_t kTrimAfter = 8u << 20;
  if (freedSinceTrim_ < kTrimAfter) return;
  freedSinceTrim_ = 0;
  pendingTrim_ = true;
}

bool GlRenderer::uploadAhead(size_t bytes) {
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

void GlRenderer::setScale(Size designSize) {
  designSize_ = designSize;
  if (designSize.width > 0 && designSize.height > 0) {
    pixelsPerUnitX_ = static_cast<float>(targetWidth_) / designSize.width;
    pixelsPerUnitY_ = static_cast<float>(targetHeight_) / designSize.height;
  }
}

std::vector<PixelRect> GlRenderer::damageFor(const DrawList& list, Size designSize) {
  const PixelRect whole{0, 0, targetWidth_, targetHeight_};
  const bool full = dirty_ || !hasLast_ || !backBufferHoldsLast_ || designSize != lastDesignSize_ ||
                    list.clearColor != last_.clearColor;
  if (full) return {whole};
  if (list == last_) return {};
  setScale(designSize);
  std::vector<Item> items;
  describe(list, items, false);
  std::vector<PixelRect> damage;
  collectDamage(list, items, damage);
  return damage;
}

void GlRenderer::render(const DrawList& list, Size designSize) {
  stats_ = {};
  if (!dirty_ && hasLast_ && designSize == lastDesignSize_ && list == last_) return;
  deleteReleasedTextures();
  const PixelRect whole{0, 0, targetWidth_, targetHeight_};
  const bool full = dirty_ || !hasLast_ || !backBufferHoldsLast_ || designSize != lastDesignSize_ ||
                    list.clearColor != last_.clearColor;
  setScale(designSize);
  describe(list, items_, false);
  std::vector<PixelRect> regions;
  if (full) {
    regions.push_back(whole);
  } else {
    collectDamage(list, items_, regions);
  }
  draw(list, designSize, false);  // state only; the regions follow
  drawRegions(list, items_, regions);
  last_ = list;
  lastItems_.swap(items_);
  lastDesignSize_ = designSize;
  hasLast_ = true;
  dirty_ = false;
  unpresented_ = true;
  backBufferHoldsLast_ = true;
  stats_.redrawn = true;
  stats_.fullFrame = full;
  stats_.damageRects = static_cast<int>(regions.size());
  for (const PixelRect& r : regions) stats_.damagedPixels += r.area();
  if (full) {
    pendingFull_ = true;
    pending_.clear();
  } else if (!pendingFull_) {
    pending_.insert(pending_.end(), regions.begin(), regions.end());
    mergeRegions(pending_);
  }
  ++frame_;
  if (frame_ % 60 == 0) evictUnused();
}

bool GlRenderer::redrawIfInvalidated() {
  if (!dirty_ || !hasLast_) return false;
  draw(last_, lastDesignSize_, true);
  drawRegions(last_, lastItems_, {PixelRect{0, 0, targetWidth_, targetHeight_}});
  dirty_ = false;
  unpresented_ = true;
  backBufferHoldsLast_ = true;
  pendingFull_ = true;
  pending_.clear();
  return true;
}

bool GlRenderer::readPixels(int& width, int& height, std::vector<unsigned char>& rgba) {
  if (!hasLast_ || targetWidth_ <= 0 || targetHeight_ <= 0) {
    logWarning("GlRenderer: readPixels before any frame was rendered");
    return false;
  }
  if (!backBufferHoldsLast_ || dirty_) {
    // The window's back buffer was swapped away (or the target changed):
    // draw the last frame again from textures already on the GPU.
    const RenderStats kept = stats_;
    draw(last_, lastDesignSize_, true);
    drawRegions(last_, lastItems_, {PixelRect{0, 0, targetWidth_, targetHeight_}});
    stats_ = kept;
    backBufferHoldsLast_ = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  width = targetWidth_;
  height = targetHeight_;
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> bottomUp(row * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    logError("GlRenderer: glReadPixels failed with GL error 0x%x", err);
    return false;
  }
  rgba.resize(bottomUp.size());
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = bottomUp.data() + static_cast<size_t>(height - 1 - y) * row;
    unsigned char* dst = rgba.data() + static_cast<size_t>(y) * row;
    for (size_t x = 0; x < row; x += 4) {
      const unsigned a = src[x + 3];
      if (a == 255 || a == 0) {
        std::copy(src + x, src + x + 4, dst + x);
      } else {
        // The framebuffer holds premultiplied colour; callers want straight.
        for (size_t c = 0; c < 3; ++c) dst[x + c] = static_cast<unsigned char>(std::min(255u, (src[x + c] * 255u + a / 2) / a));
        dst[x + 3] = static_cast<unsigned char>(a);
      }
    }
  }
  return true;
}

// Sets the GL state every pass starts from; the regions are drawn by
// drawRegions.
void GlRenderer::draw(const DrawList& /*list*/, Size designSize, bool /*replay*/) {
  setScale(designSize);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, targetWidth_, targetHeight_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);  // flipped sprites wind the other way
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xff);
  const float sx = designSize.width > 0 ? 2.0f / designSize.width : 0.0f;
  const float sy = designSize.height > 0 ? 2.0f / designSize.height : 0.0f;
  glUseProgram(program_);
  glUniform4f(uProj_, sx, sy, -1.0f, -1.0f);
  glUniform1i(uTex_, 0);
  glUseProgram(plain_);
  glUniform4f(uPlainProj_, sx, sy, -1.0f, -1.0f);
  glUniform1i(uPlainTex_, 0);
  alphaThreshold_ = -1.0f;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlend_ = Blend::Normal;
  bindQuadBuffers();
}

void GlRenderer::describe(const DrawList& list, std::vector<Item>& items, bool replay) {
  items.assign(list.commands.size(), Item{});
  // The clip context of each command: stencil shapes (hashed as they come)
  // and scissor rectangles, innermost last.
  std::vector<uint64_t> context{0};
  std::vector<Hasher> shapes;
  std::vector<bool> inShape{false};
  std::vector<PixelRect> clips;
  std::vector<size_t> openClips;  // indices of the stencil begins not yet ended
  // Where the content of each open stencil clip can show, innermost last
  // (pixel bounds; a clip's entry is pushed at its content).
  std::vector<std::array<float, 4>> visible;
  std::vector<bool> visiblePushed;  // per open clip
  // Grows bounds (empty while bx1 <= bx0) by a rectangle.
  auto grow = [](float& bx0, float& by0, float& bx1, float& by1, float x0, float y0, float x1, float y1) {
    const bool empty = bx1 <= bx0;
    bx0 = empty ? x0 : std::min(bx0, x0);
    by0 = empty ? y0 : std::min(by0, y0);
    bx1 = empty ? x1 : std::max(bx1, x1);
    by1 = empty ? y1 : std::max(by1, y1);
  };
  // A clip's colour bounds, and the bounds its shapes raise.
  auto reach = [&](Item& clip, float x0, float y0, float x1, float y1) {
    grow(clip.cx0, clip.cy0, clip.cx1, clip.cy1, x0, y0, x1, y1);
  };
  auto reachShape = [&](Item& clip, float x0, float y0, float x1, float y1) {
    grow(clip.sx0, clip.sy0, clip.sx1, clip.sy1, x0, y0, x1, y1);
  };
  const float ppx = pixelsPerUnitX_, ppy = pixelsPerUnitY_;
  auto bound = [&](Item& item, const Vec2 corners[4]) {
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
      x0 = std::min(x0, corners[i].x);
      x1 = std::max(x1, corners[i].x);
      y0 = std::min(y0, corners[i].y);
      y1 = std::max(y1, corners[i].y);
    }
    item.x0 = x0 * ppx;
    item.x1 = x1 * ppx;
    item.y0 = y0 * ppy;
    item.y1 = y1 * ppy;
    if (!clips.empty()) {
      const PixelRect& c = clips.back();
      item.x0 = std::max(item.x0, static_cast<float>(c.x));
      item.y0 = std::max(item.y0, static_cast<float>(c.y));
      item.x1 = std::min(item.x1, static_cast<float>(c.x + c.w));
      item.y1 = std::min(item.y1, static_cast<float>(c.y + c.h));
    }
    if (!visible.empty()) {
      const std::array<float, 4>& v = visible.back();
      item.x0 = std::max(item.x0, v[0]);
      item.y0 = std::max(item.y0, v[1]);
      item.x1 = std::min(item.x1, v[2]);
      item.y1 = std::min(item.y1, v[3]);
    }
    // Clamped away: empty, and never mistaken for a reversed rectangle.
    item.x1 = std::max(item.x1, item.x0);
    item.y1 = std::max(item.y1, item.y0);
    const bool axisAligned = corners[0].y == corners[1].y && corners[2].y == corners[3].y &&
                             corners[0].x == corners[2].x && corners[1].x == corners[3].x;
    item.axisAligned = axisAligned;
    item.cover = item.opaque && axisAligned && context.size() == 1;
  };
  auto finish = [&](Item& item) {
    item.context = context.back();
    if (inShape.back()) {
      item.kind = Item::Shape;
      item.cover = false;
      shapes.back().add(item.hash);
      if (!openClips.empty() && item.x1 > item.x0 && item.y1 > item.y0) {
        reachShape(items[openClips.back()], item.x0, item.y0, item.x1, item.y1);
      }
    } else {
      item.kind = Item::Colour;
      if (!openClips.empty() && item.x1 > item.x0 && item.y1 > item.y0) {
        reach(items[openClips.back()], item.x0, item.y0, item.x1, item.y1);
      }
    }
  };
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& cmd = list.commands[i];
    Item& item = items[i];
    if (const auto* q = std::get_if<QuadCommand>(&cmd)) {
      item.hash = hashOf(*q);
      GpuTexture* gpu = nullptr;
      if (q->texture == nullptr && q->textureId == 0) {
        item.texture = white_;
        item.opaque = q->color.a == 255 && q->blend == BlendMode::Normal;
      } else if (GpuTexture* t = textureFor(*q, replay); t != nullptr && t->name != 0) {
        float x = q->texRect.origin.x, y = q->texRect.origin.y;
        float w = q->texRect.size.width, h = q->texRect.size.height;
        // Texture rectangles count the whole picture's pixels, whatever
        // resolution it is held at.
        const float tw = static_cast<float>(t->pictureWidth), th = static_cast<float>(t->pictureHeight);
        if (w == 0 || h == 0) {
          x = y = 0;
          w = tw;
          h = th;
        }
        gpu = t;
        item.texture = t->name;
        item.u0 = x / tw;
        item.v0 = y / th;
        item.u1 = (x + w) / tw;
        item.v1 = (y + h) / th;
        item.opaque = t->opaque && q->color.a == 255 && q->blend == BlendMode::Normal;
        item.texelPerPixel = texelPerPixel(q->corners, ppx, ppy, item.u0 * static_cast<float>(t->width),
                                           item.v1 * static_cast<float>(t->height),
                                           (item.u1 - item.u0) * static_cast<float>(t->width),
                                           (item.v1 - item.v0) * static_cast<float>(t->height));
      }
      if (item.texture != 0) bound(item, q->corners);
      finish(item);
      if (gpu != nullptr && item.kind == Item::Colour && item.axisAligned && context.size() == 1 &&
          q->color.a == 255 && q->blend == BlendMode::Normal) {
        findInterior(*gpu, *q, item);
      }
    } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
      item.hash = hashOf(*t);
      if (const TextTexture* e = textFor(*t, replay); e != nullptr && e->gpu.name != 0) {
        item.text = e;
        item.texture = e->gpu.name;
        Vec2 corners[4];
        textCorners(*t, *e, corners);
        bound(item, corners);
      }
      finish(item);
    } else if (const auto* sb = std::get_if<StencilBegin>(&cmd)) {
      Hasher shape;
      shape.add(context.back());
      shape.add(sb->alphaThreshold);
      shape.add(sb->inverted);
      shapes.push_back(shape);
      inShape.push_back(true);
      openClips.push_back(i);
      visiblePushed.push_back(false);
      if (sb->inverted) {
        // It raises everything its parent shows.
        const std::array<float, 4> all =
            visible.empty() ? std::array<float, 4>{0, 0, static_cast<float>(targetWidth_), static_cast<float>(targetHeight_)}
                            : visible.back();
        item.sx0 = all[0];
        item.sy0 = all[1];
        item.sx1 = all[2];
        item.sy1 = all[3];
      }
      item.context = context.back();
    } else if (std::holds_alternative<StencilContent>(cmd)) {
      if (!shapes.empty()) {
        inShape.back() = false;
        context.push_back(mix(context.back(), shapes.back().h));
      }
      if (!openClips.empty() && !visiblePushed.back()) {
        const Item& clip = items[openClips.back()];
        std::array<float, 4> v{clip.sx0, clip.sy0, std::max(clip.sx0, clip.sx1), std::max(clip.sy0, clip.sy1)};
        if (!visible.empty()) {
          const std::array<float, 4>& p = visible.back();
          v = {std::max(v[0], p[0]), std::max(v[1], p[1]), std::min(v[2], p[2]), std::min(v[3], p[3])};
        }
        visible.push_back(v);
        visiblePushed.back() = true;
      }
      item.context = context.back();
    } else if (std::holds_alternative<StencilEnd>(cmd)) {
      if (!shapes.empty()) {
        shapes.pop_back();
        inShape.pop_back();
        if (context.size() > 1) context.pop_back();
      }
      if (!openClips.empty()) {
        Item& clip = items[openClips.back()];
        clip.clipEnd = i;
        openClips.pop_back();
        if (visiblePushed.back()) visible.pop_back();
        visiblePushed.pop_back();
        // What a nested clip draws, its parent draws.
        if (!openClips.empty() && clip.cx1 > clip.cx0) {
          reach(items[openClips.back()], clip.cx0, clip.cy0, clip.cx1, clip.cy1);
        }
      }
      item.context = context.back();
    } else if (const auto* sc = std::get_if<ScissorBegin>(&cmd)) {
      const int x0 = static_cast<int>(std::lround(sc->rect.getMinX() * ppx));
      const int y0 = static_cast<int>(std::lround(sc->rect.getMinY() * ppy));
      const int x1 = static_cast<int>(std::lround(sc->rect.getMaxX() * ppx));
      const int y1 = static_cast<int>(std::lround(sc->rect.getMaxY() * ppy));
      PixelRect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
      if (!clips.empty()) r = intersect(r, clips.back());
      clips.push_back(r);
      Hasher h;
      h.add(context.back());
      h.add(r);
      context.push_back(h.h);
      inShape.push_back(inShape.back());
      item.context = context.back();
    } else if (std::holds_alternative<ScissorEnd>(cmd)) {
      if (!clips.empty()) {
        clips.pop_back();
        if (context.size() > 1) context.pop_back();
        if (inShape.size() > 1) inShape.pop_back();
      }
      item.context = context.back();
    }
  }
}

// Sets the list against the last one drawn. Commands are matched in order
// (a common prefix and suffix, then, where they part, the nearer of the two
// next matches); the bounds of every command left unmatched on either side
// are damage. Shapes written only into the stencil change the context of the
// content they clip, so that content counts as changed.
void GlRenderer::collectDamage(const DrawList& list, const std::vector<Item>& items,
                               std::vector<PixelRect>& out) const {
  const std::vector<Item>& old = lastItems_;
  const auto& oc = last_.commands;
  const auto& nc = list.commands;
  auto same = [&](size_t i, size_t j) {
    return old[i].hash == items[j].hash && old[i].context == items[j].context && oc[i] == nc[j];
  };
  const PixelRect target{0, 0, targetWidth_, targetHeight_};
  auto damage = [&](const Item& item) {
    if (item.kind != Item::Colour || item.x1 <= item.x0 || item.y1 <= item.y0) return;
    const int x0 = static_cast<int>(std::floor(item.x0)), y0 = static_cast<int>(std::floor(item.y0));
    const int x1 = static_cast<int>(std::ceil(item.x1)), y1 = static_cast<int>(std::ceil(item.y1));
    const PixelRect r = intersect({x0, y0, x1 - x0, y1 - y0}, target);
    if (r.w > 0 && r.h > 0) out.push_back(r);
  };
  const size_t n = old.size(), m = items.size();
  // Under the same opaque picture covering the whole target in both lists
  // (the table's background) nothing can show: what changed there (the
  // splash fading out below the table) is no damage.
  constexpr size_t kNoCover = ~size_t{0};
  auto lastWholeCover = [&](const std::vector<Item>& v) {
    for (size_t k = v.size(); k-- > 0;) {
      const Item& it = v[k];
      if (it.cover && it.x0 <= 0 && it.y0 <= 0 && it.x1 >= static_cast<float>(targetWidth_) &&
          it.y1 >= static_cast<float>(targetHeight_)) {
        return k;
      }
    }
    return kNoCover;
  };
  size_t ob = 0, nb = 0;
  if (const size_t fo = lastWholeCover(old), fn = lastWholeCover(items);
      fo != kNoCover && fn != kNoCover && same(fo, fn)) {
    ob = fo + 1;
    nb = fn + 1;
  }
  size_t p = 0;
  while (ob + p < n && nb + p < m && same(ob + p, nb + p)) ++p;
  size_t s = 0;
  while (s < n - ob - p && s < m - nb - p && same(n - 1 - s, m - 1 - s)) ++s;
  const size_t oe = n - s, ne = m - s;

  // Positions of each key in the unmatched middles, ascending.
  auto key = [](const Item& it) { return mix(it.hash, it.context); };
  std::unordered_map<uint64_t, std::vector<uint32_t>> oldAt, newAt;
  for (size_t i = ob + p; i < oe; ++i) oldAt[key(old[i])].push_back(static_cast<uint32_t>(i));
  for (size_t j = nb + p; j < ne; ++j) newAt[key(items[j])].push_back(static_cast<uint32_t>(j));
  constexpr size_t kNone = ~size_t{0};
  // The first position >= from in `at` whose command matches.
  auto next = [&](const std::unordered_map<uint64_t, std::vector<uint32_t>>& at, uint64_t k, size_t from,
                  auto&& matches) -> size_t {
    auto it = at.find(k);
    if (it == at.end()) return kNone;
    const auto& v = it->second;
    for (auto pos = std::lower_bound(v.begin(), v.end(), static_cast<uint32_t>(from)); pos != v.end(); ++pos) {
      if (matches(*pos)) return *pos;
    }
    return kNone;
  };
  size_t i = ob + p, j = nb + p;
  while (i < oe && j < ne) {
    if (same(i, j)) {
      ++i;
      ++j;
      continue;
    }
    const size_t jj = j, ii = i;
    const size_t k = next(oldAt, key(items[j]), i, [&](size_t at) { return same(at, jj); });
    const size_t l = next(newAt, key(old[i]), j, [&](size_t at) { return same(ii, at); });
    if (l == kNone) {
      damage(old[i++]);
    } else if (k == kNone) {
      damage(items[j++]);
    } else if (k - i <= l - j) {
      while (i < k) damage(old[i++]);
    } else {
      while (j < l) damage(items[j++]);
    }
  }
  while (i < oe) damage(old[i++]);
  while (j < ne) damage(items[j++]);
  mergeRegions(out);
}

void GlRenderer::drawRegions(const DrawList& list, const std::vector<Item>& items,
                             const std::vector<PixelRect>& regions) {
  if (targetWidth_ <= 0 || targetHeight_ <= 0) return;
  const Color4B cc = list.clearColor;
  const float ca = cc.a / 255.0f;
  glClearColor(cc.r / 255.0f * ca, cc.g / 255.0f * ca, cc.b / 255.0f * ca, ca);
  glClearStencil(0);
  glClearDepthf(1.0f);
  const bool drawable = designSize_.width > 0 && designSize_.height > 0;
  for (const PixelRect& r : regions) {
    if (r.w <= 0 || r.h <= 0) continue;
    region_ = r;
    vertices_.clear();
    stencilDepth_ = 0;
    stencilInverted_.clear();
    stencilRaised_.clear();
    scissors_.clear();
    applyScissor();
    // The last opaque picture outside any clip that covers the whole
    // rectangle hides everything drawn before it there, the clear included.
    const float rx0 = static_cast<float>(r.x), ry0 = static_cast<float>(r.y);
    const float rx1 = static_cast<float>(r.x + r.w), ry1 = static_cast<float>(r.y + r.h);
    size_t start = 0;
    bool covered = false;
    if (drawable) {
      for (size_t i = items.size(); i-- > 0;) {
        const Item& it = items[i];
        if (it.cover && it.x0 <= rx0 && it.y0 <= ry0 && it.x1 >= rx1 && it.y1 >= ry1) {
          start = i;
          covered = true;
          break;
        }
      }
    }
    // A whole target has depth and stencil cleared too, though nothing tests
    // depth: without that, the first frame after a window resize under
    // Mesa's software driver (GLX, copied rectangles) kept parts of the
    // frame before it. A smaller rectangle clears neither: each clip lowers
    // the stencil it raised, inside the same scissor, so between rectangles
    // the stencil is clear everywhere, and a scissored clear would cost the
    // software driver a pass over every pixel of the rectangle.
    GLbitfield clear = covered ? 0 : GL_COLOR_BUFFER_BIT;
    if (r.w == targetWidth_ && r.h == targetHeight_) clear |= GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    if (clear != 0) glClear(clear);
    if (!drawable) continue;
    for (size_t i = start; i < items.size(); ++i) {
      const Item& it = items[i];
      if (it.clipEnd > i && (it.cx1 <= rx0 || it.cx0 >= rx1 || it.cy1 <= ry0 || it.cy0 >= ry1)) {
        i = it.clipEnd;  // the clip draws no colour here
        continue;
      }
      if (it.kind != Item::Control && (it.texture == 0 || it.x1 <= std::max(rx0, it.x0) ||
                                       it.x0 >= rx1 || it.y1 <= std::max(ry0, it.y0) || it.y0 >= ry1))
        continue;
      if (skipHidden_ && it.kind == Item::Colour && it.axisAligned && it.texture != 0) {
        if (const auto* q = std::get_if<QuadCommand>(&list.commands[i])) {
          drawUncovered(*q, it, coverOf(items, list, i));
          continue;
        }
      }
      drawItem(list.commands[i], it);
    }
    flush();
    assert(stencilDepth_ == 0 && "unbalanced stencil commands");
    assert(scissors_.empty() && "unbalanced scissor commands");
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The rectangle of a picture quad where every pixel comes out opaque: its
// opaque texels less one (linear filtering reads a texel's neighbours),
// less a hair, so that what it stands for is always drawn over.
void GlRenderer::findInterior(GpuTexture& t, const QuadCommand& q, Item& item) {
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
int GlRenderer::opaqueInset(GpuTexture& t, int x0, int y0, int x1, int y1) {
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

namespace {

struct DesignRect {
  float x0, y0, x1, y1;
  float area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};

DesignRect boundsOf(const Vec2 c[4]) {
  return {std::min(c[0].x, c[1].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[1].x), std::max(c[0].y, c[2].y)};
}

DesignRect overlap(const DesignRect& a, float x0, float y0, float x1, float y1) {
  return {std::max(a.x0, x0), std::max(a.y0, y0), std::min(a.x1, x1), std::min(a.y1, y1)};
}

}  // namespace

// Of the next few commands, the one whose interior hides most of command i
// (a picture, axis-aligned); null when none hides any of it.
const GlRenderer::Item* GlRenderer::coverOf(const std::vector<Item>& items, const DrawList& list,
                                            size_t i) const {
  const auto* q = std::get_if<QuadCommand>(&list.commands[i]);
  if (q == nullptr) return nullptr;
  const DesignRect b = boundsOf(q->corners);
  const Item* best = nullptr;
  float most = 0;
  for (size_t j = i + 1; j < items.size() && j <= i + kCoverLookAhead; ++j) {
    const Item& c = items[j];
    if (!c.hasInterior) continue;
    const float a = overlap(b, c.ix0, c.iy0, c.ix1, c.iy1).area();
    if (a > most) {
      most = a;
      best = &c;
    }
  }
  return best;
}

// Only the parts of the quad outside the cover's interior are drawn: up to
// four strips, each sampling the texels the whole quad puts there. Where
// the interior lies the cover replaces every pixel with its own opaque
// ones, so leaving them out changes nothing but the cost.
void GlRenderer::drawUncovered(const QuadCommand& q, const Item& item, const Item* cover) {
  const Blend blend = item.opaque ? Blend::Off : q.blend == BlendMode::Additive ? Blend::Additive : Blend::Normal;
  if (cover == nullptr) {
    pushQuad(item.texture, blend, q.corners, item.u0, item.v0, item.u1, item.v1, q.color, item.texelPerPixel);
    return;
  }
  const Vec2* c = q.corners;
  const DesignRect b = boundsOf(c);
  const DesignRect hid = overlap(b, cover->ix0, cover->iy0, cover->ix1, cover->iy1);
  ++stats_.cutQuads;
  if (hid.x0 <= b.x0 && hid.y0 <= b.y0 && hid.x1 >= b.x1 && hid.y1 >= b.y1) return;  // hidden whole
  // u runs from corner 0 (u0) to corner 1 (u1), v from corner 0 (v1) up to corner 2 (v0).
  auto u = [&](float x) { return lerp(item.u0, item.u1, (x - c[0].x) / (c[1].x - c[0].x)); };
  auto v = [&](float y) { return lerp(item.v1, item.v0, (y - c[0].y) / (c[2].y - c[0].y)); };
  auto strip = [&](float x0, float y0, float x1, float y1) {
    if (!(x1 > x0 && y1 > y0)) return;
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    pushQuad(item.texture, blend, corners, u(x0), v(y1), u(x1), v(y0), q.color, item.texelPerPixel);
  };
  strip(b.x0, b.y0, b.x1, hid.y0);    // below
  strip(b.x0, hid.y1, b.x1, b.y1);    // above
  strip(b.x0, hid.y0, hid.x0, hid.y1);  // left
  strip(hid.x1, hid.y0, b.x1, hid.y1);  // right
}

void GlRenderer::drawItem(const DrawCommand& cmd, const Item& item) {
  if (const auto* q = std::get_if<QuadCommand>(&cmd)) {
    drawUncovered(*q, item, nullptr);
  } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
    if (item.text == nullptr) return;
    Vec2 corners[4];
    textCorners(*t, *item.text, corners);
    pushQuad(item.texture, Blend::Normal, corners, 0, 0, 1, 1, t->color);
  } else if (const auto* sb = std::get_if<StencilBegin>(&cmd)) {
    beginStencil(*sb, item);
  } else if (std::holds_alternative<StencilContent>(cmd)) {
    contentStencil();
  } else if (std::holds_alternative<StencilEnd>(cmd)) {
    endStencil();
  } else if (const auto* sc = std::get_if<ScissorBegin>(&cmd)) {
    beginScissor(*sc);
  } else if (std::holds_alternative<ScissorEnd>(cmd)) {
    endScissor();
  }
}

void GlRenderer::copyTextureTo(unsigned texture, unsigned framebuffer, int width, int height) {
  flush();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glUseProgram(plain_);
  // Unit square to the whole target; the texture's rows run bottom-up.
  glUniform4f(uPlainProj_, 2.0f, 2.0f, -1.0f, -1.0f);
  glUniform1i(uPlainTex_, 0);
  alphaThreshold_ = -1.0f;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Pixel for pixel; and a colour attachment has no mipmaps to sample.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const Vertex quad[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                          {1, 0, 1, 0, 255, 255, 255, 255},
                          {0, 1, 0, 1, 255, 255, 255, 255},
                          {1, 1, 1, 1, 255, 255, 255, 255}};
  bindQuadBuffers();
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlend_ = Blend::Normal;
}

GlRenderer::GpuTexture* GlRenderer::textureFor(const QuadCommand& q, bool replay) {
  auto it = textures_.find(q.textureId);
  if (it != textures_.end() && it->second.rowsUploaded < 0 && (it->second.version == q.textureVersion || replay)) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (replay || q.texture == nullptr) return nullptr;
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

std::string GlRenderer::textKey(const TextCommand& t, float rasterScale) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%g|%g|%g|%d", static_cast<double>(t.fontSize),
                static_cast<double>(rasterScale), static_cast<double>(t.wrapWidth), static_cast<int>(t.hAlign));
  std::string key = t.fontFile;
  key += '\x1f';
  key += numbers;
  key += '\x1f';
  key += t.text;
  return key;
}

const GlRenderer::TextTexture* GlRenderer::textFor(const TextCommand& t, bool replay) {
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
    if (replay) return nullptr;
    const Font& font = FontCache::getInstance().getFont(t.fontFile);
    const TextMetrics metrics = font.measure(t.text, t.fontSize, t.wrapWidth);
    const TextBitmap bitmap = font.rasterize(t.text, t.fontSize, raster, t.wrapWidth, t.hAlign);
    TextTexture entry;
    entry.blockWidth = metrics.width;
    entry.blockHeight = metrics.height;
    entry.rasterScale = raster;
    if (bitmap.width > 0 && bitmap.height > 0 && bitmap.width <= maxTextureSize_ &&
        bitmap.height <= maxTextureSize_) {
      std::vector<uint8_t> rgba(bitmap.alpha.size() * 4);
      for (size_t i = 0; i < bitmap.alpha.size(); ++i) {
        const uint8_t c = bitmap.alpha[i];  // white, premultiplied by coverage
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = c;
      }
      entry.gpu.name = newTexture();
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.data());
      entry.gpu.width = bitmap.width;
      entry.gpu.height = bitmap.height;
    }
    ++stats_.textRasterized;
    it = texts_.emplace(key, entry).first;
  }
  it->second.gpu.lastUsed = frame_;
  return &it->second;
}

void GlRenderer::textCorners(const TextCommand& t, const TextTexture& e, Vec2 corners[4]) const {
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

void GlRenderer::pushQuad(unsigned texture, Blend blend, const Vec2 corners[4], float u0, float v0, float u1,
                          float v1, Color4B color, bool nearest) {
  if (!vertices_.empty() && (texture != batchTexture_ || blend != batchBlend_ || nearest != batchNearest_ ||
                             vertices_.size() >= kMaxQuadsPerBatch * 4)) {
    flush();
  }
  batchTexture_ = texture;
  batchBlend_ = blend;
  batchNearest_ = nearest;
  // v0 is the top of the picture (rows are uploaded top-down).
  const float uv[4][2] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
  for (int i = 0; i < 4; ++i) {
    vertices_.push_back({corners[i].x, corners[i].y, uv[i][0], uv[i][1], color.r, color.g, color.b, color.a});
  }
  ++stats_.quads;
}

void GlRenderer::flush() {
  if (vertices_.empty()) return;
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  if (glBlend_ != batchBlend_) {
    if (batchBlend_ == Blend::Off) {
      glDisable(GL_BLEND);
    } else {
      if (glBlend_ == Blend::Off) glEnable(GL_BLEND);
      if (batchBlend_ == Blend::Additive) {
        glBlendFunc(GL_ONE, GL_ONE);
      } else {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
    }
    glBlend_ = batchBlend_;
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  // Where each pixel centre falls on a texel centre, the nearest texel is
  // what linear filtering gives too, for about 60 % of the software driver's
  // cost a pixel (the table's background, drawn under every damaged pixel).
  if (batchNearest_) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  if (batchNearest_) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  ++stats_.drawCalls;
  vertices_.clear();
}

void GlRenderer::drawPixelBounds(float x0, float y0, float x1, float y1) {
  flush();
  const float saved = alphaThreshold_;
  setAlphaThreshold(-1.0f);
  const float ax = (x0 - 1) / pixelsPerUnitX_, bx = (x1 + 1) / pixelsPerUnitX_;
  const float ay = (y0 - 1) / pixelsPerUnitY_, by = (y1 + 1) / pixelsPerUnitY_;
  const Vec2 corners[4] = {{ax, ay}, {bx, ay}, {ax, by}, {bx, by}};
  pushQuad(white_, Blend::Normal, corners, 0, 0, 1, 1, Color4B(255, 255, 255, 255));
  flush();
  setAlphaThreshold(saved);
}

void GlRenderer::drawFullTarget() {
  drawPixelBounds(0, 0, static_cast<float>(targetWidth_), static_cast<float>(targetHeight_));
}

void GlRenderer::setAlphaThreshold(float t) {
  if (t == alphaThreshold_) return;
  flush();
  alphaThreshold_ = t;
  if (t < 0) {
    glUseProgram(plain_);
  } else {
    glUseProgram(program_);
    glUniform1f(uAlphaThreshold_, t);
  }
}

// Stencil levels: inside a clip of depth d the visible pixels hold d. A
// shape is written by raising the pixels of level d-1 it covers to d; an
// inverted clip raises its whole parent region first and lowers the shape
// back. Ending a clip lowers level d to d-1 again, so nesting never needs a
// clear and siblings start from the parent's mask.
void GlRenderer::beginStencil(const StencilBegin& s, const Item& item) {
  flush();
  assert(stencilDepth_ < 255 && "stencil clips nested deeper than the stencil buffer");
  const int d = ++stencilDepth_;
  stencilInverted_.push_back(s.inverted);
  stencilRaised_.push_back({item.sx0, item.sy0, item.sx1, item.sy1});
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xff);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (s.inverted) {
    glStencilFunc(GL_EQUAL, d - 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawFullTarget();
    glStencilFunc(GL_EQUAL, d, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
  } else {
    glStencilFunc(GL_EQUAL, d - 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  }
  // Nothing can exceed an alpha of 1, so a threshold of 1 or more means what
  // clipping nodes mean by it: no alpha test, the shape's whole geometry counts.
  setAlphaThreshold(s.alphaThreshold >= 1.0f ? -1.0f : s.alphaThreshold);
}

void GlRenderer::contentStencil() {
  flush();
  assert(stencilDepth_ > 0 && "stencil content without a begin");
  if (stencilDepth_ == 0) return;
  setAlphaThreshold(-1.0f);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_EQUAL, stencilDepth_, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void GlRenderer::endStencil() {
  flush();
  assert(stencilDepth_ > 0 && "stencil end without a begin");
  if (stencilDepth_ == 0) return;
  setAlphaThreshold(-1.0f);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glStencilFunc(GL_EQUAL, stencilDepth_, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
  // Only where the clip raised anything: elsewhere the test fails anyway.
  const std::array<float, 4> raised = stencilRaised_.back();
  if (raised[2] > raised[0] && raised[3] > raised[1]) drawPixelBounds(raised[0], raised[1], raised[2], raised[3]);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  stencilRaised_.pop_back();
  stencilInverted_.pop_back();
  --stencilDepth_;
  if (stencilDepth_ == 0) {
    glDisable(GL_STENCIL_TEST);
  } else {
    glStencilFunc(GL_EQUAL, stencilDepth_, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  }
}

void GlRenderer::beginScissor(const ScissorBegin& s) {
  flush();
  PixelRect r;
  const int x0 = static_cast<int>(std::lround(s.rect.getMinX() * pixelsPerUnitX_));
  const int y0 = static_cast<int>(std::lround(s.rect.getMinY() * pixelsPerUnitY_));
  const int x1 = static_cast<int>(std::lround(s.rect.getMaxX() * pixelsPerUnitX_));
  const int y1 = static_cast<int>(std::lround(s.rect.getMaxY() * pixelsPerUnitY_));
  r.x = x0;
  r.y = y0;
  r.w = std::max(0, x1 - x0);
  r.h = std::max(0, y1 - y0);
  if (!scissors_.empty()) {
    const PixelRect& p = scissors_.back();
    const int ix0 = std::max(r.x, p.x), iy0 = std::max(r.y, p.y);
    const int ix1 = std::min(r.x + r.w, p.x + p.w), iy1 = std::min(r.y + r.h, p.y + p.h);
    r = {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
  }
  scissors_.push_back(r);
  applyScissor();
}

void GlRenderer::endScissor() {
  flush();
  assert(!scissors_.empty() && "scissor end without a begin");
  if (scissors_.empty()) return;
  scissors_.pop_back();
  applyScissor();
}

void GlRenderer::applyScissor() {
  const PixelRect r = scissors_.empty() ? region_ : intersect(scissors_.back(), region_);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, r.w, r.h);
}

void GlRenderer::evictUnused() {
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
