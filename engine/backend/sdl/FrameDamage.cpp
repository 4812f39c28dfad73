#include "engine/backend/sdl/FrameDamage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace engine {
namespace {

// A word at a time (each plain value is one word): every command of every
// frame is hashed, and a byte at a time cost the frame of a dragged card
// about as much as the rest of finding its damage. Collisions only cost a
// comparison, never a wrong picture (equal hashes are confirmed by comparing
// the commands).
struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void word(uint64_t w) { h = (((h << 5) | (h >> 59)) ^ w) * 0x9e3779b97f4a7c15ull; }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (; n >= 8; n -= 8, b += 8) {
      uint64_t w = 0;
      std::memcpy(&w, b, 8);
      word(w);
    }
    if (n > 0) {
      uint64_t w = 0;
      std::memcpy(&w, b, n);
      word(w ^ (uint64_t{n} << 56));
    }
  }
  template <typename T>
  void add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) <= 8) {
      uint64_t w = 0;
      std::memcpy(&w, &v, sizeof v);
      word(w);
    } else {
      bytes(&v, sizeof v);
    }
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

bool isAxisAligned(const Vec2 c[4]) {
  return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[2].x && c[1].x == c[3].x;
}

}  // namespace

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

PixelRect scissorPixels(const Rect& rect, float pixelsPerUnitX, float pixelsPerUnitY) {
  const int x0 = static_cast<int>(std::lround(rect.getMinX() * pixelsPerUnitX));
  const int y0 = static_cast<int>(std::lround(rect.getMinY() * pixelsPerUnitY));
  const int x1 = static_cast<int>(std::lround(rect.getMaxX() * pixelsPerUnitX));
  const int y1 = static_cast<int>(std::lround(rect.getMaxY() * pixelsPerUnitY));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {

// Walks a list once, command by command, keeping the clips in force.
class ListDescriber {
 public:
  ListDescriber(const DamageFrame& frame, DrawItemSource& source, std::vector<DrawItem>& items)
      : frame_(frame), source_(source), items_(items) {}

  void quad(DrawItem& item, const QuadCommand& q) {
    item.hash = hashOf(q);
    // Only a picture drawn opaque, axis-aligned, outside any clip and not
    // as a clip's shape hides what lies below it.
    const bool wantInterior = !inShape_.back() && isAxisAligned(q.corners) && context_.size() == 1 &&
                              q.color.a == 255 && q.blend == BlendMode::Normal;
    source_.describeQuad(q, wantInterior, item);
    // A clear picture draws nothing and is no damage where it moves; as a
    // clip's shape it still counts (a threshold of 1 takes its geometry).
    if (item.clear && !inShape_.back()) item.texture = 0;
    if (item.texture != 0) bound(item, q.corners);
    finish(item);
  }

  void text(DrawItem& item, const TextCommand& t) {
    item.hash = hashOf(t);
    if (source_.describeText(t, item)) bound(item, item.textCorners);
    finish(item);
  }

  void stencilBegin(DrawItem& item, size_t i, const StencilBegin& sb) {
    Hasher shape;
    shape.add(context_.back());
    shape.add(sb.alphaThreshold);
    shape.add(sb.inverted);
    shapes_.push_back(shape);
    inShape_.push_back(true);
    openClips_.push_back(i);
    visiblePushed_.push_back(false);
    if (sb.inverted) {
      // It raises everything its parent shows.
      const std::array<float, 4> all = visible_.empty() ? std::array<float, 4>{0, 0, static_cast<float>(frame_.width),
                                                                               static_cast<float>(frame_.height)}
                                                        : visible_.back();
      item.sx0 = all[0];
      item.sy0 = all[1];
      item.sx1 = all[2];
      item.sy1 = all[3];
    }
    item.context = context_.back();
  }

  void stencilContent(DrawItem& item) {
    if (!shapes_.empty()) {
      inShape_.back() = false;
      context_.push_back(mix(context_.back(), shapes_.back().h));
    }
    if (!openClips_.empty() && !visiblePushed_.back()) {
      const DrawItem& clip = items_[openClips_.back()];
      std::array<float, 4> v{clip.sx0, clip.sy0, std::max(clip.sx0, clip.sx1), std::max(clip.sy0, clip.sy1)};
      if (!visible_.empty()) {
        const std::array<float, 4>& p = visible_.back();
        v = {std::max(v[0], p[0]), std::max(v[1], p[1]), std::min(v[2], p[2]), std::min(v[3], p[3])};
      }
      visible_.push_back(v);
      visiblePushed_.back() = true;
    }
    item.context = context_.back();
  }

  void stencilEnd(DrawItem& item, size_t i) {
    if (!shapes_.empty()) {
      shapes_.pop_back();
      inShape_.pop_back();
      if (context_.size() > 1) context_.pop_back();
    }
    if (!openClips_.empty()) {
      DrawItem& clip = items_[openClips_.back()];
      clip.clipEnd = i;
      openClips_.pop_back();
      if (visiblePushed_.back()) visible_.pop_back();
      visiblePushed_.pop_back();
      // What a nested clip draws, its parent draws.
      if (!openClips_.empty() && clip.cx1 > clip.cx0) {
        DrawItem& parent = items_[openClips_.back()];
        grow(parent.cx0, parent.cy0, parent.cx1, parent.cy1, clip.cx0, clip.cy0, clip.cx1, clip.cy1);
      }
    }
    item.context = context_.back();
  }

  void scissorBegin(DrawItem& item, const ScissorBegin& sc) {
    PixelRect r = scissorPixels(sc.rect, frame_.pixelsPerUnitX, frame_.pixelsPerUnitY);
    if (!clips_.empty()) r = intersect(r, clips_.back());
    clips_.push_back(r);
    Hasher h;
    h.add(context_.back());
    h.add(r);
    context_.push_back(h.h);
    inShape_.push_back(inShape_.back());
    item.context = context_.back();
  }

  void scissorEnd(DrawItem& item) {
    if (!clips_.empty()) {
      clips_.pop_back();
      if (context_.size() > 1) context_.pop_back();
      if (inShape_.size() > 1) inShape_.pop_back();
    }
    item.context = context_.back();
  }

 private:
  // Grows bounds (empty while bx1 <= bx0) by a rectangle.
  static void grow(float& bx0, float& by0, float& bx1, float& by1, float x0, float y0, float x1, float y1) {
    const bool empty = bx1 <= bx0;
    bx0 = empty ? x0 : std::min(bx0, x0);
    by0 = empty ? y0 : std::min(by0, y0);
    bx1 = empty ? x1 : std::max(bx1, x1);
    by1 = empty ? y1 : std::max(by1, y1);
  }

  // The item's pixel bounds: its corners' hull, within the scissor and the
  // stencil clips around it.
  void bound(DrawItem& item, const Vec2 corners[4]) const {
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
      x0 = std::min(x0, corners[i].x);
      x1 = std::max(x1, corners[i].x);
      y0 = std::min(y0, corners[i].y);
      y1 = std::max(y1, corners[i].y);
    }
    item.x0 = x0 * frame_.pixelsPerUnitX;
    item.x1 = x1 * frame_.pixelsPerUnitX;
    item.y0 = y0 * frame_.pixelsPerUnitY;
    item.y1 = y1 * frame_.pixelsPerUnitY;
    if (!clips_.empty()) {
      const PixelRect& c = clips_.back();
      item.x0 = std::max(item.x0, static_cast<float>(c.x));
      item.y0 = std::max(item.y0, static_cast<float>(c.y));
      item.x1 = std::min(item.x1, static_cast<float>(c.x + c.w));
      item.y1 = std::min(item.y1, static_cast<float>(c.y + c.h));
    }
    if (!visible_.empty()) {
      const std::array<float, 4>& v = visible_.back();
      item.x0 = std::max(item.x0, v[0]);
      item.y0 = std::max(item.y0, v[1]);
      item.x1 = std::min(item.x1, v[2]);
      item.y1 = std::min(item.y1, v[3]);
    }
    // Clamped away: empty, and never mistaken for a reversed rectangle.
    item.x1 = std::max(item.x1, item.x0);
    item.y1 = std::max(item.y1, item.y0);
    item.axisAligned = isAxisAligned(corners);
    item.cover = item.opaque && item.axisAligned && context_.size() == 1;
  }

  // A shape's bounds are what its clip raises; colour's, what its clip draws.
  void finish(DrawItem& item) {
    item.context = context_.back();
    const bool reaches = !openClips_.empty() && item.x1 > item.x0 && item.y1 > item.y0;
    if (inShape_.back()) {
      item.kind = DrawItem::Shape;
      item.cover = false;
      shapes_.back().add(item.hash);
      if (reaches) {
        DrawItem& clip = items_[openClips_.back()];
        grow(clip.sx0, clip.sy0, clip.sx1, clip.sy1, item.x0, item.y0, item.x1, item.y1);
      }
    } else {
      item.kind = DrawItem::Colour;
      if (reaches) {
        DrawItem& clip = items_[openClips_.back()];
        grow(clip.cx0, clip.cy0, clip.cx1, clip.cy1, item.x0, item.y0, item.x1, item.y1);
      }
    }
  }

  const DamageFrame& frame_;
  DrawItemSource& source_;
  std::vector<DrawItem>& items_;
  // The clip context of each command: stencil shapes (hashed as they come)
  // and scissor rectangles, innermost last.
  std::vector<uint64_t> context_{0};
  std::vector<Hasher> shapes_;
  std::vector<bool> inShape_{false};
  std::vector<PixelRect> clips_;
  std::vector<size_t> openClips_;  // indices of the stencil begins not yet ended
  // Where the content of each open stencil clip can show, innermost last
  // (pixel bounds; a clip's entry is pushed at its content).
  std::vector<std::array<float, 4>> visible_;
  std::vector<bool> visiblePushed_;  // per open clip
};

}  // namespace

