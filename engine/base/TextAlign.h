#pragma once

#include <cstdint>

namespace engine {

// Where lines sit in a label's area: the font lays them out, the scene
// records them in its draw list, the renderer places the raster by them.
enum class TextHAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Center, Bottom };

}  // namespace engine
