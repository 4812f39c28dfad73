/*
 * Works out a window's place and size by arithmetic alone, without calls to the window system.
 * planStart() turns the stored state into the place to ask for, planSettle() corrects the window
 * that then appeared, and both use fitOnScreens() to bring the framed window onto one screen.
 * Rectangles describe the content; the frame is added to compare with screens and taken off again
 * in results. densityScale() and parseXftDpi() derive the scale, and NormalFrameTracker keeps the
 * last settled rectangle from before a maximize.
 */
#include "desktop/WindowPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace desktop {
namespace {

bool isPortrait(const WindowRect& r) { return r.width <= r.height; }

std::int64_t overlap(const WindowRect& a, const WindowRect& b) {
  // Edges that merely touch do not overlap: spans 0..1920 and 1900..2700 share 20, spans 0..1920
  // and 1920..2700 share 0.
  const std::int64_t w = std::min<std::int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const std::int64_t h = std::min<std::int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// A plain decimal number ("2", "1.5", " 192 "); nothing for anything else.
// Read by hand: the C library's readers follow the locale's decimal mark.
std::optional<float> parseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  double unit = 0;  // 0 before the point, then the weight of the next digit
  bool digits = false;
  for (const char c : text) {
    // A second point is refused, because unit is no longer 0. In "1.5" value is 1 at the point,
    // then 5 * 0.1 is added.
    if (c == '.' && unit == 0) {
      unit = 0.1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (unit == 0) {
        value = value * 10 + (c - '0');
        if (value > 1e6) return std::nullopt;
      } else {
        value += (c - '0') * unit;
        unit /= 10;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<float> parseNumber(const char* text) {
  if (text == nullptr) return std::nullopt;
  return parseNumber(std::string_view(text));
}

// Centres the frame but returns the content. On a 1920x1080 screen at 0,0, an 800x600 content with
// insets of 30 at the top and 1 elsewhere is 802x631 outside, so it lands at 560,254.
WindowRect centredOn(const WindowRect& screen, WindowSize size, const FrameInsets& frame) {
  const int outerW = size.width + frame.left + frame.right;
  const int outerH = size.height + frame.top + frame.bottom;
  return {screen.x + (screen.width - outerW) / 2 + frame.left, screen.y + (screen.height - outerH) / 2 + frame.top,
          size.width, size.height};
}

}  // namespace

WindowRect outerRect(const WindowRect& content, const FrameInsets& frame) {
  return {content.x - frame.left, content.y - frame.top, content.width + frame.left + frame.right,
          content.height + frame.top + frame.bottom};
}

WindowSize minimumWindowSize(bool portrait, float scale, const WindowRect& usable, const FrameInsets& frame) {
  const WindowSize base = portrait ? kPortraitMinimum : kLandscapeMinimum;
  const float s = std::max(1.0f, scale);
  WindowSize min{static_cast<int>(std::lround(static_cast<float>(base.width) * s)),
                 static_cast<int>(std::lround(static_cast<float>(base.height) * s))};
  if (!usable.empty()) {
    // The room on the screen limits the minimum, or a small screen could never hold the window.
    // The floor of 1 covers a frame as large as the screen.
    min.width = std::max(1, std::min(min.width, usable.width - frame.left - frame.right));
    min.height = std::max(1, std::min(min.height, usable.height - frame.top - frame.bottom));
  }
  return min;
}

WindowRect screenOf(const WindowRect& content, const FrameInsets& frame, const std::vector<WindowRect>& screens) {
  if (screens.empty()) return {};
  const WindowRect outer = outerRect(content, frame);
  const WindowRect* best = &screens.front();
  std::int64_t most = 0;
  for (const WindowRect& screen : screens) {
    const std::int64_t area = overlap(outer, screen);
    // Strictly greater, so the earlier of two equal screens is kept; with no overlap anywhere the
    // first screen is the answer.
    if (area > most) {
      most = area;
      best = &screen;
    }
  }
  return *best;
}

WindowRect fitOnScreens(const WindowRect& content, const FrameInsets& frame, const std::vector<WindowRect>& screens,
                        WindowSize minimum) {
  if (screens.empty() || content.empty()) return content;
  const WindowRect outer = outerRect(content, frame);
  bool touches = false;
  for (const WindowRect& screen : screens) touches = touches || overlap(outer, screen) > 0;
  const WindowRect screen = screenOf(content, frame, screens);

  const int maxW = std::max(1, screen.width - frame.left - frame.right);
  const int maxH = std::max(1, screen.height - frame.top - frame.bottom);
  WindowSize size{content.width, content.height};
  if (size.width > maxW || size.height > maxH) {
    // Shrunk as a whole, so that the table keeps its shape and orientation;
    // the side that limits it gets the whole room.
    const std::int64_t w = size.width;
    const std::int64_t h = size.height;
    // Tests w / maxW > h / maxH without dividing. For 1600x1200 in a room of 1000x900, 1440000 >
    // 1200000, so the width becomes 1000 and the height 750.
    if (w * maxH > h * maxW) {
      size.width = maxW;
      size.height = static_cast<int>(std::max<std::int64_t>(1, h * maxW / w));
    } else {
      size.height = maxH;
      size.width = static_cast<int>(std::max<std::int64_t>(1, w * maxH / h));
    }
  }
  // Raising a side to the minimum can change the proportions kept above; the room on the screen
  // still has the last word.
  size.width = std::min(maxW, std::max(size.width, minimum.width));
  size.height = std::min(maxH, std::max(size.height, minimum.height));

  if (!touches) return centredOn(screen, size, frame);
  const int outerW = size.width + frame.left + frame.right;
  const int outerH = size.height + frame.top + frame.bottom;
  // A size that changed keeps its centre, then the whole frame goes onto the screen.
  const int cx = outer.x + (content.width - size.width) / 2;
  const int cy = outer.y + (content.height - size.height) / 2;
  // The inner min pulls the far edge in and the outer max then holds the near edge. With a screen
  // 1920 wide at 0 and an outer width of 802, 1500 becomes 1118 and -50 becomes 0.
  const int ox = std::max(screen.x, std::min(cx, screen.x + screen.width - outerW));
  const int oy = std::max(screen.y, std::min(cy, screen.y + screen.height - outerH));
  return {ox + frame.left, oy + frame.top, size.width, size.height};
}

StartPlan planStart(const std::optional<WindowState>& stored, const std::vector<WindowRect>& screens, float scale) {
  StartPlan plan;
  const bool frameKnown = stored && stored->frame;
  const FrameInsets guess = frameKnown ? *stored->frame : kAssumedFrame;
  const float s = std::max(1.0f, scale);

  WindowRect content;
  bool placed = false;
  if (stored && !stored->content().empty()) {
    content = stored->content();
    plan.maximized = stored->maximized;
    plan.fullScreen = stored->fullScreen;
    placed = true;
    if (!screens.empty()) {
      const WindowRect outer = outerRect(content, guess);
      // A stored place is kept only if the framed window still overlaps some screen. Otherwise
      // just the place is dropped: the size and the maximized and full-screen flags stay.
      placed = std::any_of(screens.begin(), screens.end(), [&](const WindowRect& r) { return overlap(outer, r) > 0; });
    }
  } else {
    content.width = static_cast<int>(std::lround(static_cast<float>(kFirstWindowSize.width) * s));
    content.height = static_cast<int>(std::lround(static_cast<float>(kFirstWindowSize.height) * s));
  }
  if (!placed && !screens.empty()) content = centredOn(screens.front(), {content.width, content.height}, guess);

  const WindowRect screen = screenOf(content, guess, screens);
  content = fitOnScreens(content, guess, screens, minimumWindowSize(isPortrait(content), s, screen, guess));
  plan.content = content;
  plan.exactPlace = placed;
  // A frame this window had before is expected again; with none known the
  // corner asked for is the content's own, which is exact without a window
  // manager and put right once one has drawn its frame.
  const FrameInsets expected = frameKnown || !placed ? guess : FrameInsets{};
  // The request is for the frame's corner, not the content's: content at y 130 under a top inset
  // of 30 asks for 100.
  plan.requestX = content.x - expected.left;
  plan.requestY = content.y - expected.top;
  return plan;
}

std::optional<WindowRect> planSettle(const StartPlan& plan, const WindowRect& actual, const FrameInsets& frame,
                                     const std::vector<WindowRect>& screens, float scale) {
  if (actual.empty()) return std::nullopt;
  WindowRect target = actual;
  // Puts back a shift made by the window manager: if the content was planned at y 130 but appeared
  // at 160, it goes to 130 again. Without an exact place the window stays where it was put, unless
  // it does not fit. The size starts from the actual one, not the plan's.
  if (plan.exactPlace) {
    target.x = plan.content.x;
    target.y = plan.content.y;
  }
  const WindowRect screen = screenOf(target, frame, screens);
  target = fitOnScreens(target, frame, screens, minimumWindowSize(isPortrait(target), scale, screen, frame));
  if (target == actual) return std::nullopt;
  return target;
}

float densityScale(std::optional<float> xftDpi, const char* gdkScale, const char* qtScaleFactor) {
  std::optional<float> scale;
  // The first positive number wins, so GDK_SCALE=0 falls through to the Qt factor. The clamp comes
  // last: GDK_SCALE=0.5 is still chosen and then gives 1. A dpi of 192 gives 2.
  if (const auto gdk = parseNumber(gdkScale); gdk && *gdk > 0) {
    scale = gdk;
  } else if (const auto qt = parseNumber(qtScaleFactor); qt && *qt > 0) {
    scale = qt;
  } else if (xftDpi && *xftDpi > 0) {
    scale = *xftDpi / 96.0f;
  }
  return std::clamp(scale.value_or(1.0f), 1.0f, 4.0f);
}

std::optional<float> parseXftDpi(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi";
  std::optional<float> found;
  while (!resources.empty()) {
    const size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // Moves on before any `continue` below, so that a skipped line cannot be read again.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kName.size()) != kName) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Refuses longer names that merely begin with Xft.dpi.
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    // The last definition wins, as in the resource manager.
    if (const auto value = parseNumber(line); value && *value > 0) found = value;
  }
  return found;
}

// The given rectangle counts as settled at once, so a maximize right afterwards falls back to it.
void NormalFrameTracker::reset(const WindowRect& content, const FrameInsets& frame) {
  settled_ = Seen{0, content, frame};
  recent_.clear();
}

// Times must not go backwards. A sighting waits in recent_ until it is more than kSettleMs old,
// then replaces settled_; when several have aged, the newest of them remains.
void NormalFrameTracker::sawNormal(unsigned ms, const WindowRect& content, const FrameInsets& frame) {
  if (content.empty()) return;
  // Differences of unsigned times stay right across SDL's 49-day wrap.
  while (!recent_.empty() && ms - recent_.front().ms > kSettleMs) {
    settled_ = recent_.front();
    recent_.pop_front();
  }
  recent_.push_back(Seen{ms, content, frame});
}

// Promotes what has aged, then drops the younger sightings, because a size reported just before
// the maximize may already be the enlarged one. content() and frame() then return the settled
// pair.
void NormalFrameTracker::sawMaximized(unsigned ms) {
  while (!recent_.empty() && ms - recent_.front().ms > kSettleMs) {
    settled_ = recent_.front();
    recent_.pop_front();
  }
  recent_.clear();
}

const WindowRect& NormalFrameTracker::content() const {
  return recent_.empty() ? settled_.content : recent_.back().content;
}

// Chooses the same sighting as content(), so the two belong together.
const FrameInsets& NormalFrameTracker::frame() const { return recent_.empty() ? settled_.frame : recent_.back().frame; }

}  // namespace desktop
