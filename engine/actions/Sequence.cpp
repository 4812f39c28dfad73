#include "engine/actions/Sequence.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Shared by Sequence and Spawn: a trailing null (the old "list ends with
// nullptr" habit) is dropped; any other null is a failed create upstream.
bool checkActionList(const char* who, std::vector<FiniteTimeAction*>& actions) {
  if (!actions.empty() && !actions.back()) actions.pop_back();
  if (actions.empty()) {
    logError("%s::create: no actions", who);
    return false;
  }
  if (std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
    logError("%s::create: null action in the list (a failed create?)", who);
    return false;
  }
  return true;
}

}  // namespace

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> list = actions;
  if (!checkActionList("Sequence", list)) return nullptr;
  auto* sequence = new Sequence();
  sequence->initWithActions(list);
  sequence->autorelease();
  return sequence;
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
  float total = 0;
  for (FiniteTimeAction* a : actions) {
    actions_.emplace_back(a);
    total += a->getDuration();
  }
  ActionInterval::initWithDuration(total);
  return true;
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStart_ = 0;
  currentStarted_ = false;
}

void Sequence::stop() {
  if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
  currentStarted_ = false;
  ActionInterval::stop();
}

void Sequence::update(float t) {
  const float now = t >= 1.0f ? duration_ : t * duration_;
  while (current_ < actions_.size() && target_) {
    FiniteTimeAction* a = actions_[current_].get();
    if (!currentStarted_) {
      a->startWithTarget(target_);
      currentStarted_ = true;
    }
    const float d = a->getDuration();
    const float end = currentStart_ + d;
    const bool last = current_ + 1 == actions_.size();
    if (!(last && t >= 1.0f) && now < end - kTimeEpsilon) {
      a->update(d > 0 ? std::clamp((now - currentStart_) / d, 0.0f, 1.0f) : 1.0f);
      return;
    }
    // This step ends within the frame; what is left of `now` goes on to the next.
    a->update(1.0f);
    // A call-back may have stopped us (removed the node, stopped its
    // actions): then the step was stopped with us and nothing more runs.
    if (!target_) return;
    a->stop();
    currentStarted_ = false;
    currentStart_ = end;
    ++current_;
  }
}

Sequence* Sequence::clone() const {
  std::vector<FiniteTimeAction*> copies;
  for (const auto& a : actions_) copies.push_back(a->clone());
  return create(copies);
}

Sequence* Sequence::reverse() const {
  std::vector<FiniteTimeAction*> reversed;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    FiniteTimeAction* r = (*it)->reverse();
    if (!r) return nullptr;
    reversed.push_back(r);
  }
  return create(reversed);
}

}  // namespace engine
