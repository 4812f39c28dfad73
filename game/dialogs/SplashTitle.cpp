/*
 * Composes one line of text into a straight-alpha RGBA picture, pixel by pixel on the CPU. The
 * font gives a coverage bitmap, which is copied into a larger padded grid and also reduced to an
 * inside/outside mask. A distance field built from that mask tells how far each pixel lies from
 * the letters. Shadow, rims and gold are then laid over each other from that distance and the
 * coverage, the widest layer first.
 */
#include "game/dialogs/SplashTitle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/resources/FontCache.h"

namespace splashtitle {
namespace {

struct Colour {
  float r, g, b;
};

constexpr Colour kBrown{90, 42, 5};
constexpr Colour kCream{255, 245, 209};
// The gold, top to bottom of the text block.
constexpr std::array<Colour, 3> kGold{{{255, 244, 184}, {255, 200, 58}, {227, 138, 14}}};

Colour gold(float t) {
  // The three stops make two equal halves, and u runs from 0 to 2 across them. For t = 0.25, u is
  // 0.5, so the colour is halfway between the first two stops: (255, 222, 121.5). At t = 1 the
  // second half is used with f = 1, which gives the last stop exactly.
  const float u = std::clamp(t, 0.0f, 1.0f) * 2.0f;
  const Colour& a = kGold[u < 1.0f ? 0 : 1];
  const Colour& b = kGold[u < 1.0f ? 1 : 2];
  const float f = u < 1.0f ? u : u - 1.0f;
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// Distance of every pixel to the nearest pixel inside the letters, by two
// chamfer passes (steps of 1 and √2): close enough to a circle for a rim.
std::vector<float> distances(const std::vector<uint8_t>& inside, int w, int h) {
  constexpr float kFar = 1e9f;
  constexpr float kDiagonal = 1.41421356f;
  std::vector<float> d(inside.size(), kFar);
  for (size_t i = 0; i < inside.size(); ++i) {
    if (inside[i] != 0) d[i] = 0;
  }
  auto at = [&](int x, int y) -> float& {
    return d[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  };
  // This pass carries distances right and down, reading only neighbours it has already settled.
  // The pass below does the same left and up, and both are needed to reach pixels on every side of
  // a letter. A pixel two across and one down from the nearest letter pixel gets 1 + 1.414 =
  // 2.414, where the true distance is 2.236.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float v = at(x, y);
      if (x > 0) v = std::min(v, at(x - 1, y) + 1);
      if (y > 0) {
        v = std::min(v, at(x, y - 1) + 1);
        if (x > 0) v = std::min(v, at(x - 1, y - 1) + kDiagonal);
        if (x + 1 < w) v = std::min(v, at(x + 1, y - 1) + kDiagonal);
      }
      at(x, y) = v;
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int x = w - 1; x >= 0; --x) {
      float v = at(x, y);
      if (x + 1 < w) v = std::min(v, at(x + 1, y) + 1);
      if (y + 1 < h) {
        v = std::min(v, at(x, y + 1) + 1);
        if (x + 1 < w) v = std::min(v, at(x + 1, y + 1) + kDiagonal);
        if (x > 0) v = std::min(v, at(x - 1, y + 1) + kDiagonal);
      }
      at(x, y) = v;
    }
  }
  return d;
}

// How much of a pixel `distance` from the letters a ring of `radius` covers,
// with a pixel of soft edge.
float ring(float radius, float distance) { return std::clamp(radius - distance + 0.5f, 0.0f, 1.0f); }

// Straight-alpha "over": src (colour, alpha) onto dst.
void over(float* dst, Colour c, float alpha) {
  if (alpha <= 0) return;
  // Colours run 0 to 255 but alpha runs 0 to 1. Dividing by outA keeps the stored colour free of
  // alpha: on an empty pixel the result is exactly c, and cream at 0.5 over opaque brown gives red
  // 255 * 0.5 + 90 * 0.5 = 172.5.
  const float outA = alpha + dst[3] * (1 - alpha);
  if (outA <= 0) return;
  const float keep = dst[3] * (1 - alpha);
  dst[0] = (c.r * alpha + dst[0] * keep) / outA;
  dst[1] = (c.g * alpha + dst[1] * keep) / outA;
  dst[2] = (c.b * alpha + dst[2] * keep) / outA;
  dst[3] = outA;
}

}  // namespace

engine::Image drawLine(const std::string& words, float fontSize, float maxWidth, float pixelsPerUnit) {
  engine::Image out;
  if (words.empty() || fontSize <= 0 || pixelsPerUnit <= 0) return out;
  const engine::Font& font = engine::FontCache::getInstance().getFont();
  const float natural = font.measure(words, fontSize).width;
  if (natural <= 0) return out;
  const float size = natural > maxWidth ? fontSize * maxWidth / natural : fontSize;
  const engine::TextBitmap letters = font.rasterize(words, size, pixelsPerUnit);
  if (letters.width <= 0 || letters.height <= 0) return out;

  const float s = pixelsPerUnit;
  // The shadow reaches furthest, its rim plus its drop. At 2 pixels per unit that is ceil(11 * 2)
  // + 2 = 24 pixels, the last two leaving room for soft edges and rounding. Using the same pad on
  // every side keeps the text block centred.
  const int pad = static_cast<int>(std::ceil((kShadowRim + kShadowDrop) * s)) + 2;
  const int w = letters.width + 2 * pad;
  const int h = letters.height + 2 * pad;
  const auto index = [w](int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
  };
  std::vector<uint8_t> coverage(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<uint8_t> inside(coverage.size(), 0);
  for (int y = 0; y < letters.height; ++y) {
    for (int x = 0; x < letters.width; ++x) {
      const uint8_t a =
          letters.alpha[static_cast<size_t>(y) * static_cast<size_t>(letters.width) + static_cast<size_t>(x)];
      coverage[index(x + pad, y + pad)] = a;
      // The distance field needs a yes or no, so a pixel counts as a letter from half coverage up.
      // The untouched coverage is kept as well, since the gold fill takes its smooth edges from
      // it.
      inside[index(x + pad, y + pad)] = a >= 128 ? 1 : 0;
    }
  }
  const std::vector<float> d = distances(inside, w, h);
  const int drop = static_cast<int>(std::lround(kShadowDrop * s));

  out.width = w;
  out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Each ring is a filled shape that also covers the letters, so the order matters: a narrower
      // layer must come after a wider one or it would be hidden. At 2 pixels per unit the cream
      // ends about 4 pixels out and the brown about 11, leaving a brown band of 7.
      float px[4] = {0, 0, 0, 0};
      // The shadow is the letters' shape lower down, widest of all.
      const float shadowDistance = y - drop >= 0 ? d[index(x, y - drop)] : 1e9f;
      over(px, Colour{0, 0, 0}, kShadowAlpha * ring(kShadowRim * s, shadowDistance));
      const float distance = d[index(x, y)];
      over(px, kBrown, ring(kBrownRim * s, distance));
      over(px, kCream, ring(kCreamLine * s, distance));
      // Runs from 0 at the top row of the text block to just under 1 at its last row. Rows in the
      // padding fall outside that range, where gold clamps them.
      const float t = static_cast<float>(y - pad) / static_cast<float>(letters.height);
      over(px, gold(t), static_cast<float>(coverage[index(x, y)]) / 255.0f);
      uint8_t* p = &out.pixels[index(x, y) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(std::clamp(px[k], 0.0f, 255.0f)));
      p[3] = static_cast<uint8_t>(std::lround(std::clamp(px[3], 0.0f, 1.0f) * 255.0f));
    }
  }
  return out;
}

}  // namespace splashtitle
