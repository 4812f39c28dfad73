#include "engine/backend/web/WebBackend.h"

#include <SDL.h>
#include <SDL_opengles2.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/tasks/TaskPool.h"

// WebGL 2 takes the packed format core ES 3 names; WebGL 1 has only its own
// DEPTH_STENCIL, and both want it at the combined attachment point (WebGL 1
// refuses the separate depth and stencil attachments of one buffer).
#ifndef GL_DEPTH24_STENCIL8
#define GL_DEPTH24_STENCIL8 0x88F0
#endif
#ifndef GL_DEPTH_STENCIL
#define GL_DEPTH_STENCIL 0x84F9
#endif
#ifndef GL_DEPTH_STENCIL_ATTACHMENT
#define GL_DEPTH_STENCIL_ATTACHMENT 0x821A
#endif

namespace engine {
namespace {

WebBackend* g_instance = nullptr;

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

}  // namespace

std::unique_ptr<WebBackend> WebBackend::create(const std::string& canvas) {
  if (g_instance != nullptr) {
    logError("WebBackend: a backend already exists; the page has one canvas");
    return nullptr;
  }
  std::unique_ptr<WebBackend> b(new WebBackend());
  g_instance = b.get();
  if (!b->init(canvas)) return nullptr;
  // A worker's answer must wake a loop that waits on a long timer; the
  // frame is asked for on the page's own thread.
  TaskPool::getInstance().setMainThreadWaker(
      [] { emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, reinterpret_cast<void*>(&WebBackend::wake)); });
  return b;
}

bool WebBackend::init(const std::string& canvas) {
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    logError("WebBackend: SDL video does not start: %s", SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  // SDL takes the canvas's CSS box (set by the page) as the window's size
  // once it sees the canvas is sized from outside; the numbers here only
  // start it.
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(canvas.c_str(), &cssWidth, &cssHeight);
  const int width = std::max(1, static_cast<int>(cssWidth));
  const int height = std::max(1, static_cast<int>(cssHeight));
  window_ = SDL_CreateWindow("FreeCell", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    logError("WebBackend: no canvas window: %s", SDL_GetError());
    return false;
  }
  if (!createContext()) return false;

  renderer_ = GlRenderer::create();
  if (!renderer_) return false;
  syncTarget();
  if (fbo_ == 0) return false;
  audio_ = std::make_unique<SdlAudioPlayer>(true);
  SDL_AddEventWatch(&WebBackend::watchEvent, this);
  const Size frame = getFrameSize();
  logInfo("WebBackend: WebGL %d (%s), %dx%d px at %.2f pixels a CSS pixel", webGlVersion_,
          reinterpret_cast<const char*>(glGetString(GL_VERSION)), static_cast<int>(frame.width),
          static_cast<int>(frame.height), emscripten_get_device_pixel_ratio());
  return true;
}

bool WebBackend::createContext() {
  // The canvas itself needs no depth, stencil or alpha: frames are drawn
  // into the framebuffer object, which has its own, and copied over whole.
  // An opaque canvas also keeps the page from showing through.
  for (int major : {3, 2}) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ != nullptr) {
      webGlVersion_ = major == 3 ? 2 : 1;
      SDL_GL_MakeCurrent(window_, context_);
      return true;
    }
  }
  logError("WebBackend: no WebGL context: %s", SDL_GetError());
  return false;
}

WebBackend::~WebBackend() {
  if (TaskPool* pool = TaskPool::existingInstance()) pool->setMainThreadWaker(nullptr);
  if (timer_ != 0) emscripten_clear_timeout(timer_);
  SDL_DelEventWatch(&WebBackend::watchEvent, this);
  audio_.reset();
  if (context_ != nullptr) {
    renderer_.reset();
    destroyCanvasTarget();
    SDL_GL_DeleteContext(context_);
  }
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(kSubsystems);
  g_instance = nullptr;
}

