// Frames drawn from the damage alone must be the frames a full redraw gives:
// random sequences of scene changes are drawn both ways through the real
// offscreen path and the pictures compared pixel for pixel.
#include <SDL_opengles2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "OffscreenFrame.h"
#include "engine/backend/sdl/GlRenderer.h"

#ifndef GL_DEPTH24_STENCIL8_OES
// The packed depth and stencil format comes from a GLES2 extension, so a header may lack its name.
// The value is the one the extension defines.
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace {

using engine::AffineTransform;
using engine::Color4B;
using engine::DrawList;
using engine::GlRenderer;
using engine::Rect;
using engine::Size;
using engine::Texture2D;
using engine::Vec2;
using sdltest::Frame;
using sdltest::quad;

// A second framebuffer for the renderer that always draws everything.
class Framebuffer {
 public:
  // Needs a current GL context. One packed renderbuffer serves as both depth and stencil
  // attachment, because stencil clips need stencil bits beside the colour texture. Completeness is
  // read while the object is still bound, since the check looks at the bound framebuffer; callers
  // test complete() before drawing.
  Framebuffer(int w, int h) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // The context must still be current here. GL skips the name 0, so a name that was never
  // generated does no harm.
  ~Framebuffer() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &color_);
    glDeleteRenderbuffers(1, &depthStencil_);
  }
  // The object owns its GL names; a copy would delete them a second time.
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;
  unsigned name() const { return fbo_; }
  unsigned texture() const { return color_; }
  bool complete() const { return complete_; }

 private:
  GLuint fbo_ = 0, color_ = 0, depthStencil_ = 0;
  bool complete_ = false;
};

// A small scene as plain data: pictures, labels, one stencil clip and one
// scissor (list view) group, each element in one of the three places.
struct Element {
  enum Kind { Picture, Label } kind = Picture;
  int group = 0;  // 0 top level, 1 inside the stencil clip, 2 inside the scissor, 3 under the background
  Rect rect;
  float angle = 0;
  int texture = 0;  // 0 solid, 1 opaque, 2 translucent, 3 sheet frame
  Color4B color;
  bool additive = false;
  bool visible = true;
  std::string text;
};

// The vector's order is the drawing order within a group; between groups build() decides. At the
// start the clip's shape spans x 40 to 130 and the scissor begins at x 120, so the two overlap by
// ten units.
struct Scene {
  bool background = true;
  std::vector<Element> elements;
  Rect shape{40, 40, 90, 70};
  float shapeAngle = 0;
  bool inverted = false;
  Rect scissor{120, 20, 100, 120};
};

class DamageRenderTest : public sdltest::OffscreenTest {
 protected:
  static constexpr float kDesignW = 240, kDesignH = 180;  // not a whole number of pixels a unit

  void SetUp() override {
    OffscreenTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this test the
    // lines below would go on to use a renderer that may not exist.
    if (HasFatalFailure()) return;
    renderer().setReleasePixelsAfterUpload(false);  // two renderers share the pictures
    opaque_ = gradient(16, 16, false);
    translucent_ = gradient(16, 16, true);
    sheet_ = gradient(32, 32, true);
  }

