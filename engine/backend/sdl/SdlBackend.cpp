/*
 * Owns the SDL window and its OpenGL ES 2 context, collects input and puts finished frames on the
 * screen. init() brings up video, window, context, renderer and sound in that order and picks how
 * frames are shown: kept in a framebuffer object (Offscreen), copied by rectangle from the back
 * buffer (CopySubBuffer), or copied whole from a kept texture before a swap (Canvas). syncTarget()
 * keeps the renderer, framebuffer and input mapper in step with the window's size. pollInput()
 * sends events through handleEvent(), and present() shows what is pending, then waits out the
 * frame interval. requestRaise() and wakeUp() reach the loop by posting events.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengles2.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/backend/sdl/X11WindowName.h"
#include "engine/base/Log.h"
#include "engine/tasks/TaskPool.h"

#ifndef GL_DEPTH24_STENCIL8_OES
// Lets the code build with headers that lack the name; createOffscreenTarget() asks the driver at
// run time whether the format can be used.
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace engine {
namespace {

// Claimed in create() by one atomic exchange, so two callers cannot both win, and given back as
// the last step of the destructor.
std::atomic<bool> instanceAlive{false};
// The event requestRaise() posts; 0 while no backend is up.
std::atomic<Uint32> raiseEventType{0};
// The event wakeUp() posts, which only ends a wait.
std::atomic<Uint32> wakeEventType{0};

// SDL counts users per subsystem, so the start and the quit must name the same set.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;

// Matches whole names only: GL_OES_depth_texture must not be found inside
// GL_OES_depth_texture_cube_map. A hit counts when it starts the list or follows a space, and ends
// at a space or the end of the list. Needs a current context; without a list the answer is false.
bool hasExtension(const char* name) {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// glGetString may return null, which a std::string cannot be built from.
const char* glString(GLenum which) {
  const auto* s = reinterpret_cast<const char*>(glGetString(which));
  return s ? s : "";
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlBackendConfig& config) {
  bool expected = false;
  if (!instanceAlive.compare_exchange_strong(expected, true)) {
    logError("SdlBackend: a backend already exists; SDL allows one window and context here");
    return nullptr;
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend());
  // On failure the unique_ptr runs the destructor, which checks what was made before undoing it
  // and also frees the claim for a later create().
  if (!b->init(config)) return nullptr;
  return b;
}

bool SdlBackend::init(const SdlBackendConfig& config) {
  // Read by the driver when it creates its first screen, inside video init.
  if (config.softwareRasterThreads >= 0) {
    // The final 0 keeps a value already set in the environment; a negative setting leaves the
    // variable alone.
    setenv("LP_NUM_THREADS", std::to_string(config.softwareRasterThreads).c_str(), 0);
  }
  if (config.offscreen) {
    // Override priority beats a driver named in the environment. The flag tells the destructor to
    // take the hint back, so a later backend can choose again.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    forcedOffscreen_ = true;
  }
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    logError("SdlBackend: SDL video does not start: %s", SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Asks SDL rather than the config, since the environment can select this driver too.
  offscreen_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;

  // Attributes take effect when the window and context are created, so they are all set before
  // that. The reset drops any left by an earlier context.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  const GLContextAttrs& attrs = config.surface;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (window_ == nullptr) {
    logError("SdlBackend: no window (%s driver): %s", driver ? driver : "no", SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    logError("SdlBackend: no OpenGL ES 2 context (%s driver): %s", driver ? driver : "no", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);

  // Reads back what the driver granted, which may differ from what was asked for.
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &surface_.red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &surface_.green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &surface_.blue);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &surface_.alpha);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &surface_.depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &surface_.stencil);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &surface_.majorVersion);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &surface_.minorVersion);
  surface_.glVersion = glString(GL_VERSION);
  surface_.glRenderer = glString(GL_RENDERER);
  // Offscreen frames go to a framebuffer with its own stencil, so the window's bits do not matter
  // there.
  if (!offscreen_ && surface_.stencil < 8) {
    logWarning("SdlBackend: the window has %d stencil bits; clipping shapes need 8", surface_.stencil);
  }
  // True only if the driver accepted the swap interval; present() relies on it to skip its own
  // wait. When vsync is not wanted, this line never reaches the call and the next one turns it
  // off.
  surface_.vsync = !offscreen_ && config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!offscreen_ && !config.vsync) SDL_GL_SetSwapInterval(0);

  if (config.minWidth > 0 || config.minHeight > 0) {
    // SDL takes only positive minimums, so one given side fills in the other: 0 by 480 becomes 1
    // by 480.
    SDL_SetWindowMinimumSize(window_, std::max(1, config.minWidth), std::max(1, config.minHeight));
  }

  // Comes after the context is made current and before syncTarget(), which hands the renderer its
  // target.
  renderer_ = GlRenderer::create();
  if (!renderer_) return false;
  if (offscreen_) {
    presentMode_ = PresentMode::Offscreen;
  } else if (findCopySubBuffer()) {
    presentMode_ = PresentMode::CopySubBuffer;
    // Copies carry no vsync; the loop's own pacing holds the frame rate.
    surface_.vsync = false;
  } else {
    presentMode_ = PresentMode::Canvas;
  }

  clockStart_ = SDL_GetPerformanceCounter();
  clockFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
  frameInterval_ = config.frameInterval;
  syncTarget();
  // syncTarget() returns nothing; a framebuffer that could not be made shows as fbo_ still being
  // 0. CopySubBuffer draws to the window and needs none.
  if (presentMode_ != PresentMode::CopySubBuffer && fbo_ == 0) return false;

  audio_ = std::make_unique<SdlAudioPlayer>(config.audio);
  // SDL returns the largest Uint32 when no event numbers are left. The type then stays 0, and
  // requestRaise() reports false.
  if (const Uint32 type = SDL_RegisterEvents(1); type != static_cast<Uint32>(-1)) raiseEventType = type;
  if (const Uint32 type = SDL_RegisterEvents(1); type != static_cast<Uint32>(-1)) wakeEventType = type;
  TaskPool::getInstance().setMainThreadWaker(&SdlBackend::wakeUp);
  logInfo("SdlBackend: %s on %s, %dx%d px, stencil %d, depth %d%s", surface_.glVersion.c_str(),
          surface_.glRenderer.c_str(), static_cast<int>(getFrameSize().width), static_cast<int>(getFrameSize().height),
          offscreen_ ? 8 : surface_.stencil, offscreen_ ? 24 : surface_.depth, offscreen_ ? ", offscreen" : "");
  return true;
}

// The waker and event types go first, so later calls to requestRaise() and wakeUp() post nothing.
// GL objects are deleted while the context still exists and is current, then the context, then its
// window, and the GLX library is released only after both.
SdlBackend::~SdlBackend() {
  if (TaskPool* pool = TaskPool::existingInstance()) pool->setMainThreadWaker(nullptr);
  raiseEventType = 0;
  wakeEventType = 0;
  audio_.reset();
  if (context_ != nullptr) {
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.reset();
    destroyOffscreenTarget();
    SDL_GL_DeleteContext(context_);
  }
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (glxLibrary_ != nullptr) dlclose(glxLibrary_);
  if (videoStarted_) SDL_QuitSubSystem(kSubsystems);
  if (forcedOffscreen_) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  instanceAlive = false;
}

// Returns true only with the entry point, display and drawable all in hand; otherwise present()
// falls back to the canvas. Must run while the context is current, because display and drawable
// are read from it.
bool SdlBackend::findCopySubBuffer() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  // SDL drives GLES on X11 through GLX when the server offers ES contexts,
  // through EGL otherwise. The GLX entry points are taken from the library
  // SDL loaded, never through SDL_GL_GetProcAddress: under EGL that may hand
  // back a stub for any name. No library, or no GLX context current: EGL.
  void* lib = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  // RTLD_NOLOAD loads nothing new but still adds a reference when it succeeds, so each failing
  // path below calls dlclose.
  if (lib == nullptr) lib = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return false;
  using GetCurrent = void* (*)();
  using GetDrawable = unsigned long (*)();
  using QueryExtensions = const char* (*)(void*, int);
  using GetProcAddress = void* (*)(const unsigned char*);
  auto currentContext = reinterpret_cast<GetCurrent>(dlsym(lib, "glXGetCurrentContext"));
  auto currentDisplay = reinterpret_cast<GetCurrent>(dlsym(lib, "glXGetCurrentDisplay"));
  auto currentDrawable = reinterpret_cast<GetDrawable>(dlsym(lib, "glXGetCurrentDrawable"));
  auto queryExtensions = reinterpret_cast<QueryExtensions>(dlsym(lib, "glXQueryExtensionsString"));
  auto getProcAddress = reinterpret_cast<GetProcAddress>(dlsym(lib, "glXGetProcAddressARB"));
  const bool found = currentContext && currentDisplay && currentDrawable && queryExtensions && getProcAddress;
  if (!found || currentContext() == nullptr) {
    dlclose(lib);
    return false;
  }
  void* display = currentDisplay();
  const unsigned long drawable = currentDrawable();
  // The default screen: the window was made on it.
  const char* extensions = display != nullptr && drawable != 0 ? queryExtensions(display, 0) : nullptr;
  // Spaces at both ends let the search match a whole name, even the first or last in the list.
  const std::string list = std::string(" ") + (extensions ? extensions : "") + " ";
  if (list.find(" GLX_MESA_copy_sub_buffer ") != std::string::npos) {
    // The extension is there, so its entry point is real.
    copySubBuffer_ = reinterpret_cast<decltype(copySubBuffer_)>(
        getProcAddress(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA")));
  }
  if (copySubBuffer_ == nullptr) {
    dlclose(lib);
    return false;
  }
  // Kept open (one reference) while the window lives.
  glxLibrary_ = lib;
  glxDisplay_ = display;
  glxDrawable_ = drawable;
  return true;
}

// Replaces any earlier target. On failure nothing is left behind and fbo_ is 0, which init() and
// syncTarget() read as having no target.
bool SdlBackend::createOffscreenTarget(int width, int height) {
  destroyOffscreenTarget();
  // An attachment with a side of 0 would make the framebuffer incomplete.
  width = std::max(1, width);
  height = std::max(1, height);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // An RGBA / unsigned-byte texture is 8 bits a channel in every ES 2.
  glGenTextures(1, &fboColor_);
  glBindTexture(GL_TEXTURE_2D, fboColor_);
  // The default minifying filter expects mipmaps, and this texture has only its base level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor_, 0);
  glGenRenderbuffers(1, &fboDepthStencil_);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepthStencil_);
  // OpenGL ES 3 has the packed format in its core, so it counts even if the extension is not
  // listed. One renderbuffer then serves both depth and stencil, and fboStencil_ stays 0.
  if (hasExtension("GL_OES_packed_depth_stencil") || surface_.glVersion.find("OpenGL ES 3") == 0) {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fboDepthStencil_);
  } else {
    // Without the packed format, depth and stencil each get a renderbuffer, in formats that every
    // ES 2 driver accepts for storage.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepthStencil_);
    glGenRenderbuffers(1, &fboStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, fboStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fboStencil_);
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    logError("SdlBackend: offscreen framebuffer %dx%d incomplete (0x%x)", width, height, status);
    destroyOffscreenTarget();
    return false;
  }
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  if (stencilBits < 8) logWarning("SdlBackend: offscreen framebuffer has %d stencil bits", stencilBits);
  // Recorded only on success; syncTarget() compares these with the window to decide whether to
  // build the target again.
  fboWidth_ = width;
  fboHeight_ = height;
  return true;
}

void SdlBackend::destroyOffscreenTarget() {
  // With nothing to delete, this also avoids the wait at the end. The names are zeroed below, so a
  // second call stops here.
  if (fbo_ == 0 && fboColor_ == 0 && fboDepthStencil_ == 0 && fboStencil_ == 0) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (fboColor_) glDeleteTextures(1, &fboColor_);
  if (fboDepthStencil_) glDeleteRenderbuffers(1, &fboDepthStencil_);
  if (fboStencil_) glDeleteRenderbuffers(1, &fboStencil_);
  fbo_ = fboColor_ = fboDepthStencil_ = fboStencil_ = 0;
  fboWidth_ = fboHeight_ = 0;
  // A software driver frees deleted buffers only once the drawing queued on
  // them has run. Headless, nothing else ever waits for it (no swap, and no
  // read-back between screenshots), so every resize left the old frame's
  // megabytes behind. Resizes are rare; waiting here is cheap.
  glFinish();
}

// In pixels, which on a high-density display are more than the window coordinates
// SDL_GetWindowSize() gives.
Size SdlBackend::getFrameSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// With tellMapper false the mapper gets the new pixel ratio but keeps its old window size. A
// drawable 1600 pixels wide on a window 800 wide gives a ratio of 2; a width of 0 falls back to 1.
void SdlBackend::syncTarget(bool tellMapper) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  if (tellMapper) mapper_.setWindowSize(ww, wh);
  mapper_.setPixelRatio(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f);
  if (presentMode_ == PresentMode::CopySubBuffer) {
    // Compared before setTarget() is given the new size, or the change would go unnoticed and
    // present() would not make its one swap.
    if (pw != renderer_->getTargetWidth() || ph != renderer_->getTargetHeight()) swapForNewSize_ = true;
    renderer_->setTarget(0, pw, ph, true);
  } else {
    // The framebuffer is rebuilt only when it is absent or its size differs, since each rebuild
    // waits for the GPU.
    if ((fbo_ == 0 || pw != fboWidth_ || ph != fboHeight_) && !createOffscreenTarget(pw, ph)) return;
    renderer_->setTarget(fbo_, fboWidth_, fboHeight_, true);
  }
}

void SdlBackend::setFrameSize(int width, int height) {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  if (pw == width && ph == height) return;
  // The request is in pixels; SDL sizes windows in window coordinates.
  const double ratio = ww > 0 && pw > 0 ? static_cast<double>(pw) / ww : 1.0;
  // With 1600 pixels on a window 800 wide the ratio is 2, so a request for 1000 by 600 pixels sets
  // the window to 500 by 300.
  SDL_SetWindowSize(window_, static_cast<int>(std::lround(width / ratio)),
                    static_cast<int>(std::lround(height / ratio)));
  // The mapper keeps the old size: SDL's own size event is then news to it
  // and reaches the game like any other resize.
  syncTarget(false);
}

void SdlBackend::toggleFullScreen() {
  // The desktop flag contains the plain full-screen bit, so either kind counts as full and is
  // switched off.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    logWarning("SdlBackend: full screen %s refused: %s", full ? "off" : "on", SDL_GetError());
  }
}

void SdlBackend::raiseWindow() {
  if (offscreen_) return;
  // A minimised window is restored first, as raising alone does not bring it back.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
  SDL_RaiseWindow(window_);
  logInfo("SdlBackend: the window is brought to the front");
}

// Only posts an event; the window itself is touched later, when handleEvent() receives it in the
// loop. The type is read once, so the test and the event use the same value. False means no
// backend is up or SDL did not queue the event.
bool SdlBackend::requestRaise() {
  const Uint32 type = raiseEventType;
  if (type == 0) return false;
  SDL_Event e{};
  e.type = type;
  return SDL_PushEvent(&e) == 1;
}

// The event carries nothing: its arrival ends the wait in waitForInput(), and handleEvent() then
// drops it.
void SdlBackend::wakeUp() {
  const Uint32 type = wakeEventType;
  if (type == 0) return;
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
}

void SdlBackend::handleEvent(const SDL_Event& e, std::vector<InputEvent>& out) {
  // A type of 0 means none was registered, so it must not match.
  if (e.type != 0 && e.type == raiseEventType) {
    raiseWindow();
    return;
  }
  if (e.type != 0 && e.type == wakeEventType) return;
  if (SdlInputMapper::isFullScreenToggle(e)) toggleFullScreen();
  const bool redraw = mapper_.translate(e, out);
  // SDL leaves the dropped text to the receiver to free. translate() reads the event first, and
  // the listener below gets window events only.
  if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  // The target takes its new size before the redraw is requested and before the listener hears of
  // the change.
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncTarget();
  if (redraw) renderer_->invalidate();
  if (e.type == SDL_WINDOWEVENT && windowEventListener_) windowEventListener_(e);
}

void SdlBackend::pollInput(std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handleEvent(e, out);
}

double SdlBackend::now() const {
  // Subtracting the counters as integers before converting keeps the precision that a large raw
  // count would lose as a double.
  return static_cast<double>(SDL_GetPerformanceCounter() - clockStart_) / clockFrequency_;
}

void SdlBackend::present() {
  bool vsyncSwapped = false;
  // Comes before the check below, so a redraw asked for by an event can be shown in this same
  // call. With nothing to show, the call still uploads and paces.
  renderer_->redrawIfInvalidated();
  if (renderer_->hasUnpresentedFrame()) {
    switch (presentMode_) {
      // The frame stays in the framebuffer, where saveScreenshot() can read it.
      case PresentMode::Offscreen:
        break;
      case PresentMode::CopySubBuffer:
        if (swapForNewSize_) {
          // One swap lets the driver take the window's new size; what it
          // leaves in the back buffer is drawn anew on the next frame.
          SDL_GL_SwapWindow(window_);
          swapForNewSize_ = false;
          renderer_->invalidate();
        } else if (renderer_->isPendingFull()) {
          copySubBuffer_(glxDisplay_, glxDrawable_, 0, 0, renderer_->getTargetWidth(), renderer_->getTargetHeight());
        } else {
          // Copies only the changed rectangles and leaves the rest of the window as it was. GLX
          // counts y from the bottom edge, and the rectangles are passed on unchanged.
          for (const PixelRect& r : renderer_->getPendingDamage())
            copySubBuffer_(glxDisplay_, glxDrawable_, r.x, r.y, r.w, r.h);
        }
        break;
      case PresentMode::Canvas:
        // A swap leaves the back buffer undefined, so frames build up in the texture, which keeps
        // its content, and the whole of it is copied each time.
        renderer_->copyTextureTo(fboColor_, 0, fboWidth_, fboHeight_);
        SDL_GL_SwapWindow(window_);
        vsyncSwapped = surface_.vsync;
        break;
    }
    renderer_->markPresented();
  }
  // What the cache holds for frames to come goes up while this one waits.
  renderer_->uploadAhead();
  pace(vsyncSwapped);
}

void SdlBackend::waitForInput(double seconds) {
  // Written this way round so that NaN returns too. The cap of an hour below keeps an infinite
  // wait, such as a resting sound device reports, within what an int can hold.
  if (!(seconds > 0)) return;
  // Whole milliseconds, rounded up: waking a hair early would only wait again.
  const double ms = std::ceil(std::min(seconds, 3600.0) * 1000.0);
  // A null event pointer leaves the arrived event in the queue for pollInput().
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

void SdlBackend::pace(bool vsyncSwapped) {
  const double t = now();
  // A swap that waited for vsync has already paced the frame, and an interval of 0 or less turns
  // pacing off.
  if (frameInterval_ <= 0 || vsyncSwapped) {
    nextFrameAt_ = t + frameInterval_;
    return;
  }
  if (t < nextFrameAt_) {
    const auto ms = static_cast<Uint32>((nextFrameAt_ - t) * 1000.0);
    if (ms > 0) SDL_Delay(ms);
    // Steps from the planned time, not from the moment of waking, so rounding down does not add
    // up. With 11.7 ms left the delay is 11, and the next deadline is still exactly one interval
    // after this one.
    nextFrameAt_ += frameInterval_;
  } else {
    // Behind by a frame or more: start the cadence again rather than
    // running several frames back to back to catch up.
    nextFrameAt_ = t + frameInterval_;
  }
}

bool SdlBackend::saveScreenshot(const std::string& pngPath) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  if (!renderer_->readPixels(w, h, rgba)) {
    logError("SdlBackend: no frame to save as %s", pngPath.c_str());
    return false;
  }
  // The surface borrows the pixels of rgba, so the vector must outlive it. Rows are packed at 4
  // bytes a pixel: a width of 800 gives a pitch of 3200.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) {
    logError("SdlBackend: screenshot %s: %s", pngPath.c_str(), SDL_GetError());
    return false;
  }
  const int rc = IMG_SavePNG(s, pngPath.c_str());
  // Freed before the result is checked, so both outcomes release it.
  SDL_FreeSurface(s);
  if (rc != 0) {
    logError("SdlBackend: cannot write screenshot %s: %s", pngPath.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

void SdlBackend::setWindowTitle(const std::string& title) {
  if (window_ == nullptr) return;
  SDL_SetWindowTitle(window_, title.c_str());
  writeX11WindowName(window_, title);
}

}  // namespace engine
