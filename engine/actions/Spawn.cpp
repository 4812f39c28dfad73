/*
 * Drives several actions on one node from a single clock. Every track is started together, and
 * update turns the shared progress into seconds and then into each action's own progress. The
 * finished flag of a track keeps update and stop away from an action that has already ended, until
 * startWithTarget clears it for another run.
 */
#include "engine/actions/Spawn.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {
namespace {

bool checkActionList(std::vector<FiniteTimeAction*>& actions) {
  if (!actions.empty() && !actions.back()) actions.pop_back();
  if (actions.empty()) {
    logError("Spawn::create: no actions");
    return false;
  }
  if (std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
    logError("Spawn::create: null action in the list (a failed create?)");
    return false;
  }
  return true;
}

}  // namespace

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> list = actions;
  if (!checkActionList(list)) return nullptr;
  auto* spawn = new Spawn();
  spawn->initWithActions(list);
  spawn->autorelease();
  return spawn;
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
  float longest = 0;
  // Each track holds a reference, so the actions live as long as the spawn. Durations of 0.3 and
  // 1.0 give a total of 1.0.
  for (FiniteTimeAction* a : actions) {
    tracks_.push_back({RefPtr<FiniteTimeAction>(a), false});
    longest = std::max(longest, a->getDuration());
  }
  ActionInterval::initWithDuration(longest);
  return true;
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (Track& track : tracks_) {
    track.finished = false;
    track.action->startWithTarget(target);
  }
}

void Spawn::stop() {
  for (Track& track : tracks_) {
    if (!track.finished) track.action->stop();
    track.finished = true;
  }
  ActionInterval::stop();
}

void Spawn::update(float t) {
  const float now = t >= 1.0f ? duration_ : t * duration_;
  for (Track& track : tracks_) {
    if (!target_) return;  // stopped by a call-back
    if (track.finished) continue;
    FiniteTimeAction* a = track.action.get();
    const float d = a->getDuration();
    // With durations 0.3 and 1.0, t = 0.5 means now = 0.5: the first action is past its end and
    // falls through to its final update, the second gets 0.5. At t = 1 every remaining track
    // finishes, whatever rounding did to now.
    if (t < 1.0f && now < d - kTimeEpsilon) {
      a->update(d > 0 ? std::clamp(now / d, 0.0f, 1.0f) : 1.0f);
      continue;
    }
    track.finished = true;
    a->update(1.0f);
    if (!target_) return;
    a->stop();
  }
}

Spawn* Spawn::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (const Track& track : tracks_) copies.push_back(track.action->clone());
  return create(copies);
}

Spawn* Spawn::reverse() const {
  std::vector<FiniteTimeAction*> reversed;
  for (const Track& track : tracks_) {
    FiniteTimeAction* r = track.action->reverse();
    // One action that cannot be reversed makes the whole spawn irreversible.
    if (!r) return nullptr;
    reversed.push_back(r);
  }
  return create(reversed);
}

}  // namespace engine