  // Red rises with x, green with y and blue along the diagonal, so a shifted or wrongly cropped
  // picture shows in the pixels. Both sides must be greater than 1, as they are divided by w - 1
  // and h - 1.
  Texture2D* gradient(int w, int h, bool alpha) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
        p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
        p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
        // Wraps past 255 on the larger sheet: its last pixel gives (31 + 31) * 7 = 434, stored as
        // 178.
        p[2] = static_cast<uint8_t>((x + y) * 7);
        // With alpha on, the values are 0, 60, 120, 180 and 240. The first row and column come out
        // fully transparent, and no pixel is fully opaque.
        p[3] = static_cast<uint8_t>(alpha ? ((x * y) % 5) * 60 : 255);
      }
    }
    return keep(Texture2D::create(w, h, std::move(px)));
  }

  engine::QuadCommand picture(const Element& e) const {
    const Texture2D* tex = e.texture == 1 ? opaque_ : e.texture == 2 ? translucent_ : e.texture == 3 ? sheet_ : nullptr;
    // A sheet frame takes 16 x 20 pixels from inside the 32 x 32 sheet; the other kinds pass an
    // empty rectangle.
    const Rect texRect = e.texture == 3 ? Rect(8, 4, 16, 20) : Rect();
    // The quad is shifted by minus half its size, turned, then moved to the middle of its
    // rectangle, so a picture turns about its own centre.
    AffineTransform m = AffineTransform::translation(e.rect.getMidX(), e.rect.getMidY());
    m = m * AffineTransform::rotation(e.angle) *
        AffineTransform::translation(-e.rect.size.width / 2, -e.rect.size.height / 2);
    engine::QuadCommand q = sdltest::transformedQuad(m, e.rect.size.width, e.rect.size.height, e.color, tex, texRect);
    if (e.additive) q.blend = engine::BlendMode::Additive;
    return q;
  }

  // Unlike a picture, a label turns about its rectangle's origin, as nothing shifts it to the
  // middle first. Its texture and additive fields have no effect.
  engine::TextCommand label(const Element& e) const {
    engine::TextCommand t;
    t.text = e.text;
    t.fontFile = FREECELL_DEFAULT_FONT;
    t.fontSize = 14;
    t.color = e.color;
    t.area = e.rect.size;
    t.transform = AffineTransform::translation(e.rect.origin.x, e.rect.origin.y) * AffineTransform::rotation(e.angle);
    t.hAlign = engine::TextHAlign::Center;
    t.vAlign = engine::TextVAlign::Center;
    return t;
  }

  // The frame drawn last, from its damage, equals the scene drawn whole.
  void expectFrameIsAWholeRedrawOf(const Scene& scene) {
    Frame damaged;
    // The damaged frame has to be read before the next render, which draws into the same target.
    // The assertion leaves only this helper, so a calling test goes on after a failure.
    ASSERT_TRUE(renderer().readPixels(damaged.width, damaged.height, damaged.rgba));
    // Drops what the renderer knows of the last frame, so the same scene is now drawn in full.
    renderer().invalidate();
    renderer().render(build(scene), {kDesignW, kDesignH});
    Frame whole;
    ASSERT_TRUE(renderer().readPixels(whole.width, whole.height, whole.rgba));
    EXPECT_EQ(damaged.rgba, whole.rgba);
  }

  DrawList build(const Scene& s) const {
    DrawList list;
    list.clearColor = Color4B(20, 30, 40, 255);
    auto add = [&](int group) {
      for (const Element& e : s.elements) {
        if (e.group != group || !e.visible) continue;
        if (e.kind == Element::Picture) {
          list.commands.push_back(picture(e));
        } else {
          list.commands.push_back(label(e));
        }
      }
    };
    add(3);  // what the background, when there is one, hides (a splash under the table)
    if (s.background) {
      Element bg;
      bg.rect = Rect(0, 0, kDesignW, kDesignH);
      bg.texture = 1;
      bg.color = Color4B(255, 255, 255, 255);
      list.commands.push_back(picture(bg));
    }
    add(0);
    list.commands.push_back(engine::StencilBegin{0.3f, s.inverted});
    Element shape;
    shape.rect = s.shape;
    shape.angle = s.shapeAngle;
    shape.texture = 2;
    shape.color = Color4B(255, 255, 255, 255);
    list.commands.push_back(picture(shape));
    list.commands.push_back(engine::StencilContent{});
    add(1);
    list.commands.push_back(engine::StencilEnd{});
    list.commands.push_back(engine::ScissorBegin{s.scissor});
    add(2);
    list.commands.push_back(engine::ScissorEnd{});
    return list;
  }

  Element randomElement(std::mt19937& rng) {
    auto uni = [&rng](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Element e;
    e.kind = pick(4) == 0 ? Element::Label : Element::Picture;
    e.group = pick(4);
    e.rect = Rect(uni(-20, kDesignW - 10), uni(-20, kDesignH - 10), uni(4, 80), uni(4, 60));
    e.angle = pick(3) == 0 ? uni(-180.0f, 180.0f) : 0.0f;
    e.texture = pick(4);
    const uint8_t alpha = pick(2) ? 255 : static_cast<uint8_t>(pick(256));
    e.color = Color4B(static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)),
                      alpha);
    e.additive = pick(8) == 0;
    static const char* kTexts[] = {"Time 00:01", "Time 00:02", "Score 10", "Moves 3", "A\nB", "Wg"};
    e.text = kTexts[pick(6)];
    return e;
  }

  void mutate(Scene& s, std::mt19937& rng) {
    auto uni = [&rng](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    if (s.elements.empty()) {
      s.elements.push_back(randomElement(rng));
      return;
    }
    Element& e = s.elements[static_cast<size_t>(pick(static_cast<int>(s.elements.size())))];
    switch (pick(12)) {
      case 0:  // a drag step
        e.rect.origin = e.rect.origin + Vec2(uni(-15, 15), uni(-15, 15));
        break;
      case 1:
        e.color.a = static_cast<uint8_t>(pick(256));
        break;
      case 2:
        e.visible = !e.visible;
        break;
      case 3: {  // lifted to the top, or put back lower down
        const Element moved = e;
        const auto at = static_cast<size_t>(&e - s.elements.data());
        s.elements.erase(s.elements.begin() + static_cast<std::ptrdiff_t>(at));
        const auto to = static_cast<size_t>(pick(static_cast<int>(s.elements.size()) + 1));
        s.elements.insert(s.elements.begin() + static_cast<std::ptrdiff_t>(to), moved);
        break;
      }
      case 4:
        e.text = e.text == "Time 00:01" ? "Time 00:02" : "Time 00:01";
        break;
      case 5:
        s.elements.push_back(randomElement(rng));
        break;
      case 6:
        s.elements.erase(s.elements.begin() + (&e - s.elements.data()));
        break;
      case 7:
        s.shape.origin = s.shape.origin + Vec2(uni(-10, 10), uni(-10, 10));
        s.shapeAngle = pick(2) ? uni(-30, 30) : 0.0f;
        break;
      case 8:
        s.inverted = !s.inverted;
        break;
      case 9:
        s.scissor.origin = s.scissor.origin + Vec2(uni(-10, 10), uni(-10, 10));
        break;
      case 10:
        e.group = pick(4);
        break;
      case 11:
        if (pick(4) == 0) s.background = !s.background;
        e.rect.size = Size(uni(2, 90), uni(2, 70));
        break;
    }
  }

  const Texture2D* opaque_ = nullptr;
  const Texture2D* translucent_ = nullptr;
  const Texture2D* sheet_ = nullptr;
};