bool WebBackend::createCanvasTarget(int width, int height) {
  destroyCanvasTarget();
  width = std::max(1, width);
  height = std::max(1, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenTextures(1, &fboColor_);
  glBindTexture(GL_TEXTURE_2D, fboColor_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor_, 0);
  glGenRenderbuffers(1, &fboDepthStencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepthStencil_);
  glRenderbufferStorage(GL_RENDERBUFFER, webGlVersion_ >= 2 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_STENCIL, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fboDepthStencil_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    logError("WebBackend: canvas framebuffer %dx%d incomplete (0x%x)", width, height, status);
    destroyCanvasTarget();
    return false;
  }
  fboWidth_ = width;
  fboHeight_ = height;
  return true;
}

void WebBackend::destroyCanvasTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (fboColor_) glDeleteTextures(1, &fboColor_);
  if (fboDepthStencil_) glDeleteRenderbuffers(1, &fboDepthStencil_);
  fbo_ = fboColor_ = fboDepthStencil_ = 0;
  fboWidth_ = fboHeight_ = 0;
}

Size WebBackend::getFrameSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void WebBackend::syncTarget() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  mapper_.setWindowSize(ww, wh);
  mapper_.setPixelRatio(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f);
  if ((fbo_ == 0 || pw != fboWidth_ || ph != fboHeight_) && !createCanvasTarget(pw, ph)) return;
  renderer_->setTarget(fbo_, fboWidth_, fboHeight_, true);
}

void WebBackend::setFrameSize(int width, int height) {
  logInfo("WebBackend: the page sizes the canvas; %dx%d px was asked for and not taken", width, height);
}

void WebBackend::setWindowTitle(const std::string& title) {
  // The window's title is the page's.
  emscripten_set_window_title(title.c_str());
}

void WebBackend::handleEvent(const SDL_Event& e, std::vector<InputEvent>& out) {
  // Full screen is the page's (F11 and its button), done in the key's own
  // handler, where the browser allows it; the mapper drops the key.
  const bool redraw = mapper_.translate(e, out);
  if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncTarget();
  if (redraw) renderer_->invalidate();
}

void WebBackend::pollInput(std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handleEvent(e, out);
}

double WebBackend::now() const { return emscripten_get_now() / 1000.0; }

void WebBackend::present() {
  renderer_->redrawIfInvalidated();
  if (renderer_->hasUnpresentedFrame()) {
    renderer_->copyTextureTo(fboColor_, 0, fboWidth_, fboHeight_);
    renderer_->markPresented();
  }
  // What the cache holds for frames to come goes up while the page waits
  // for its next frame.
  renderer_->uploadAhead();
}

// --- the frame loop ----------------------------------------------------------

void WebBackend::startFrameLoop(std::function<double()> turn) {
  turn_ = std::move(turn);
  requestFrame();
}

void WebBackend::wake() {
  if (g_instance != nullptr && g_instance->turn_) g_instance->requestFrame();
}

void WebBackend::requestFrame() {
  if (timer_ != 0) {
    emscripten_clear_timeout(timer_);
    timer_ = 0;
  }
  if (framePending_) return;
  framePending_ = true;
  emscripten_request_animation_frame(&WebBackend::onFrame, this);
}

void WebBackend::sleepFor(double seconds) {
  if (timer_ != 0) emscripten_clear_timeout(timer_);
  timer_ = emscripten_set_timeout(&WebBackend::onTimer, std::ceil(seconds * 1000.0), this);
}

int WebBackend::onFrame(double, void* self) {
  auto* backend = static_cast<WebBackend*>(self);
  backend->framePending_ = false;
  backend->turn();
  return 0;  // each frame is asked for anew
}

void WebBackend::onTimer(void* self) {
  auto* backend = static_cast<WebBackend*>(self);
  backend->timer_ = 0;
  backend->requestFrame();
}

int WebBackend::watchEvent(void* self, SDL_Event*) {
  // SDL queues the page's events from their own handlers; the loop that
  // waits for them is woken here and reads them at its next frame.
  static_cast<WebBackend*>(self)->requestFrame();
  return 0;
}

// The application's turn, then the next frame or a wait: the browser offers
// the frames, so nothing here sleeps.
void WebBackend::turn() {
  if (!turn_) return;
  const double wait = turn_();
  if (wait < 0) return;
  if (wait > 0) {
    sleepFor(wait);
  } else {
    requestFrame();
  }
}

}  // namespace engine
