// engine_sdl_demo: a small scene on the SDL backend, with no game around it.
// It runs the frame loop the way the scene manager does (poll input, build
// the frame's draw list, render, present), so bench/IdleCpu.sh can measure
// what an idle window costs, and it saves a PNG of the scene for the docs.
//
//   engine_sdl_demo [--offscreen] [--seconds S] [--animate] [--width W --height H]
//                   [--screenshot out.png]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/base/AffineTransform.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/DrawList.h"

using namespace engine;

namespace {

// Everything is laid out on a canvas 640 units wide, whatever the window measures. The default 640
// x 360 window therefore maps one unit to one pixel.
constexpr float kDesignWidth = 640;

struct Options {
  bool offscreen = false;
  bool animate = false;
  double seconds = 0;  // 0: until the window closes
  int width = 640;
  int height = 360;
  std::string screenshot;
};

// An option that takes a value matches only when another argument follows it, so a trailing
// --width falls through to the usage message and false. The next argument is taken as it stands,
// even if it looks like an option.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--offscreen") {
      o.offscreen = true;
    } else if (a == "--animate") {
      o.animate = true;
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--width" && hasValue) {
      o.width = std::atoi(argv[++i]);
    } else if (a == "--height" && hasValue) {
      o.height = std::atoi(argv[++i]);
    } else if (a == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--offscreen] [--seconds S] [--animate] [--width W --height H] [--screenshot out.png]\n",
                   argv[0]);
      return false;
    }
  }
  // atoi gives 0 for text that is not a number, so "--width abc" is turned down here. For
  // --seconds the same 0 means no time limit.
  return o.width > 0 && o.height > 0;
}

using Painter = Color4B (*)(int x, int y, int w, int h);

// Calls the painter once per pixel, row 0 first, and packs the results as four bytes each, in the
// order red, green, blue, alpha. The 60 x 84 card takes 20160 bytes.
RefPtr<Texture2D> paint(int w, int h, Painter p) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Color4B c = p(x, y, w, h);
      // In a picture 60 wide, pixel (2, 1) starts at byte (1 * 60 + 2) * 4 = 248.
      uint8_t* d = &px[static_cast<size_t>(y * w + x) * 4];
      d[0] = c.r;
      d[1] = c.g;
      d[2] = c.b;
      d[3] = c.a;
    }
  }
  return RefPtr<Texture2D>(Texture2D::create(w, h, std::move(px)));
}

// A card face: white with a rounded outline and a red pip in the middle.
Color4B cardPixel(int x, int y, int w, int h) {
  const float r = 8;
  // dx and dy measure how far the pixel lies outside the rectangle inset by r, and are 0 within
  // it. For a width of 60, x = 0 gives 8, x from 8 to 51 gives 0 and x = 59 gives 8.
  const float dx =
      std::fmax(0.0f, std::fmax(r - static_cast<float>(x), static_cast<float>(x) - (static_cast<float>(w - 1) - r)));
  const float dy =
      std::fmax(0.0f, std::fmax(r - static_cast<float>(y), static_cast<float>(y) - (static_cast<float>(h - 1) - r)));
  // The corner pixel (0, 0) has d = 11.3 and is transparent, which rounds the corner. On a
  // straight edge d runs 8, 7, 6 going inwards, and only the first two exceed r - 2, so the
  // outline is two pixels thick.
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d > r) return {0, 0, 0, 0};
  if (d > r - 2) return {60, 60, 60, 255};
  const float cx = static_cast<float>(x) - static_cast<float>(w) / 2.0f,
              cy = static_cast<float>(y) - static_cast<float>(h) / 2.0f;
  // The sum of the two distances makes the pip a diamond, not a disc: 13 pixels to the side of the
  // centre is red, 14 is not.
  if (std::fabs(cx) + std::fabs(cy) < 14) return {200, 30, 40, 255};
  return {250, 250, 245, 255};
}

// Squares are 16 pixels wide. Red in the light ones rises with x and reaches 120 + 159 / 2 = 199
// at the right edge of the 160-pixel picture, so it fits a byte; a picture wider than 271 would
// wrap.
Color4B checkerPixel(int x, int y, int, int) {
  const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
  return dark ? Color4B(40, 70, 160, 255) : Color4B(static_cast<uint8_t>(120 + x / 2), 200, 255, 255);
}