TEST_F(DamageRenderTest, FramesDrawnFromTheDamageEqualFullRedraws) {
  // Declared before the renderer that draws into it, so it is destroyed after it.
  Framebuffer fullTarget(kSize, kSize);
  ASSERT_TRUE(fullTarget.complete());
  std::unique_ptr<GlRenderer> full = GlRenderer::create();
  ASSERT_NE(full, nullptr);
  // Both renderers upload the same textures, so neither may free the pixels after its own upload.
  full->setReleasePixelsAfterUpload(false);
  full->setTarget(fullTarget.name(), kSize, kSize);
  const Size design(kDesignW, kDesignH);

  int partialFrames = 0;
  // Six seeds of 40 steps make 240 compared frames.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    Scene scene;
    for (int i = 0; i < 10; ++i) scene.elements.push_back(randomElement(rng));
    renderer().invalidate();
    for (int step = 0; step < 40; ++step) {
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int c = 0; c < changes; ++c) mutate(scene, rng);
      const DrawList list = build(scene);
      renderer().render(list, design);
      const engine::RenderStats stats = renderer().getLastStats();
      // A step that changed nothing visible redraws nothing and does not count as partial.
      if (stats.redrawn && !stats.fullFrame) ++partialFrames;
      backend_->present();
      // Invalidated before each step, this renderer never relies on its previous frame and so
      // serves as the reference.
      full->invalidate();
      full->render(list, design);

      Frame a, b;
      ASSERT_TRUE(renderer().readPixels(a.width, a.height, a.rgba));
      ASSERT_TRUE(full->readPixels(b.width, b.height, b.rgba));
      ASSERT_EQ(a.rgba.size(), b.rgba.size());
      if (a.rgba != b.rgba) {
        // The buffers differ and have equal sizes, so the search stops before the end.
        size_t i = 0;
        while (a.rgba[i] == b.rgba[i]) ++i;
        // Four bytes make a pixel. In a frame 100 wide, byte 1234 belongs to pixel 308, which is
        // column 8 of row 3.
        const int px = static_cast<int>(i / 4);
        FAIL() << "seed " << seed << " step " << step << ": pixel (" << px % a.width << ", " << px / a.width
               << " from the top) differs from the full redraw; " << stats.damageRects << " damaged rectangles";
      }
    }
  }
  // Without this count, a renderer that redrew everything each time would pass all the comparisons
  // above.
  EXPECT_GT(partialFrames, 100) << "most frames should have drawn only their damage";
}