void describeDrawList(const DrawList& list, const DamageFrame& frame, DrawItemSource& source,
                      std::vector<DrawItem>& items) {
  items.assign(list.commands.size(), DrawItem{});
  ListDescriber describer(frame, source, items);
  for (size_t i = 0; i < list.commands.size(); ++i) {
    const DrawCommand& cmd = list.commands[i];
    DrawItem& item = items[i];
    if (const auto* q = std::get_if<QuadCommand>(&cmd)) {
      describer.quad(item, *q);
    } else if (const auto* t = std::get_if<TextCommand>(&cmd)) {
      describer.text(item, *t);
    } else if (const auto* sb = std::get_if<StencilBegin>(&cmd)) {
      describer.stencilBegin(item, i, *sb);
    } else if (std::holds_alternative<StencilContent>(cmd)) {
      describer.stencilContent(item);
    } else if (std::holds_alternative<StencilEnd>(cmd)) {
      describer.stencilEnd(item, i);
    } else if (const auto* sc = std::get_if<ScissorBegin>(&cmd)) {
      describer.scissorBegin(item, *sc);
    } else if (std::holds_alternative<ScissorEnd>(cmd)) {
      describer.scissorEnd(item);
    }
  }
}

std::vector<PixelRect> collectDamage(const DrawList& last, const std::vector<DrawItem>& lastItems, const DrawList& list,
                                     const std::vector<DrawItem>& items, const DamageFrame& frame) {
  using Item = DrawItem;
  std::vector<PixelRect> out;
  const std::vector<Item>& old = lastItems;
  const auto& oc = last.commands;
  const auto& nc = list.commands;
  auto same = [&](size_t i, size_t j) {
    return old[i].hash == items[j].hash && old[i].context == items[j].context && oc[i] == nc[j];
  };
  const PixelRect target{0, 0, frame.width, frame.height};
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
      if (it.cover && it.x0 <= 0 && it.y0 <= 0 && it.x1 >= static_cast<float>(frame.width) &&
          it.y1 >= static_cast<float>(frame.height)) {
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
  return out;
}

}  // namespace engine
