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

// Straight RGBA in, premultiplied out: filtering premultiplied texels keeps
// the dark fringes of transparent edges away.
std::vector<uint8_t> premultiplied(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out(rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    out[i] = static_cast<uint8_t>((rgba[i] * a + 127) / 255);
    out[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
    out[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
    out[i + 3] = static_cast<uint8_t>(a);
  }
  return out;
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

bool GlRenderer::init() {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  if (vs == 0 || fs == 0) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glBindAttribLocation(program_, 0, "a_pos");
  glBindAttribLocation(program_, 1, "a_uv");
  glBindAttribLocation(program_, 2, "a_color");
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char info[512] = {};
    glGetProgramInfoLog(program_, sizeof info, nullptr, info);
    logError("GlRenderer: shader program does not link: %s", info);
    return false;
  }
  uProj_ = glGetUniformLocation(program_, "u_proj");
  uTex_ = glGetUniformLocation(program_, "u_tex");
  uAlphaThreshold_ = glGetUniformLocation(program_, "u_alphaThreshold");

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
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
  for (auto& [key, t] : texts_) {
    if (t.gpu.name) glDeleteTextures(1, &t.gpu.name);
  }
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
}

void GlRenderer::setTarget(unsigned framebuffer, int width, int height) {
  if (framebuffer == framebuffer_ && width == targetWidth_ && height == targetHeight_) return;
  framebuffer_ = framebuffer;
  targetWidth_ = width;
  targetHeight_ = height;
  dirty_ = true;
  backBufferHoldsLast_ = false;
}

void GlRenderer::markPresented() {
  unpresented_ = false;
  if (framebuffer_ == 0) backBufferHoldsLast_ = false;
}

void GlRenderer::render(const DrawList& list, Size designSize) {
  stats_ = {};
  if (!dirty_ && hasLast_ && designSize == lastDesignSize_ && list == last_) return;
  draw(list, designSize, false);
  last_ = list;
  lastDesignSize_ = designSize;
  hasLast_ = true;
  dirty_ = false;
  unpresented_ = true;
  backBufferHoldsLast_ = true;
  stats_.redrawn = true;
  ++frame_;
  if (frame_ % 60 == 0) evictUnused();
}

bool GlRenderer::redrawIfInvalidated() {
  if (!dirty_ || !hasLast_) return false;
  draw(last_, lastDesignSize_, true);
  dirty_ = false;
  unpresented_ = true;
  backBufferHoldsLast_ = true;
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

void GlRenderer::draw(const DrawList& list, Size designSize, bool replay) {
  designSize_ = designSize;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, targetWidth_, targetHeight_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);  // flipped sprites wind the other way
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xff);
  const Color4B cc = list.clearColor;
  const float ca = cc.a / 255.0f;
  glClearColor(cc.r / 255.0f * ca, cc.g / 255.0f * ca, cc.b / 255.0f * ca, ca);
  glClearStencil(0);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (designSize.width <= 0 || designSize.height <= 0 || targetWidth_ <= 0 || targetHeight_ <= 0) return;

  pixelsPerUnitX_ = static_cast<float>(targetWidth_) / designSize.width;
  pixelsPerUnitY_ = static_cast<float>(targetHeight_) / designSize.height;

  glUseProgram(program_);
  glUniform4f(uProj_, 2.0f / designSize.width, 2.0f / designSize.height, -1.0f, -1.0f);
  glUniform1i(uTex_, 0);
  alphaThreshold_ = -1.0f;
  glUniform1f(uAlphaThreshold_, alphaThreshold_);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBlend_ = BlendMode::Normal;
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offsetof(Vertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), bufferOffset(offsetof(Vertex, u)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), bufferOffset(offsetof(Vertex, r)));

  vertices_.clear();
  stencilDepth_ = 0;
  stencilInverted_.clear();
  scissors_.clear();

  for (const DrawCommand& cmd : list.commands) {
    if (const auto* q = std::get_if<QuadCommand>(&cmd)) {
      drawQuad(*q, replay);
    } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
      drawText(*t, replay);
    } else if (const auto* sb = std::get_if<StencilBegin>(&cmd)) {
      beginStencil(*sb);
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
  flush();
  assert(stencilDepth_ == 0 && "unbalanced stencil commands");
  assert(scissors_.empty() && "unbalanced scissor commands");
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

const GlRenderer::GpuTexture* GlRenderer::textureFor(const QuadCommand& q, bool replay) {
  auto it = textures_.find(q.textureId);
  if (it != textures_.end() && (it->second.version == q.textureVersion || replay)) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (replay || q.texture == nullptr) return nullptr;
  assert(q.texture->id() == q.textureId);
  const int w = q.texture->getPixelsWide();
  const int h = q.texture->getPixelsHigh();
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
  GpuTexture* t = nullptr;
  if (it == textures_.end()) {
    t = &textures_[q.textureId];
    t->name = newTexture();
  } else {
    t = &it->second;
    if (t->name == 0) t->name = newTexture();
    glBindTexture(GL_TEXTURE_2D, t->name);
  }
  const std::vector<uint8_t> pixels = premultiplied(q.texture->getPixels());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (t->width == w && t->height == h) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  t->width = w;
  t->height = h;
  t->version = q.textureVersion;
  t->lastUsed = frame_;
  ++stats_.textureUploads;
  // The batch may still refer to the previous binding; it is flushed by
  // name, so rebinding here is harmless.
  return t;
}

void GlRenderer::drawQuad(const QuadCommand& q, bool replay) {
  if (q.texture == nullptr && q.textureId == 0) {
    pushQuad(white_, q.blend, q.corners, 0, 0, 1, 1, q.color);
    return;
  }
  const GpuTexture* t = textureFor(q, replay);
  if (t == nullptr || t->name == 0) return;
  float x = q.texRect.origin.x, y = q.texRect.origin.y;
  float w = q.texRect.size.width, h = q.texRect.size.height;
  if (w == 0 || h == 0) {
    x = y = 0;
    w = static_cast<float>(t->width);
    h = static_cast<float>(t->height);
  }
  const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  pushQuad(t->name, q.blend, q.corners, x / tw, y / th, (x + w) / tw, (y + h) / th, q.color);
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

void GlRenderer::drawText(const TextCommand& t, bool replay) {
  if (t.text.empty() || t.fontSize <= 0) return;
  const AffineTransform& m = t.transform;
  const float scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  // Rasterise at the density the label has on screen, rounded to 1/8 so a
  // label being zoomed does not re-rasterise on every frame.
  float raster = std::max(pixelsPerUnitX_, pixelsPerUnitY_) * scale;
  raster = std::clamp(std::ceil(raster * 8.0f) / 8.0f, 0.125f, 16.0f);
  const std::string key = textKey(t, raster);
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    if (replay) return;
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
  TextTexture& e = it->second;
  e.gpu.lastUsed = frame_;
  if (e.gpu.name == 0) return;

  const float bw = static_cast<float>(e.gpu.width) / e.rasterScale;
  const float bh = static_cast<float>(e.gpu.height) / e.rasterScale;
  float x0 = 0;
  if (t.hAlign == TextHAlign::Center) x0 = (t.area.width - e.blockWidth) / 2;
  if (t.hAlign == TextHAlign::Right) x0 = t.area.width - e.blockWidth;
  float top = t.area.height;
  if (t.vAlign == TextVAlign::Center) top = (t.area.height + e.blockHeight) / 2;
  if (t.vAlign == TextVAlign::Bottom) top = e.blockHeight;
  const Vec2 corners[4] = {m.apply({x0, top - bh}), m.apply({x0 + bw, top - bh}), m.apply({x0, top}),
                           m.apply({x0 + bw, top})};
  pushQuad(e.gpu.name, BlendMode::Normal, corners, 0, 0, 1, 1, t.color);
}

void GlRenderer::pushQuad(unsigned texture, BlendMode blend, const Vec2 corners[4], float u0, float v0, float u1,
                          float v1, Color4B color) {
  if (!vertices_.empty() && (texture != batchTexture_ || blend != batchBlend_ ||
                             vertices_.size() >= kMaxQuadsPerBatch * 4)) {
    flush();
  }
  batchTexture_ = texture;
  batchBlend_ = blend;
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
    if (batchBlend_ == BlendMode::Additive) {
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBlend_ = batchBlend_;
  }
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  ++stats_.drawCalls;
  vertices_.clear();
}

void GlRenderer::drawFullTarget() {
  flush();
  const float saved = alphaThreshold_;
  setAlphaThreshold(-1.0f);
  const float w = designSize_.width, h = designSize_.height;
  const Vec2 corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  pushQuad(white_, BlendMode::Normal, corners, 0, 0, 1, 1, Color4B(255, 255, 255, 255));
  flush();
  setAlphaThreshold(saved);
}

void GlRenderer::setAlphaThreshold(float t) {
  if (t == alphaThreshold_) return;
  flush();
  alphaThreshold_ = t;
  glUniform1f(uAlphaThreshold_, t);
}

// Stencil levels: inside a clip of depth d the visible pixels hold d. A
// shape is written by raising the pixels of level d-1 it covers to d; an
// inverted clip raises its whole parent region first and lowers the shape
// back. Ending a clip lowers level d to d-1 again, so nesting never needs a
// clear and siblings start from the parent's mask.
void GlRenderer::beginStencil(const StencilBegin& s) {
  flush();
  assert(stencilDepth_ < 255 && "stencil clips nested deeper than the stencil buffer");
  const int d = ++stencilDepth_;
  stencilInverted_.push_back(s.inverted);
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
  drawFullTarget();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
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
  if (scissors_.empty()) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  const PixelRect& r = scissors_.back();
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.x, r.y, r.w, r.h);
}

void GlRenderer::evictUnused() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.lastUsed + evictionAge_ < frame_) {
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