// Opaque disc, transparent outside: the clipping shape.
Color4B discPixel(int x, int y, int w, int h) {
  // The half pixel measures from pixel centres, which keeps the disc symmetric: with a width of
  // 160, columns 79 and 80 give -0.5 and 0.5.
  const float cx = static_cast<float>(x) - static_cast<float>(w) / 2.0f + 0.5f,
              cy = static_cast<float>(y) - static_cast<float>(h) / 2.0f + 0.5f;
  const float r = std::sqrt(cx * cx + cy * cy);
  // Alpha falls from 1 to 0 over the last pixel of the radius, so the edge is smooth: at a width
  // of 160, r = 79.5 gives 0.5.
  const float a = std::fmin(1.0f, std::fmax(0.0f, static_cast<float>(w) / 2.0f - r));
  return {255, 255, 255, static_cast<uint8_t>(a * 255)};
}

// A soft dot for the additive "particles".
Color4B glowPixel(int x, int y, int w, int h) {
  const float cx = (static_cast<float>(x) - static_cast<float>(w) / 2.0f) / (static_cast<float>(w) / 2.0f),
              cy = (static_cast<float>(y) - static_cast<float>(h) / 2.0f) / (static_cast<float>(h) / 2.0f);
  // Squaring the falloff below makes the dot fade faster than linearly: halfway to the edge, a =
  // 0.5 gives an alpha of 63.
  const float a = std::fmax(0.0f, 1.0f - std::sqrt(cx * cx + cy * cy));
  return {255, 255, 255, static_cast<uint8_t>(a * a * 255)};
}

// Corners go in strip order, so corner 3 lies opposite corner 0. A null texture leaves id and
// version at 0 and texRect at its default; the scene uses that for plain coloured rectangles.
QuadCommand quadOf(const Texture2D* t, const AffineTransform& m, float w, float h, Color4B color,
                   BlendMode blend = BlendMode::Normal) {
  QuadCommand q;
  q.texture = t;
  q.textureId = t ? t->id() : 0;
  q.textureVersion = t ? t->version() : 0;
  const Vec2 c[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int i = 0; i < 4; ++i) q.corners[i] = m.apply(c[i]);
  if (t) q.texRect = {0, 0, static_cast<float>(t->getPixelsWide()), static_cast<float>(t->getPixelsHigh())};
  q.color = color;
  q.blend = blend;
  return q;
}

TextCommand textOf(const std::string& s, float size, const AffineTransform& m, Size area, Color4B color,
                   TextHAlign h = TextHAlign::Left, TextVAlign v = TextVAlign::Center) {
  TextCommand t;
  t.text = s;
  t.fontSize = size;
  t.color = color;
  t.transform = m;
  t.area = area;
  t.hAlign = h;
  t.vAlign = v;
  return t;
}

// The product applies from right to left: the picture's middle goes to the origin, is scaled and
// turned there, then moves to (x, y). Reordering the factors would make it swing about a corner.
AffineTransform around(float x, float y, float degrees, float scale, float w, float h) {
  return AffineTransform::translation(x, y) * AffineTransform::rotation(degrees) *
         AffineTransform::scaling(scale, scale) * AffineTransform::translation(-w / 2, -h / 2);
}

struct Pictures {
  RefPtr<Texture2D> card = paint(60, 84, cardPixel);
  RefPtr<Texture2D> checker = paint(160, 160, checkerPixel);
  RefPtr<Texture2D> disc = paint(160, 160, discPixel);
  RefPtr<Texture2D> glow = paint(32, 32, glowPixel);
};

