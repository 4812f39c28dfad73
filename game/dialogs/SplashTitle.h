#pragma once

#include <string>

#include "engine/resources/Image.h"

// The splash's title, drawn in the player's language as the logo picture
// once drew it: letters filled with gold from light to deep, ringed by a
// cream line and a wide brown rim, over a soft shadow. Composed once on the
// CPU into a picture at the screen's density, so the splash draws each line
// as one quad however many layers make it.
namespace splashtitle {

// The look, in design units.
inline constexpr float kCreamLine = 2.0f;
inline constexpr float kBrownRim = 5.5f;
inline constexpr float kShadowRim = 8.0f;
inline constexpr float kShadowDrop = 3.0f;
inline constexpr float kShadowAlpha = 0.35f;

// `words` in the engine's font at `fontSize` (smaller where it would be
// wider than `maxWidth`), at `pixelsPerUnit`. The picture's rows run top to
// bottom; its text block is centred in it, with room for the rim and the
// shadow on every side. Empty when there is nothing to draw.
engine::Image drawLine(const std::string& words, float fontSize, float maxWidth, float pixelsPerUnit);

}  // namespace splashtitle
