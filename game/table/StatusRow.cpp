/*
 * Computes where each status bar label goes and at what scale, keeping no state between calls.
 * fit() flattens the slots, then tries arrangements from roomiest to tightest, measuring each with
 * totalWidth() and handing the first acceptable one to place(). Both measure through slotWidth()
 * and labelScale(), so the width that was tested is the width that gets laid out.
 */
#include "game/table/StatusRow.h"

#include <algorithm>
#include <cstddef>

namespace statusrow {
namespace {

enum class Pairs { SideBySide, Stacked };

// The labels still standing, slot by slot, as indices into the flat list.
using Live = std::vector<std::vector<size_t>>;

using Flat = std::vector<Label>;

// The scale at which a label takes one of the two lines of a stacked pair.
float stackScale(const Label& label, const Bar& bar) {
  // With a bar 40 high each line has 20, so a label 25 high gets scale 0.8; one that already fits
  // is not enlarged.
  const float room = bar.height / 2;
  return label.height > room && label.height > 0 ? room / label.height : 1.0f;
}

float labelScale(const Flat& flat, const Live::value_type& slot, size_t index, Pairs pairs, const Bar& bar) {
  return slot.size() > 1 && pairs == Pairs::Stacked ? stackScale(flat[index], bar) : 1.0f;
}

// A slot's width at scale 1 of the arrangement.
float slotWidth(const Flat& flat, const Live::value_type& slot, Pairs pairs, const Bar& bar, const Spacing& spacing) {
  float width = 0.0f;
  for (size_t k = 0; k < slot.size(); ++k) {
    const size_t i = slot[k];
    const float w = flat[i].width * labelScale(flat, slot, i, pairs, bar);
    if (slot.size() > 1 && pairs == Pairs::Stacked) {
      // Stacked labels share the same horizontal room, so the wider one sets the slot's width.
      width = std::max(width, w);
    } else {
      width += w + (k > 0 ? spacing.pairGap : 0.0f);
    }
  }
  return width;
}

float totalWidth(const Flat& flat, const Live& live, Pairs pairs, const Bar& bar, const Spacing& spacing) {
  float sum = 0.0f;
  for (const auto& slot : live) sum += slotWidth(flat, slot, pairs, bar, spacing);
  return sum;
}

// Spreads the slots over a row of `rowWidth` centred on the bar, everything
// at `scale` times its arrangement's size.
void place(const Flat& flat, const Live& live, Pairs pairs, float scale, float rowWidth, const Bar& bar,
           const Spacing& spacing, std::vector<Placement>& out) {
  const auto n = static_cast<float>(live.size());
  const float used = scale * totalWidth(flat, live, pairs, bar, spacing);
  // Each slot's share of the spare room, half on either side of it. fit() counts one gap per slot,
  // so a row that fits leaves at least that much here.
  const float share = std::max(0.0f, (rowWidth - 2 * spacing.margin - used) / n);
  float x = (bar.width - rowWidth) / 2 + spacing.margin + share / 2;
  for (const auto& slot : live) {
    const float width = scale * slotWidth(flat, slot, pairs, bar, spacing);
    const bool stacked = slot.size() > 1 && pairs == Pairs::Stacked;
    float cursor = x;
    for (size_t k = 0; k < slot.size(); ++k) {
      const size_t i = slot[k];
      Placement& p = out[i];
      p.shown = true;
      p.scale = scale * labelScale(flat, slot, i, pairs, bar);
      const float w = flat[i].width * p.scale;
      if (stacked) {
        // Each takes half the bar's height, the first above.
        p.x = x + width / 2;
        p.y = k == 0 ? bar.height * 0.75f : bar.height * 0.25f;
      } else {
        // The first text ends where its room ends, the second starts where
        // its room starts.
        const float text = flat[i].textWidth > 0 ? std::min(flat[i].textWidth * p.scale, w) : w;
        if (k > 0) cursor += spacing.pairGap * scale;
        const bool hugRight = slot.size() > 1 && k == 0;
        // Both texts lean towards the pair's gap. With rooms 100 and 80, texts 60 and 40 and a gap
        // of 12 at scale 1 from 0, the middles are 70 and 132, leaving exactly 12 between the
        // texts.
        p.x = hugRight ? cursor + w - text / 2 : (slot.size() > 1 ? cursor + text / 2 : cursor + w / 2);
        p.y = bar.lineY;
        cursor += w;
      }
    }
    x += width + share;
  }
}

}  // namespace

std::vector<Placement> fit(const std::vector<Slot>& slots, const Bar& bar, const Spacing& spacing) {
  Flat flat;
  std::vector<size_t> slotOf;
  int maxRank = 0;
  for (size_t s = 0; s < slots.size(); ++s) {
    for (const Label& label : slots[s].labels) {
      flat.push_back(label);
      slotOf.push_back(s);
      maxRank = std::max(maxRank, label.dropRank);
    }
  }
  // Placements start as not shown, so a dropped label needs no further work.
  std::vector<Placement> out(flat.size());

  for (int limit = maxRank; limit >= 0; --limit) {
    Live live(slots.size());
    for (size_t i = 0; i < flat.size(); ++i) {
      // A pair that loses one label here is treated as a single label from now on, centred and at
      // full size.
      if (flat[i].dropRank <= limit) live[slotOf[i]].push_back(i);
    }
    // Emptied slots must go, or they would still claim a gap and a share of the row.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& slot) { return slot.empty(); }), live.end());
    if (live.empty()) return out;
    const bool anyPair = std::any_of(live.begin(), live.end(), [](const auto& slot) { return slot.size() > 1; });
    const float gaps = static_cast<float>(live.size()) * spacing.gap + 2 * spacing.margin;

    for (Pairs pairs : {Pairs::SideBySide, Pairs::Stacked}) {
      if (pairs == Pairs::Stacked && !anyPair) continue;
      const float need = totalWidth(flat, live, pairs, bar, spacing) + gaps;
      if (need <= bar.width) {
        place(flat, live, pairs, 1.0f, std::min(bar.width, std::max(bar.rowWidth, need)), bar, spacing, out);
        return out;
      }
    }
    const Pairs pairs = anyPair ? Pairs::Stacked : Pairs::SideBySide;
    const float sum = totalWidth(flat, live, pairs, bar, spacing);
    // Gaps and margins don't shrink, only labels do: a bar of 400 with two 200-wide slots and
    // default spacing leaves 336, giving 0.84.
    const float scale = sum > 0 ? std::max(0.0f, bar.width - gaps) / sum : 1.0f;
    // At limit 0 nothing more can be dropped, so any scale is accepted, even below minScale.
    if (scale >= spacing.minScale || limit == 0) {
      place(flat, live, pairs, std::min(scale, 1.0f), bar.width, bar, spacing, out);
      return out;
    }
  }
  return out;
}

}  // namespace statusrow
