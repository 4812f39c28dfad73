/*
 * Renders draw lists through a real GL backend without a visible window and hands the pixels back
 * for probing. A test builds commands with quad() or transformedQuad(), draw() renders, presents
 * and reads them into a Frame, and EXPECT_COLOR compares one pixel of it within a tolerance. The
 * fixture makes a fresh backend for each test and drops it in TearDown, so draw() and the texture
 * helpers depend on SetUp having succeeded.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/AffineTransform.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"

namespace sdltest {

using engine::Color4B;
using engine::Vec2;

// A read-back frame probed in pixels: (x, y) with y up, like design units
// when the design size equals the frame size.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // rows top to bottom

  Color4B at(int x, int y) const {
    // The rows are stored from the top while y counts from the bottom, so y is flipped: in a
    // 200x200 frame (0, 0) is row 199 and starts at byte 199 * 200 * 4 = 159200. x must lie in
    // 0..width-1 and y in 0..height-1.
    const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  // Fractions are cut off, so x = 22.5 probes column 22.
  Color4B at(Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

// Alpha takes no part in the comparison; a test that cares about it has to check it separately.
inline bool near(Color4B a, Color4B b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string str(Color4B c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
  return text;
}

// A macro, so that a failure carries the caller's line and the text of the point. The frame is
// read once into got_, but expected is evaluated again for the message.
#define EXPECT_COLOR(frame, point, expected)                                                           \
  do {                                                                                                 \
    const ::engine::Color4B got_ = (frame).at(point);                                                  \
    EXPECT_TRUE(::sdltest::near(got_, expected))                                                       \
        << "at " << #point << " got " << ::sdltest::str(got_) << " want " << ::sdltest::str(expected); \
  } while (0)

// Every offscreen test draws through the real SDL backend on SDL's offscreen
// driver. No GL context is a failure, never a skip: CI has Mesa.
class OffscreenTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 200;

  void SetUp() override {
    // The 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::SdlBackendConfig config;
    config.offscreen = true;
    config.width = kSize;
    config.height = kSize;
    // No minimum size, so tests can shrink the frame freely, for example to 90x160.
    config.minWidth = 0;
    config.minHeight = 0;
    config.audio = false;
    config.frameInterval = 0;
    backend_ = engine::SdlBackend::create(config);
    ASSERT_NE(backend_, nullptr) << "no offscreen OpenGL ES 2 context (SDL offscreen driver + Mesa EGL)";
  }
  void TearDown() override {
    // The textures in textures_ outlive this step: members are destroyed with the fixture, after
    // TearDown has run.
    backend_.reset();
    engine::AutoreleasePool::instance().drain();
  }

  engine::GlRenderer& renderer() { return backend_->getGlRenderer(); }

  Frame draw(const engine::DrawList& list, engine::Size design = {kSize, kSize}) {
    renderer().render(list, design);
    backend_->present();
    Frame f;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(renderer().readPixels(f.width, f.height, f.rgba));
    return f;
  }

  // Keeps a texture alive for the test (create() hands it to the pool).
  engine::Texture2D* keep(engine::Texture2D* t) {
    textures_.emplace_back(t);
    return t;
  }

  engine::Texture2D* solidTexture(int w, int h, Color4B c) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = c.r;
      px[i + 1] = c.g;
      px[i + 2] = c.b;
      px[i + 3] = c.a;
    }
    return keep(engine::Texture2D::create(w, h, std::move(px)));
  }

  std::unique_ptr<engine::SdlBackend> backend_;
  std::vector<engine::RefPtr<engine::Texture2D>> textures_;
};

inline engine::QuadCommand quad(engine::Rect r, Color4B color, const engine::Texture2D* tex = nullptr,
                                engine::Rect texRect = {}) {
  engine::QuadCommand q;
  q.texture = tex;
  q.textureId = tex ? tex->id() : 0;
  q.textureVersion = tex ? tex->version() : 0;
  // Bottom-left, bottom-right, top-left, top-right with y up; transformedQuad() moves the corners
  // in place and keeps this order.
  q.corners[0] = {r.getMinX(), r.getMinY()};
  q.corners[1] = {r.getMaxX(), r.getMinY()};
  q.corners[2] = {r.getMinX(), r.getMaxY()};
  q.corners[3] = {r.getMaxX(), r.getMaxY()};
  q.texRect = texRect;
  q.color = color;
  return q;
}

// The quad of a content rectangle (0, 0, w, h) under a transform.
inline engine::QuadCommand transformedQuad(const engine::AffineTransform& m, float w, float h, Color4B color,
                                           const engine::Texture2D* tex = nullptr, engine::Rect texRect = {}) {
  engine::QuadCommand q = quad({0, 0, w, h}, color, tex, texRect);
  for (Vec2& c : q.corners) c = m.apply(c);
  return q;
}

}  // namespace sdltest
