/*
 * Default for actions without a reverse: callers must handle null.
 */
#include "engine/actions/FiniteTimeAction.h"

namespace engine {

FiniteTimeAction* FiniteTimeAction::reverse() const {
  Action::reverse();
  return nullptr;
}

}  // namespace engine
