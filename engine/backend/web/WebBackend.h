#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/backend/sdl/GlRenderer.h"
#include "engine/backend/sdl/SdlAudioPlayer.h"
#include "engine/backend/sdl/SdlInputMapper.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// The browser platform: SDL's Emscripten port on the page's canvas, a WebGL
// context (WebGL 2 where the browser has it, else WebGL 1), the GL renderer,
// SDL's input, and SDL audio (Web Audio) through our own mixer.
//
// The page sizes the canvas (its CSS box follows the window) and SDL turns
// that box into drawing-buffer pixels at the device pixel ratio, reporting
// each change as a window-size change. A canvas does not keep its pixels
// between frames, so frames are drawn into a framebuffer object, the
// canvas, which present() copies to the page's canvas whenever a frame was
// drawn; a frame with nothing new draws nothing, and the browser keeps
// showing the last one.
//
// One instance at a time: SDL and the GL context are process-wide.
class WebBackend : public Backend {
 public:
  // `canvas` is the page's canvas element, as a CSS selector. Null plus one
  // log line when SDL or a WebGL context cannot be had.
  static std::unique_ptr<WebBackend> create(const std::string& canvas = "#canvas");
  ~WebBackend() override;
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  Size getFrameSize() const override;
  // The page owns the canvas's size: a request is logged and left alone.
  void setFrameSize(int width, int height) override;
  Renderer* getRenderer() override { return renderer_.get(); }
  AudioPlayer& getAudioPlayer() override { return *audio_; }
  void pollInput(std::vector<InputEvent>& out) override;
  double now() const override;
  void present() override;
  std::string name() const override { return "web"; }
  void setWindowTitle(const std::string& title) override;

  GlRenderer& getGlRenderer() { return *renderer_; }
  int getWebGlVersion() const { return webGlVersion_; }

  // The page's frame loop: `turn` once per animation frame the browser
  // offers (it paces them; nothing here sleeps). A turn answers how long
  // nothing needs doing: 0, the next frame; more, the loop asks for no
  // frames at all and waits on a timer that long or for input, whichever
  // comes first; less than 0, the engine has ended and the loop stops. The
  // loop goes on after this returns, for as long as the page lives. The
  // host hands it the application's turn (Application::turn).
  void startFrameLoop(std::function<double()> turn);
  // Any code on the page's thread: the loop runs a turn at the next frame
  // even if it was waiting (something outside SDL's input, such as a
  // script's command or a chosen photo, has work for it).
  static void wake();

 private:
  WebBackend() = default;
  bool init(const std::string& canvas);
  bool createContext();
  bool createCanvasTarget(int width, int height);
  void destroyCanvasTarget();
  void syncTarget();
  void handleEvent(const SDL_Event& e, std::vector<InputEvent>& out);
  void turn();
  void requestFrame();
  void sleepFor(double seconds);
  static int onFrame(double time, void* self);
  static void onTimer(void* self);
  static int watchEvent(void* self, SDL_Event* e);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool videoStarted_ = false;
  int webGlVersion_ = 0;

  unsigned fbo_ = 0;
  unsigned fboColor_ = 0;
  unsigned fboDepthStencil_ = 0;
  int fboWidth_ = 0;
  int fboHeight_ = 0;

  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<SdlAudioPlayer> audio_;
  SdlInputMapper mapper_;

  // The frame loop's state.
  std::function<double()> turn_;
  bool framePending_ = false;
  long timer_ = 0;  // 0: no timer pending
};

}  // namespace engine
