#pragma once

#include <vector>

// How the labels of the status bar share its width: arithmetic on measured
// boxes, so that every window shape and every language is fitted by the same
// rule instead of by places chosen for one text. No table, no engine.
//
// The labels stand in slots along one row, spread so that the room left over
// falls evenly around the slots. Where the row is too short, in this order:
// the two labels of a pair stand one above the other instead of side by
// side; every label shrinks (down to Spacing::minScale); the label that gives
// way first is dropped and the fit starts over. Labels that never give way
// shrink as far as they must.
namespace statusrow {

// One label at full size, measured for the widest text it is expected to
// show, and for the text it shows now (0: as wide). `dropRank` 0: never
// dropped; otherwise the highest rank goes first.
struct Label {
  float width = 0.0f;
  float height = 0.0f;
  int dropRank = 0;
  float textWidth = 0.0f;
};

// One place along the row: a single label, or a pair. Side by side, the
// texts of a pair stand close together in the room kept for them; a single
// label or a stacked pair is centred in its room.
struct Slot {
  std::vector<Label> labels;
};

struct Bar {
  float width = 0.0f;  // the whole bar
  // The labels spread over this much of it, centred, as long as they fit in
  // it; a wider bar lends them the rest only when they need it.
  float rowWidth = 0.0f;
  float height = 0.0f;
  float lineY = 0.0f;  // where a single line of labels has its middle
};

struct Spacing {
  float margin = 8.0f;    // kept free at each end of the row
  float gap = 24.0f;      // at least this between two slots
  float pairGap = 12.0f;  // between the two labels of a pair side by side
  float minScale = 0.75f;
};

struct Placement {
  float x = 0.0f;  // the label's middle, from the bar's left edge
  float y = 0.0f;
  float scale = 1.0f;
  bool shown = false;  // false: dropped
};

// One placement per label, slot by slot, in the slots' order.
std::vector<Placement> fit(const std::vector<Slot>& slots, const Bar& bar, const Spacing& spacing = {});

}  // namespace statusrow