// The steps build on each other: the damage of a frame is measured against the one before it, so
// moving or dropping a step changes the numbers expected later.
TEST_F(DamageRenderTest, DamageIsWhatMovedAndChanged) {
  Scene scene;
  scene.elements.clear();
  Element card;
  card.rect = Rect(20, 20, 40, 56);
  card.texture = 2;
  card.color = Color4B(255, 255, 255, 255);
  scene.elements.push_back(card);
  Element clock;
  clock.kind = Element::Label;
  clock.rect = Rect(150, 150, 80, 20);
  clock.text = "Time 00:01";
  clock.color = Color4B(255, 255, 255, 255);
  scene.elements.push_back(clock);
  const Size design(kSize, kSize);  // one unit a pixel, so areas read plainly

  renderer().render(build(scene), design);
  EXPECT_TRUE(renderer().getLastStats().fullFrame);
  backend_->present();

  scene.elements[1].text = "Time 00:02";
  renderer().render(build(scene), design);
  const engine::RenderStats tick = renderer().getLastStats();
  EXPECT_FALSE(tick.fullFrame);
  EXPECT_EQ(tick.damageRects, 1);
  // The label's box is 80 x 20, so the limit leaves four rows to spare.
  EXPECT_LE(tick.damagedPixels, 80 * 24) << "a clock tick repaints its label";
  EXPECT_GT(tick.damagedPixels, 0);
  backend_->present();

  scene.elements[0].rect.origin = Vec2(120, 60);  // a card dragged well away
  renderer().render(build(scene), design);
  const engine::RenderStats drag = renderer().getLastStats();
  EXPECT_EQ(drag.damageRects, 2);
  // The card goes from x 20 to 60, y 20 to 76, to x 120 to 160, y 60 to 116. The places do not
  // meet, so they stay two rectangles of 2240 pixels, 4480 in all.
  EXPECT_EQ(drag.damagedPixels, 2 * 40 * 56) << "its old and its new place";
  backend_->present();

  // Lifted on top of the others without moving: its bounds only (the clock
  // behind it in the list is not repainted).
  std::swap(scene.elements[0], scene.elements[1]);
  renderer().render(build(scene), design);
  EXPECT_EQ(renderer().getLastStats().damagedPixels, 40 * 56);
  backend_->present();

  // The same scene again: equal lists give no damage.
  renderer().render(build(scene), design);
  EXPECT_FALSE(renderer().getLastStats().redrawn);
}

TEST_F(DamageRenderTest, WhatAnOpaqueBackgroundCoversIsNotDrawn) {
  Scene scene;
  for (int i = 0; i < 3; ++i) {
    Element e;
    e.rect = Rect(10.0f + 30.0f * static_cast<float>(i), 10, 20, 20);
    e.color = Color4B(200, 0, 0, 255);
    scene.elements.push_back(e);
  }
  scene.background = false;
  DrawList list = build(scene);
  // The same three squares, then an opaque picture over the whole area.
  DrawList covered = list;
  covered.commands.insert(covered.commands.begin() + 3,
                          quad({0, 0, kDesignW, kDesignH}, Color4B(255, 255, 255, 255), opaque_));
  renderer().invalidate();
  renderer().render(covered, {kDesignW, kDesignH});
  // Only the background: the squares under it are skipped, and the clip,
  // which holds nothing, runs none of its stencil passes.
  EXPECT_EQ(renderer().getLastStats().quads, 1);
  renderer().invalidate();
  renderer().render(list, {kDesignW, kDesignH});
  EXPECT_EQ(renderer().getLastStats().quads, 3) << "uncovered, the squares are drawn";
}