// The scene as the scene graph would emit it, in design units (640 wide).
void buildScene(const Pictures& p, double t, float designHeight, DrawList& out) {
  out.clear();
  out.clearColor = {24, 88, 56, 255};
  const float top = designHeight;
  // Degrees, 40 a second, so a full turn takes 9 seconds.
  const auto spin = static_cast<float>(t * 40.0);

  out.commands.push_back(textOf("FreeCell: an offscreen frame", 26, AffineTransform::translation(20, top - 50),
                                {600, 40}, {255, 255, 255, 255}));
  out.commands.push_back(
      textOf("新游戏 · 统计 · 設定", 24, AffineTransform::translation(20, top - 88), {600, 36}, {255, 220, 120, 255}));

  // Rotated, scaled and tinted cards, one of them half transparent.
  const struct {
    float x, y, deg, scale;
    Color4B tint;
  } cards[] = {{70, 150, -20, 1.0f, {255, 255, 255, 255}},
               {140, 140, 10, 1.2f, {255, 200, 200, 255}},
               {215, 150, 35, 0.9f, {180, 220, 255, 255}},
               {120, 60, 90, 0.8f, {255, 255, 255, 128}}};
  for (const auto& c : cards) {
    out.commands.push_back(quadOf(p.card.get(), around(c.x, c.y, c.deg + spin, c.scale, 60, 84), 60, 84, c.tint));
  }
  out.commands.push_back(quadOf(nullptr, AffineTransform::translation(20, 16), 240, 4, {255, 255, 255, 90}));

  // A picture seen through a round stencil.
  out.commands.push_back(StencilBegin{0.5f, false});
  // Commands before StencilContent form the shape, those after it are clipped. The disc's middle
  // is (350, 110), also the checker's; scaled to 208 units, the checker covers the 80-unit radius
  // at any angle.
  out.commands.push_back(quadOf(p.disc.get(), AffineTransform::translation(270, 30), 160, 160, {255, 255, 255, 255}));
  out.commands.push_back(StencilContent{});
  out.commands.push_back(
      quadOf(p.checker.get(), around(350, 110, spin + 15, 1.3f, 160, 160), 160, 160, {255, 255, 255, 255}));
  out.commands.push_back(StencilEnd{});

  // A list view: rows run past its top and bottom and are cut there.
  const Rect view{460, 30, 160, 170};
  // Drawn before the scissor begins, or its 3-unit border would be cut off.
  out.commands.push_back(quadOf(nullptr, AffineTransform::translation(view.origin.x - 3, view.origin.y - 3),
                                view.size.width + 6, view.size.height + 6, {10, 40, 25, 255}));
  out.commands.push_back(ScissorBegin{view});
  const float scroll = static_cast<float>(std::fmod(t * 20.0, 36.0));
  for (int i = 0; i < 7; ++i) {
    // With no scroll, row 0 starts at 10, below the view's bottom at 30, and row 6 at 226, above
    // its top at 200.
    const float y = view.origin.y - 20 + static_cast<float>(i) * 36.0f + scroll;
    const Color4B row = i % 2 ? Color4B(230, 230, 210, 255) : Color4B(200, 215, 240, 255);
    out.commands.push_back(quadOf(nullptr, AffineTransform::translation(view.origin.x, y), view.size.width, 32, row));
    const std::string label = i % 2 ? "Row " + std::to_string(i + 1) : "第 " + std::to_string(i + 1) + " 行";
    out.commands.push_back(
        textOf(label, 18, AffineTransform::translation(view.origin.x + 8, y), {140, 32}, {30, 30, 30, 255}));
  }
  out.commands.push_back(ScissorEnd{});

  // Additive glows over the cards, like a particle burst.
  for (int i = 0; i < 12; ++i) {
    // 0.523 is about a twelfth of a turn in radians, which spaces the 12 glows evenly round the
    // ellipse.
    const float a = static_cast<float>(i) * 0.523f + spin * 0.02f;
    const float x = 140 + std::cos(a) * 95, y = 120 + std::sin(a) * 70;
    out.commands.push_back(quadOf(p.glow.get(), AffineTransform::translation(x - 12, y - 12), 24, 24,
                                  {255, 180, 60, 200}, BlendMode::Additive));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  SdlBackendConfig config;
  config.title = "engine_sdl_demo";
  config.offscreen = o.offscreen;
  config.width = o.width;
  config.height = o.height;
  // Lowers the minimum when a smaller window is asked for, so the two never conflict.
  config.minWidth = std::min(config.minWidth, o.width);
  config.minHeight = std::min(config.minHeight, o.height);
  auto backend = SdlBackend::create(config);
  if (!backend) return 1;

  // Locals are destroyed in reverse order, so the list and the pictures go before the backend.
  const Pictures pictures;
  DrawList list;
  const double start = backend->now();
  bool running = true;
  std::vector<InputEvent> input;
  while (running) {
    input.clear();
    backend->pollInput(input);
    for (const InputEvent& e : input) {
      if (const auto* l = std::get_if<LifecycleInput>(&e); l && l->kind == LifecycleKind::QuitRequested)
        running = false;
    }
    const double t = backend->now() - start;
    // A 1280 x 720 frame gives a design height of 360, an 800 x 600 one 480. The fallback avoids
    // dividing by a zero width.
    const Size frame = backend->getFrameSize();
    // Fixed width: the design height follows the window's shape.
    const float designHeight = frame.width > 0 ? frame.height * kDesignWidth / frame.width : 360;
    // Without --animate the time stays 0, so the list is the same on each pass while the frame
    // keeps its shape.
    buildScene(pictures, o.animate ? t : 0.0, designHeight, list);
    backend->getRenderer()->render(list, {kDesignWidth, designHeight});
    // Ends the program on the first pass, before present, so --seconds has no effect here. A
    // failed save exits with 1.
    if (!o.screenshot.empty()) return backend->saveScreenshot(o.screenshot) ? 0 : 1;
    backend->present();
    // Empties the pool on each pass so that autoreleased objects do not pile up; the RefPtrs in
    // pictures keep the textures alive.
    AutoreleasePool::instance().drain();
    if (o.seconds > 0 && t >= o.seconds) running = false;
  }
  return 0;
}
