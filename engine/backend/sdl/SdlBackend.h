#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/backend/GLContextAttrs.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlAudioPlayer.h"
#include "engine/backend/sdl/SdlInputMapper.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct SdlBackendConfig {
  std::string title = "FreeCell";
  // Window size in window coordinates (pixels except on high-density screens).
  int width = 360;
  int height = 640;
  // Below this the table's cards and buttons get too small to hit; 360 on
  // both sides allows the narrowest portrait and the flattest landscape.
  int minWidth = 360;
  int minHeight = 360;
  bool resizable = true;
  // The surface to ask for: what the application chose
  // (Application::getGLContextAttrs()).
  GLContextAttrs surface;
  // Made hidden, for the caller to size and place before it shows it
  // (SDL_ShowWindow): a window placed once shown is seen to jump.
  bool hidden = false;
  // Draw with no display through SDL's offscreen video driver (EGL). Also
  // chosen when SDL_VIDEODRIVER=offscreen is set in the environment.
  bool offscreen = false;
  bool vsync = true;
  bool audio = true;
  // present() keeps the loop at this pace when no vsync swap did: while
  // nothing changes it sleeps instead of spinning. 0 turns pacing off.
  double frameInterval = 1.0 / 60.0;
  // Rasteriser threads for Mesa's software renderer (llvmpipe), unless
  // LP_NUM_THREADS is already set; 0 rasterises on the thread that draws,
  // -1 leaves the driver's own choice (one a core). Frames here redraw a
  // few card-sized rectangles, and handing them to threads costs more than
  // the drawing: on 15 cores the launch took 3.2 s of CPU with one a core
  // and 2.3 s with two, and a frame of a dragged card costs about a fifth
  // less CPU with none than with two (BM_DrawDragFrame). Other drivers
  // ignore it.
  int softwareRasterThreads = 0;
};

// What the GL context was granted (the game asks for RGBA 8-8-8-8, depth 24,
// stencil 8 on OpenGL ES 2).
struct SurfaceInfo {
  int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
  int majorVersion = 0, minorVersion = 0;
  bool vsync = false;
  std::string glVersion;
  std::string glRenderer;
};

// The desktop platform: one SDL2 window with an OpenGL ES 2 context, the GL
// renderer, SDL input, SDL audio through our own mixer (silent where no
// device opens) and SDL's performance counter as the clock.
//
// Offscreen (no display), frames are drawn into a framebuffer object of the
// frame size, which follows setFrameSize(); the window's pbuffer only hosts
// the context. Windowed, the back buffer must keep its pixels for frames to
// draw only what changed: where GLX offers GLX_MESA_copy_sub_buffer, frames
// are drawn into the window's back buffer and present() copies the damaged
// rectangles to the front (a swap would destroy the back buffer); elsewhere
// frames are drawn into a framebuffer object, the canvas, which present()
// copies to the back buffer before swapping.
//
// One instance at a time: SDL and the GL context are process-wide.
class SdlBackend : public Backend {
 public:
  // Null plus one log line when no window or GL ES 2 context can be made.
  // Audio never makes this fail.
  static std::unique_ptr<SdlBackend> create(const SdlBackendConfig& config = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  Size getFrameSize() const override;
  // Pixels; the window resizes (offscreen: the framebuffer object).
  void setFrameSize(int width, int height) override;
  Renderer* getRenderer() override { return renderer_.get(); }
  AudioPlayer& getAudioPlayer() override { return *audio_; }
  void pollInput(std::vector<InputEvent>& out) override;
  double now() const override;
  // Swaps only when a new frame was drawn, then waits out the rest of the
  // frame interval unless a vsync swap already did.
  void present() override;
  // SDL's event wait: the thread sleeps in the kernel, no polling.
  void waitForInput(double seconds) override;
  void setWindowTitle(const std::string& title) override;
  std::string name() const override { return offscreen_ ? "sdl-offscreen" : "sdl"; }

  GlRenderer& getGlRenderer() { return *renderer_; }
  SdlAudioPlayer& getSdlAudioPlayer() { return *audio_; }
  // Writes the last rendered frame as a PNG (SDL2_image). False plus one log
  // line when there is no frame or the file cannot be written.
  bool saveScreenshot(const std::string& pngPath);
  bool isOffscreen() const { return offscreen_; }
  enum class PresentMode { Offscreen, CopySubBuffer, Canvas };
  PresentMode getPresentMode() const { return presentMode_; }
  SDL_Window* getWindow() const { return window_; }
  // Called with every window event pollInput takes from SDL's queue, after
  // the backend has followed it: outside SDL's own event dispatch, so the
  // listener may move or resize the window.
  void setWindowEventListener(std::function<void(const SDL_Event&)> listener) {
    windowEventListener_ = std::move(listener);
  }
  const SurfaceInfo& getSurfaceInfo() const { return surface_; }
  void setFrameInterval(double seconds) { frameInterval_ = seconds; }
  // Full screen on the window's display (F11, Alt+Enter), or back.
  void toggleFullScreen();
  // Brings the window to the front, restored first when it is minimised.
  void raiseWindow();
  // Any thread: raiseWindow() on the main thread at its next pollInput; a
  // loop waiting for input wakes for it. False when no backend runs.
  static bool requestRaise();
  // Any thread: a loop waiting for input wakes (the task pool calls it when
  // a main-thread callback is ready). Nothing when no backend runs.
  static void wakeUp();

  // What pollInput does with each queued SDL event; public so tests can
  // feed synthetic events without the queue.
  void handleEvent(const SDL_Event& e, std::vector<InputEvent>& out);

 private:
  SdlBackend() = default;
  bool init(const SdlBackendConfig& config);
  bool createOffscreenTarget(int width, int height);
  void destroyOffscreenTarget();
  // tellMapper false leaves the input mapper's idea of the window size alone.
  void syncTarget(bool tellMapper = true);
  void pace(bool vsyncSwapped);
  bool findCopySubBuffer();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool videoStarted_ = false;
  bool forcedOffscreen_ = false;
  bool offscreen_ = false;
  SurfaceInfo surface_;
  PresentMode presentMode_ = PresentMode::Canvas;
  // glXCopySubBufferMESA and what it needs, from the GLX library SDL loaded
  // (we do not link GLX ourselves).
  void* glxLibrary_ = nullptr;
  void (*copySubBuffer_)(void* display, unsigned long drawable, int x, int y, int w, int h) = nullptr;
  void* glxDisplay_ = nullptr;
  unsigned long glxDrawable_ = 0;
  // The window changed size since the last present: the driver resizes its
  // buffers only at a swap, and copying rectangles of the old back buffer
  // into the new window is refused by the X server (which ends the program).
  bool swapForNewSize_ = false;

  unsigned fbo_ = 0;
  unsigned fboColor_ = 0;
  unsigned fboDepthStencil_ = 0;
  unsigned fboStencil_ = 0;  // only without packed depth-stencil
  int fboWidth_ = 0;
  int fboHeight_ = 0;

  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<SdlAudioPlayer> audio_;
  SdlInputMapper mapper_;
  std::function<void(const SDL_Event&)> windowEventListener_;

  unsigned long long clockStart_ = 0;
  double clockFrequency_ = 1;
  double frameInterval_ = 1.0 / 60.0;
  double nextFrameAt_ = 0;
};

}  // namespace engine
