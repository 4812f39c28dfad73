#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"
#include "engine/events/InputEvent.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Scene.h"
#include "support/LogCapture.h"

namespace harness {

// A scene on stage without the scene manager, for engine tests that work on
// nodes and widgets directly: entered as runWithScene enters it, with the
// frame's steps taken one at a time. Touches go straight to the event
// dispatcher in design units and, like drawing, come after the layout pass,
// as in the frame loop. The stage records the log from its construction.
//
// end() (or the destructor) cancels the touches, exits and cleans up the
// scene and destroys the singletons that nodes and widgets create on first
// use (dispatcher, scheduler, action manager, texture and sprite-frame
// caches), so every test starts clean and ASan sees no leak.
class Stage {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit Stage(bool failOnError = false, engine::Size size = engine::Size(800, 600));
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Ends the stage now; later calls do nothing. A test fixture calls it from
  // TearDown, while the fixture's own members (which the scene's nodes may
  // still use on their way out) are alive.
  void end();

  engine::Scene* scene() const { return scene_.get(); }
  LogCapture& log() { return log_; }

  // --- time -------------------------------------------------------------------
  // Scheduler steps of kFrame (actions first), each followed by draining
  // the autorelease pool.
  void frames(int n);
  // Whole frames covering `seconds`, rounded to the nearest frame.
  void advance(float seconds);

  // --- input (design units) ---------------------------------------------------
  void touch(engine::TouchPhase phase, engine::Vec2 point, int id = 0);
  void tap(engine::Vec2 point);
  // Began at `from`, `steps` moves along the line, ended at `to`.
  void drag(engine::Vec2 from, engine::Vec2 to, int steps = 8);

  // --- drawing ----------------------------------------------------------------
  // The layout pass, then the scene visited into a fresh draw list.
  engine::DrawList drawScene();

 private:
  LogCapture log_;  // first in, last out: it hears the tear-down too
  engine::RefPtr<engine::Scene> scene_;
};

}  // namespace harness
