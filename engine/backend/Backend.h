#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Size.h"
#include "engine/events/InputEvent.h"

namespace engine {

struct DrawList;
class AudioPlayer;

// Turns a frame's draw list into pixels. designSize is the visible area in
// design units; the renderer maps it onto the whole framebuffer.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(const DrawList& list, Size designSize) = 0;
  // Reads the last rendered frame as straight RGBA8, rows top to bottom.
  virtual bool readPixels(int& width, int& height, std::vector<unsigned char>& rgba) = 0;
};

// What the engine needs of a platform: a window (or none), a renderer (or
// none: the headless backend draws nothing unless asked for a picture), an
// audio device, input and a clock.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual Size getFrameSize() const = 0;  // pixels
  virtual void setFrameSize(int width, int height) = 0;
  virtual Renderer* getRenderer() = 0;  // may be null
  virtual AudioPlayer& getAudioPlayer() = 0;
  // Moves pending platform input into `out` (appends).
  virtual void pollInput(std::vector<InputEvent>& out) = 0;
  // Seconds since an arbitrary start; the headless clock only moves when told.
  virtual double now() const = 0;
  // Shows the frame just rendered (swap buffers); no-op headless.
  virtual void present() = 0;
  // Blocks until input arrives or `seconds` pass (the frame loop has nothing
  // to do before then). The default sleeps; the headless clock never waits.
  virtual void waitForInput(double seconds);
  virtual std::string name() const = 0;
  // The window's title; nothing where there is no window.
  virtual void setWindowTitle(const std::string& /*title*/) {}
};

inline void Backend::waitForInput(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
