#pragma once

namespace engine {

// What the last render() did; tests and the frame benchmark read it.
struct RenderStats {
  bool redrawn = false;    // false: the list equalled the previous one and nothing was drawn
  bool fullFrame = false;  // the whole target was drawn, not only what changed
  int damageRects = 0;
  long long damagedPixels = 0;
  int drawCalls = 0;
  int quads = 0;
  int textureUploads = 0;  // picture uploads and re-uploads
  int cutQuads = 0;        // pictures drawn without what an opaque one over them hides
  int textRasterized = 0;  // labels rasterised this frame (cache misses)
  // The pixels the quads drawn cover within their rectangles, a pixel once
  // a layer: a software rasteriser's work (at least damagedPixels).
  long long quadPixels = 0;
};

}  // namespace engine
