/*
 * Stands in for a platform with plain fields: a frame size, an input queue and a clock that the
 * caller moves.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include "engine/base/Log.h"

namespace engine {

HeadlessBackend::HeadlessBackend(int width, int height)
    : frameSize_(static_cast<float>(width), static_cast<float>(height)) {}

void HeadlessBackend::setFrameSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    logError("HeadlessBackend: frame size %dx%d is not positive; ignored", width, height);
    return;
  }
  frameSize_ = Size(static_cast<float>(width), static_cast<float>(height));
}

void HeadlessBackend::pollInput(std::vector<InputEvent>& out) {
  // Events already in the caller's vector stay ahead of these, and clearing the queue means each
  // is delivered once.
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void HeadlessBackend::advance(double seconds) {
  if (seconds > 0) clock_ += seconds;
}

}  // namespace engine
