#pragma once

namespace engine {

// The surface asked of a platform that draws with GL. Bits per channel (0:
// don't care). The game chooses it (Application::initGLContextAttrs) and the
// host hands it to the backend that makes the window.
struct GLContextAttrs {
  int red = 8;
  int green = 8;
  int blue = 8;
  int alpha = 8;
  int depth = 24;
  int stencil = 8;
};

}  // namespace engine
