#pragma once

#include "engine/storage/SettingsBatch.h"

// The one road by which the game's writes reach the settings store, in the
// order they were made.
//
// The saved game's batches ride the task pool's ordered I/O queue, so a later
// state-only save or a shuffle's deck is never overtaken by an earlier full
// save still waiting. The player record's keys are written at once, unless a
// batch holding record keys still waits in that queue: then they queue behind
// it, so an older value never lands over a newer one.
//
// While a Scope is open, both kinds gather into one batch that reaches the
// store as one transaction when the outermost scope closes: a kill can never
// keep a move's count of games without its save, or a win's save without its
// statistics. Main thread only.
class SaveQueue {
 public:
  // Saved-game keys: into the open scope's batch, else onto the queue.
  static void queue(engine::SettingsBatch batch);
  // One key of the player record.
  static void writeBool(const char* key, bool value);
  static void writeInteger(const char* key, int value);

  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

 private:
  // Onto the queue; a batch with record keys is counted until it has landed.
  static void enqueue(engine::SettingsBatch batch, bool holdsRecord);
  // A record key that goes into the open scope or behind a queued record
  // batch; false when nothing waits and it may go straight to the store.
  static bool gathered(engine::SettingsBatch one);
};
