/*
 * Keeps the process-wide runner slot and its maker; obtain() ignores what the maker returns and
 * rereads the slot, so the maker must call setCurrent().
 */
#include "engine/scene/ActionRunner.h"

namespace engine {
namespace {

ActionRunner* gCurrent = nullptr;
ActionRunner& (*gMake)() = nullptr;

}  // namespace

ActionRunner* ActionRunner::current() { return gCurrent; }

ActionRunner* ActionRunner::obtain() {
  if (gCurrent == nullptr && gMake != nullptr) gMake();
  return gCurrent;
}

void ActionRunner::setCurrent(ActionRunner* runner) { gCurrent = runner; }

void ActionRunner::setMaker(ActionRunner& (*make)()) { gMake = make; }

}  // namespace engine
