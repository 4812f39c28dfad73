#pragma once

#include <string>
#include <vector>

#include "engine/audio/RecordingAudioPlayer.h"
#include "engine/backend/Backend.h"

namespace engine {

// A backend with no window: a frame size you set, a clock that moves only
// when told, no renderer, and a player that records sounds. Tests drive the
// frame loop themselves (SceneManager::mainLoop); input arrives through
// queueInput (or SceneManager::postInput).
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int width = 720, int height = 1280);

  Size getFrameSize() const override { return frameSize_; }
  void setFrameSize(int width, int height) override;
  Renderer* getRenderer() override { return nullptr; }
  AudioPlayer& getAudioPlayer() override { return audio_; }
  void pollInput(std::vector<InputEvent>& out) override;
  double now() const override { return clock_; }
  void present() override { ++presents_; }
  void waitForInput(double) override {}
  std::string name() const override { return "headless"; }

  // Moves the virtual clock forward (negative values are ignored).
  void advance(double seconds);
  // Handed out by the next pollInput, in order.
  void queueInput(const InputEvent& event) { pending_.push_back(event); }
  RecordingAudioPlayer& getRecordingAudioPlayer() { return audio_; }
  unsigned presentCount() const { return presents_; }

 private:
  Size frameSize_;
  double clock_ = 0;
  unsigned presents_ = 0;
  std::vector<InputEvent> pending_;
  RecordingAudioPlayer audio_;
};

}  // namespace engine