// A card carried over the table, drawn many commands after the background
// and the pictures it passes over, still hides them: under its opaque
// interior only the card is drawn, and each frame equals a full redraw.
TEST_F(DamageRenderTest, ACarriedCardHidesWhatLiesFarBelowIt) {
  Framebuffer fullTarget(kSize, kSize);
  ASSERT_TRUE(fullTarget.complete());
  std::unique_ptr<GlRenderer> full = GlRenderer::create();
  ASSERT_NE(full, nullptr);
  full->setReleasePixelsAfterUpload(false);
  full->setTarget(fullTarget.name(), kSize, kSize);
  const Size design(kDesignW, kDesignH);

  Scene scene;
  for (int i = 0; i < 12; ++i) {  // more than a picture's look-ahead between the background and the card
    Element e;
    e.rect = Rect(8.0f + 19.0f * static_cast<float>(i % 6), 110.0f + 30.0f * static_cast<float>(i / 6), 16, 24);
    e.texture = i % 2 == 0 ? 1 : 2;
    e.color = Color4B(255, 255, 255, 255);
    scene.elements.push_back(e);
  }
  Element card;
  card.rect = Rect(20, 100, 40, 56);
  card.texture = 1;
  card.color = Color4B(255, 255, 255, 255);
  scene.elements.push_back(card);
  renderer().render(build(scene), design);
  backend_->present();
  const float cardPixels = 40 * 56 * (kSize / kDesignW) * (kSize / kDesignH);

  for (int step = 0; step < 12; ++step) {
    scene.elements.back().rect.origin =
        Vec2(20.0f + 14.5f * static_cast<float>(step), 100.0f - 7.25f * static_cast<float>(step));
    const DrawList list = build(scene);
    renderer().render(list, design);
    const engine::RenderStats stats = renderer().getLastStats();
    ASSERT_FALSE(stats.fullFrame);
    // The background alone would draw every damaged pixel once more
    // beside the card's own.
    EXPECT_LT(static_cast<float>(stats.quadPixels), static_cast<float>(stats.damagedPixels) + cardPixels / 2)
        << "step " << step << ": what the card hides was drawn";
    backend_->present();
    full->invalidate();
    full->render(list, design);
    Frame a, b;
    ASSERT_TRUE(renderer().readPixels(a.width, a.height, a.rgba));
    ASSERT_TRUE(full->readPixels(b.width, b.height, b.rgba));
    EXPECT_EQ(a.rgba, b.rgba) << "step " << step;
  }
}

// A ticking clock: each second's raster takes over the texture of one no
// frame shows any more, so the labels' textures stay few, and every frame,
// drawn from its damage or drawn again after an expose, shows its own time.
TEST_F(DamageRenderTest, ATickingLabelReusesTheTexturesOfPastSeconds) {
  Framebuffer fullTarget(kSize, kSize);
  ASSERT_TRUE(fullTarget.complete());
  std::unique_ptr<GlRenderer> full = GlRenderer::create();
  ASSERT_NE(full, nullptr);
  full->setReleasePixelsAfterUpload(false);
  full->setTarget(fullTarget.name(), kSize, kSize);
  const Size design(kDesignW, kDesignH);
  Scene scene;
  Element best;  // a label of the same size that stays: its texture is in use
  best.kind = Element::Label;
  best.rect = Rect(60, 40, 120, 24);
  best.color = Color4B(255, 255, 255, 255);
  best.text = "Time 00:59";
  scene.elements.push_back(best);
  Element clock = best;
  clock.rect = Rect(60, 80, 120, 24);
  scene.elements.push_back(clock);
  const size_t before = renderer().getTextTextureCount();
  for (int second = 0; second < 20; ++second) {
    scene.elements[1].text = "Time 00:" + std::to_string(10 + second);
    const DrawList list = build(scene);
    renderer().render(list, design);
    backend_->present();
    if (second % 5 == 4) {
      renderer().invalidate();  // an expose draws the last frame again
      ASSERT_TRUE(renderer().redrawIfInvalidated());
    }
    full->invalidate();
    full->render(list, design);
    Frame a, b;
    ASSERT_TRUE(renderer().readPixels(a.width, a.height, a.rgba));
    ASSERT_TRUE(full->readPixels(b.width, b.height, b.rgba));
    EXPECT_EQ(a.rgba, b.rgba) << scene.elements[1].text;
  }
  EXPECT_LE(renderer().getTextTextureCount(), before + 4) << "past seconds' rasters keep textures of their own";
}

