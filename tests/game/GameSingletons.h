#pragma once

#include "game/data/swCsvMgr.h"
#include "game/host/HostBridge.h"
#include "game/record/UserData.h"

namespace harness {

// The game's singletons as a fresh process has them: whatever an earlier
// test left in the player record, the data tables or the host bridge goes.
inline void resetGameSingletons() {
  UserData::destroyInstance();
  swCsvMgr::destroyInstance();
  host::HostBridge::destroyInstance();
}

}  // namespace harness
