/*
 * Holds one program-wide pointer to the current listener store, null until set, never deleted
 * here.
 */
#include "engine/scene/NodeListeners.h"

namespace engine {
namespace {

NodeListeners* gCurrent = nullptr;

}  // namespace

NodeListeners* NodeListeners::current() { return gCurrent; }

void NodeListeners::setCurrent(NodeListeners* listeners) { gCurrent = listeners; }

}  // namespace engine