// A picture that samples only texels of alpha 0 (the centre of a frame's
// nine slices) changes no pixel: it is neither drawn nor damage, while one
// that reaches a single texel with colour is both.
TEST_F(DamageRenderTest, APictureOfClearTexelsDrawsNothing) {
  constexpr int kTex = 16;
  std::vector<uint8_t> px(kTex * kTex * 4);
  for (int y = 0; y < kTex; ++y) {
    for (int x = 0; x < kTex; ++x) {
      uint8_t* p = &px[static_cast<size_t>(y * kTex + x) * 4];
      const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
      p[0] = 250;
      p[1] = static_cast<uint8_t>(x * 15);
      p[2] = static_cast<uint8_t>(y * 15);
      p[3] = hole ? 0 : 255;
    }
  }
  const Texture2D* frame = keep(Texture2D::create(kTex, kTex, std::move(px)));
  const Size design(kSize, kSize);
  const Color4B white(255, 255, 255, 255);
  auto scene = [&](Vec2 at, Rect texRect) {
    DrawList list;
    list.commands.push_back(quad({0, 0, kSize, kSize}, white, opaque_));
    list.commands.push_back(quad({at.x, at.y, 60, 60}, white, frame, texRect));
    return list;
  };
  struct Case {
    const char* what;
    Rect texRect;
    bool draws;
  } cases[] = {{"the hole's middle, with the texels filtering reads round it", Rect(5, 5, 6, 6), false},
               {"one texel from the edge of the hole", Rect(4, 4, 8, 8), true},
               {"the hole and its border", Rect(2, 2, 12, 12), true}};
  for (const Case& c : cases) {
    renderer().invalidate();
    renderer().render(scene({20, 20}, c.texRect), design);
    backend_->present();
    renderer().render(scene({90, 70}, c.texRect), design);
    const engine::RenderStats moved = renderer().getLastStats();
    if (c.draws) {
      EXPECT_GT(moved.damagedPixels, 0) << c.what;
    } else {
      EXPECT_EQ(moved.damagedPixels, 0) << c.what;
    }
    backend_->present();
    Frame damaged;
    ASSERT_TRUE(renderer().readPixels(damaged.width, damaged.height, damaged.rgba));
    renderer().invalidate();
    renderer().render(scene({90, 70}, c.texRect), design);
    EXPECT_EQ(renderer().getLastStats().quads, c.draws ? 2 : 1) << c.what;
    Frame whole;
    ASSERT_TRUE(renderer().readPixels(whole.width, whole.height, whole.rgba));
    EXPECT_EQ(damaged.rgba, whole.rgba) << c.what;
  }
}

// Under an opaque picture that covers the whole frame in both lists (the
// table's background over the fading splash) a change shows nowhere.
TEST_F(DamageRenderTest, WhatChangesUnderAWholeFrameCoverIsNoDamage) {
  Scene scene;
  scene.elements.clear();
  Element below;
  below.rect = Rect(30, 30, 60, 40);
  below.texture = 2;
  below.color = Color4B(255, 255, 255, 255);
  below.group = 3;
  scene.elements.push_back(below);
  Element above = below;
  above.group = 0;
  above.rect = Rect(150, 100, 20, 20);
  scene.elements.push_back(above);
  renderer().render(build(scene), {kDesignW, kDesignH});
  backend_->present();

  scene.elements[0].color.a = 120;  // fading
  scene.elements[0].rect.origin = Vec2(50, 60);
  renderer().render(build(scene), {kDesignW, kDesignH});
  EXPECT_EQ(renderer().getLastStats().damagedPixels, 0);
  backend_->present();

  // Without the cover the same change is damage.
  scene.background = false;
  renderer().render(build(scene), {kDesignW, kDesignH});
  backend_->present();
  scene.elements[0].color.a = 60;
  renderer().render(build(scene), {kDesignW, kDesignH});
  EXPECT_GT(renderer().getLastStats().damagedPixels, 0);
  // And over the cover it still is.
  scene.background = true;
  renderer().render(build(scene), {kDesignW, kDesignH});
  backend_->present();
  scene.elements[1].color.a = 60;
  renderer().render(build(scene), {kDesignW, kDesignH});
  EXPECT_GT(renderer().getLastStats().damagedPixels, 0);
}

