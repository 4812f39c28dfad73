#include "game/table/StatusRow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The status bar's fit as arithmetic: labels as boxes, a bar, placements.
namespace {

using statusrow::Bar;
using statusrow::Label;
using statusrow::Placement;
using statusrow::Slot;

constexpr float kTol = 1e-3f;

// Score, time and moves, then a pair: a deal (given way first) and a mark.
std::vector<Slot> bar(float core, float deal, float mark) {
  return {{{{core, 30, 0}}}, {{{core, 30, 0}}}, {{{core, 30, 0}}}, {{{deal, 24, 2, deal}, {mark, 24, 1, mark}}}};
}

struct Box {
  float x0, x1, y0, y1;
};

Box boxOf(const Label& label, const Placement& p) {
  const float w = (label.textWidth > 0 ? label.textWidth : label.width) * p.scale;
  const float h = label.height * p.scale;
  return {p.x - w / 2, p.x + w / 2, p.y - h / 2, p.y + h / 2};
}

// Every shown label inside the bar and clear of every other one.
void expectApart(const std::vector<Slot>& slots, const Bar& b, const std::vector<Placement>& placed) {
  std::vector<Box> boxes;
  size_t i = 0;
  for (const Slot& slot : slots) {
    for (const Label& label : slot.labels) {
      const Placement& p = placed[i++];
      if (!p.shown) continue;
      const Box box = boxOf(label, p);
      EXPECT_GE(box.x0, -kTol) << "label " << i - 1;
      EXPECT_LE(box.x1, b.width + kTol) << "label " << i - 1;
      EXPECT_GE(box.y0, -kTol) << "label " << i - 1;
      EXPECT_LE(box.y1, b.height + kTol) << "label " << i - 1;
      for (const Box& other : boxes) {
        const bool apart = box.x1 <= other.x0 + kTol || other.x1 <= box.x0 + kTol || box.y1 <= other.y0 + kTol ||
                           other.y1 <= box.y0 + kTol;
        EXPECT_TRUE(apart) << "label " << i - 1 << " overlaps an earlier one";
      }
      boxes.push_back(box);
    }
  }
}

TEST(StatusRowTest, LabelsGiveWayInOrderAsTheBarNarrows) {
  struct Case {
    const char* name;
    float barWidth;
    // Expected: the pair stacked (same x), the scale of the core labels, and
    // which of the deal and the mark are still shown.
    bool stacked;
    float coreScale;
    bool deal, mark;
  };
  // Core labels 100 wide, the deal 160, the mark 80; gaps 24, margins 8, a
  // stacked line 20 high (the labels' 24 shrink to 5/6).
  const float stacked = 300 + 160 * 5 / 6.0f;
  const Case cases[] = {
      {"room for all in a row", 700, false, 1.0f, true, true},  // 300 + 252 + 4 × 24 + 16
      {"the pair stacks", 600, true, 1.0f, true, true},
      {"everything shrinks", 500, true, (500 - 112) / stacked, true, true},
      {"the deal gives way", 420, false, (420 - 112) / 380.0f, false, true},
      {"then the mark", 380, false, (380 - 88) / 300.0f, false, false},
      {"the core shrinks as far as it must", 150, false, (150 - 88) / 300.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Slot> slots = bar(100, 160, 80);
    Bar b;
    b.width = c.barWidth;
    b.rowWidth = c.barWidth;
    b.height = 40;
    b.lineY = 21;
    const std::vector<Placement> placed = statusrow::fit(slots, b);
    ASSERT_EQ(placed.size(), 5u);
    for (int core = 0; core < 3; ++core) {
      EXPECT_TRUE(placed[static_cast<size_t>(core)].shown);
      EXPECT_NEAR(placed[static_cast<size_t>(core)].scale, c.coreScale, 1e-3f);
    }
    EXPECT_EQ(placed[3].shown, c.deal);
    EXPECT_EQ(placed[4].shown, c.mark);
    if (c.deal && c.mark) {
      EXPECT_EQ(placed[3].x == placed[4].x, c.stacked);
    }
    expectApart(slots, b, placed);
  }
}

TEST(StatusRowTest, SlotsSpreadOverTheRowAndAWideBarKeepsThemToIt) {
  // Three equal labels on a 1280 row in the middle of a 2000 bar: equal room
  // around each, the row's middle on the bar's.
  const std::vector<Slot> slots = {{{{100, 30, 0}}}, {{{100, 30, 0}}}, {{{100, 30, 0}}}};
  Bar b;
  b.width = 2000;
  b.rowWidth = 1280;
  b.height = 45;
  b.lineY = 24;
  const std::vector<Placement> placed = statusrow::fit(slots, b);
  const float share = (1280 - 16 - 300) / 3.0f;
  const float left = (2000 - 1280) / 2 + 8;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(placed[i].x, left + share / 2 + 50 + static_cast<float>(i) * (100 + share), kTol) << i;
    EXPECT_FLOAT_EQ(placed[i].y, 24);
    EXPECT_FLOAT_EQ(placed[i].scale, 1);
  }
  // Labels too wide for the row borrow from the rest of the bar before
  // anything gives way.
  const std::vector<Slot> wide = {{{{500, 30, 0}}}, {{{500, 30, 0}}}, {{{500, 30, 0}}}};
  const std::vector<Placement> spread = statusrow::fit(wide, b);
  for (const Placement& p : spread) EXPECT_FLOAT_EQ(p.scale, 1);
  expectApart(wide, b, spread);
}

TEST(StatusRowTest, APairSideBySideStandsTogetherInItsRoom) {
  // The mark keeps room for its widest text (150) but shows a short one (90):
  // the two texts meet at the pair's gap, the spare room falls outside.
  const std::vector<Slot> slots = {{{{60, 24, 2, 60}, {150, 24, 1, 90}}}};
  Bar b;
  b.width = 400;
  b.rowWidth = 400;
  b.height = 45;
  b.lineY = 24;
  const std::vector<Placement> placed = statusrow::fit(slots, b);
  const float deal = placed[0].x + 30;  // its right edge
  const float mark = placed[1].x - 45;  // its left edge
  EXPECT_NEAR(mark - deal, 12, kTol);
  // Nothing stands: the slots are empty or every label has gone.
  EXPECT_TRUE(statusrow::fit({}, b).empty());
}

}  // namespace
