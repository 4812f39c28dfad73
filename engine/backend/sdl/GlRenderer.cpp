#include "engine/backend/sdl/GlRenderer.h"

#include <SDL_opengles2.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "engine/base/Log.h"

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
    logError("GlRenderer: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// How many commands after a picture are searched for one that hides part
// of it (a card's own pips and the card above it come within a few).
constexpr size_t kCoverLookAhead = 8;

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
    const uint16_t quad[6] = {base,
                              static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 3)};
    std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);

  if (!textures_.init()) return false;

  vertices_.reserve(kMaxQuadsPerBatch * 4);
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    logError("GlRenderer: GL error 0x%x while setting up", err);
    return false;
  }
  return true;
}

GlRenderer::~GlRenderer() {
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

void GlRenderer::setScale(Size designSize) {
  designSize_ = designSize;
  if (designSize.width > 0 && designSize.height > 0) {
    pixelsPerUnitX_ = static_cast<float>(targetWidth_) / designSize.width;
    pixelsPerUnitY_ = static_cast<float>(targetHeight_) / designSize.height;
  }
  textures_.setScale(pixelsPerUnitX_, pixelsPerUnitY_);
}

DamageFrame GlRenderer::damageFrame() const {
  return DamageFrame{pixelsPerUnitX_, pixelsPerUnitY_, targetWidth_, targetHeight_};
}

std::vector<PixelRect> GlRenderer::damageFor(const DrawList& list, Size designSize) {
  const PixelRect whole{0, 0, targetWidth_, targetHeight_};
  const bool full = dirty_ || !hasLast_ || !backBufferHoldsLast_ || designSize != lastDesignSize_ ||
                    list.clearColor != last_.clearColor;
  if (full) return {whole};
  if (list == last_) return {};
  setScale(designSize);
  std::vector<Item> items;
  describeDrawList(list, damageFrame(), textures_, items);
  return collectDamage(last_, lastItems_, list, items, damageFrame());
}

void GlRenderer::render(const DrawList& list, Size designSize) {
  stats_ = {};
  if (!dirty_ && hasLast_ && designSize == lastDesignSize_ && list == last_) return;
  textures_.deleteReleasedTextures();
  const PixelRect whole{0, 0, targetWidth_, targetHeight_};
  const bool full = dirty_ || !hasLast_ || !backBufferHoldsLast_ || designSize != lastDesignSize_ ||
                    list.clearColor != last_.clearColor;
  setScale(designSize);
  describeDrawList(list, damageFrame(), textures_, items_);
  const std::vector<PixelRect> regions =
      full ? std::vector<PixelRect>{whole} : collectDamage(last_, lastItems_, list, items_, damageFrame());
  beginPasses(designSize);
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
  textures_.frameDrawn();
}

bool GlRenderer::redrawIfInvalidated() {
  if (!dirty_ || !hasLast_) return false;
  beginPasses(lastDesignSize_);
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
    beginPasses(lastDesignSize_);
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
        for (size_t c = 0; c < 3; ++c)
          dst[x + c] = static_cast<unsigned char>(std::min(255u, (src[x + c] * 255u + a / 2) / a));
        dst[x + 3] = static_cast<unsigned char>(a);
      }
    }
  }
  return true;
}

// The regions are drawn by drawRegions.
void GlRenderer::beginPasses(Size designSize) {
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

void GlRenderer::drawRegions(const DrawList& list, const std::vector<Item>& items,
                             const std::vector<PixelRect>& regions) {
  if (targetWidth_ <= 0 || targetHeight_ <= 0) return;
  const Color4B cc = list.clearColor;
  const float ca = cc.a / 255.0f;
  glClearColor(cc.r / 255.0f * ca, cc.g / 255.0f * ca, cc.b / 255.0f * ca, ca);
  glClearStencil(0);
  glClearDepthf(1.0f);
  const bool drawable = designSize_.width > 0 && designSize_.height > 0;
  topCovers_.clear();
  for (size_t i = items.size(); i-- > 0 && topCovers_.size() < kTopCovers;) {
    if (items[i].hasInterior) topCovers_.push_back(i);
  }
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
      if (it.kind != Item::Control && (it.texture == 0 || it.x1 <= std::max(rx0, it.x0) || it.x0 >= rx1 ||
                                       it.y1 <= std::max(ry0, it.y0) || it.y0 >= ry1))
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
const GlRenderer::Item* GlRenderer::coverOf(const std::vector<Item>& items, const DrawList& list, size_t i) const {
  const auto* q = std::get_if<QuadCommand>(&list.commands[i]);
  if (q == nullptr) return nullptr;
  const DesignRect b = boundsOf(q->corners);
  const Item* best = nullptr;
  float most = 0;
  auto consider = [&](const Item& c) {
    const float a = overlap(b, c.ix0, c.iy0, c.ix1, c.iy1).area();
    if (a > most) {
      most = a;
      best = &c;
    }
  };
  for (size_t j = i + 1; j < items.size() && j <= i + kCoverLookAhead; ++j) {
    if (items[j].hasInterior) consider(items[j]);
  }
  // And the topmost pictures with an interior, wherever they lie in the
  // list: a card carried over the table hides the background and the
  // columns below it, far before it in the list.
  for (size_t j : topCovers_) {
    if (j > i + kCoverLookAhead) consider(items[j]);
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
  strip(b.x0, b.y0, b.x1, hid.y0);      // below
  strip(b.x0, hid.y1, b.x1, b.y1);      // above
  strip(b.x0, hid.y0, hid.x0, hid.y1);  // left
  strip(hid.x1, hid.y0, b.x1, hid.y1);  // right
}

void GlRenderer::drawItem(const DrawCommand& cmd, const Item& item) {
  if (const auto* q = std::get_if<QuadCommand>(&cmd)) {
    drawUncovered(*q, item, nullptr);
  } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
    if (item.texture == 0) return;
    pushQuad(item.texture, Blend::Normal, item.textCorners, 0, 0, 1, 1, t->color);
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

void GlRenderer::pushQuad(unsigned texture, Blend blend, const Vec2 corners[4], float u0, float v0, float u1, float v1,
                          Color4B color, bool nearest) {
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
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, corners[i].x);
    x1 = std::max(x1, corners[i].x);
    y0 = std::min(y0, corners[i].y);
    y1 = std::max(y1, corners[i].y);
  }
  x0 = std::max(x0 * pixelsPerUnitX_, static_cast<float>(region_.x));
  x1 = std::min(x1 * pixelsPerUnitX_, static_cast<float>(region_.x + region_.w));
  y0 = std::max(y0 * pixelsPerUnitY_, static_cast<float>(region_.y));
  y1 = std::min(y1 * pixelsPerUnitY_, static_cast<float>(region_.y + region_.h));
  if (x1 > x0 && y1 > y0) stats_.quadPixels += std::llround((x1 - x0) * (y1 - y0));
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
  pushQuad(textures_.white(), Blend::Normal, corners, 0, 0, 1, 1, Color4B(255, 255, 255, 255));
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
  PixelRect r = scissorPixels(s.rect, pixelsPerUnitX_, pixelsPerUnitY_);
  if (!scissors_.empty()) r = intersect(r, scissors_.back());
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

}  // namespace engine