// The splash's logo is a stencil clip; a turning coin beside it must not pay
// for the clip's passes in every frame.
TEST_F(DamageRenderTest, AClipDrawsOnlyInTheRectanglesItsContentMeets) {
  Scene scene;
  scene.background = false;
  Element outside;  // beside the clip
  outside.rect = Rect(180, 140, 20, 20);
  outside.color = Color4B(200, 0, 0, 255);
  Element inside;
  inside.group = 1;
  inside.rect = Rect(50, 50, 30, 30);
  inside.color = Color4B(0, 200, 0, 255);
  // The square starts at x 180 and the shape ends at x 130, so a change to one leaves the other's
  // rectangle alone. The content lies wholly within the shape.
  scene.elements = {outside, inside};
  renderer().invalidate();
  renderer().render(build(scene), {kDesignW, kDesignH});
  EXPECT_EQ(renderer().getLastStats().quads, 4) << "the square, the shape, the content, the end of the clip";

  scene.elements[0].color = Color4B(0, 0, 200, 255);
  renderer().render(build(scene), {kDesignW, kDesignH});
  ASSERT_FALSE(renderer().getLastStats().fullFrame);
  EXPECT_EQ(renderer().getLastStats().quads, 1) << "only the square beside the clip";

  scene.elements[1].color = Color4B(200, 200, 0, 255);
  renderer().render(build(scene), {kDesignW, kDesignH});
  // The shape, the content and the end of the clip; the square outside is not drawn again.
  EXPECT_EQ(renderer().getLastStats().quads, 3) << "the clip's own passes where its content changed";
  expectFrameIsAWholeRedrawOf(scene);
}

// What a clip holds shows only where its shape raised the stencil: beyond
// the shape's bounds a change of it is no damage and draws nothing, unless
// the clip is inverted (then it shows everywhere but the shape).
TEST_F(DamageRenderTest, WhatAClipHoldsBeyondItsShapeIsNoDamageUnlessTheClipIsInverted) {
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "not inverted");
    Scene scene;
    scene.background = false;
    scene.inverted = inverted;
    Element beyond;  // inside the clip, right of and above its shape
    beyond.group = 1;
    // The shape ends at x 130, y 110. The element begins at 170, 130 and moves to 180, 120, so
    // both places lie clear of it.
    beyond.rect = Rect(170, 130, 30, 30);
    beyond.color = Color4B(0, 200, 0, 255);
    scene.elements = {beyond};
    renderer().invalidate();
    renderer().render(build(scene), {kDesignW, kDesignH});
    backend_->present();

    scene.elements[0].rect.origin = Vec2(180, 120);
    renderer().render(build(scene), {kDesignW, kDesignH});
    const engine::RenderStats moved = renderer().getLastStats();
    if (inverted) {
      EXPECT_GT(moved.damagedPixels, 0);
    } else {
      EXPECT_EQ(moved.damageRects, 0);
      EXPECT_EQ(moved.quads, 0);
    }
    expectFrameIsAWholeRedrawOf(scene);
    backend_->present();
  }
}

// A window that does not keep its pixels shows a canvas: the frame is drawn
// into a framebuffer object and copied whole before each swap.
TEST_F(DamageRenderTest, TheCanvasCopiesOverAnotherFramebufferUnchanged) {
  Framebuffer canvas(kSize, kSize), window(kSize, kSize);
  ASSERT_TRUE(canvas.complete() && window.complete());
  std::mt19937 rng(7);
  Scene scene;
  for (int i = 0; i < 12; ++i) scene.elements.push_back(randomElement(rng));
  const DrawList list = build(scene);
  renderer().setTarget(canvas.name(), kSize, kSize, true);
  renderer().render(list, {kDesignW, kDesignH});
  Frame drawn;
  ASSERT_TRUE(renderer().readPixels(drawn.width, drawn.height, drawn.rgba));

  renderer().copyTextureTo(canvas.texture(), window.name(), kSize, kSize);
  std::vector<unsigned char> bottomUp(static_cast<size_t>(kSize) * kSize * 4);
  // glReadPixels reads the framebuffer bound at the time, so the window has to be bound here.
  glBindFramebuffer(GL_FRAMEBUFFER, window.name());
  // No padding between rows, as the index arithmetic below expects.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // The canvas keeps premultiplied colour; compare opaque pixels, row by row.
  int compared = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // glReadPixels gives the bottom row first and the renderer's frame the top row first, so row
      // 0 here is compared with row kSize - 1 there.
      const unsigned char* a = &drawn.rgba[(static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 4];
      const unsigned char* b = &bottomUp[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
      // At full alpha, premultiplied and plain colour are the same; at lower alpha the bytes may
      // differ although the copy is right.
      if (a[3] != 255) continue;
      ++compared;
      ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && b[3] == 255) << "at " << x << ", " << y;
    }
  }
  // Makes sure the skipping of translucent pixels has not left too few to prove the copy.
  EXPECT_GT(compared, kSize * kSize / 2);
}

}  // namespace
