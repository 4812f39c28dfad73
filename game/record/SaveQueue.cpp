/*
 * Orders writes to the settings store by choosing among three routes: the open scope's batch, the
 * task pool's queue, or the store directly. A counter of queued batches with record keys decides
 * between the last two. The scope variables have no lock, and only that counter is shared with the
 * writer thread.
 */
#include "game/record/SaveQueue.h"

#include <atomic>
#include <utility>

#include "engine/storage/SettingsStore.h"
#include "engine/tasks/TaskPool.h"

namespace {

// Record batches on the queue that have not landed yet; the writer thread
// counts them down.
std::atomic<int> queuedRecordBatches{0};

// The open scopes, and what they gathered so far.
int scopeDepth = 0;
engine::SettingsBatch scopeBatch;
bool scopeHoldsRecord = false;

// Replays the operations in their order, so when a key occurs twice the later value still comes
// last.
void appendTo(engine::SettingsBatch& into, const engine::SettingsBatch& from) {
  using Kind = engine::SettingsBatch::Kind;
  for (const auto& op : from.operations()) {
    switch (op.kind) {
      case Kind::SetBool:
        into.setBoolForKey(op.key, op.integer != 0);
        break;
      case Kind::SetInteger:
        into.setIntegerForKey(op.key, static_cast<int>(op.integer));
        break;
      case Kind::SetFloat:
        into.setFloatForKey(op.key, static_cast<float>(op.real));
        break;
      case Kind::SetString:
        into.setStringForKey(op.key, op.text);
        break;
      case Kind::Remove:
        into.removeKey(op.key);
        break;
    }
  }
}

}  // namespace

void SaveQueue::enqueue(engine::SettingsBatch batch, bool holdsRecord) {
  // Counted before the task is handed over: the writer could otherwise finish first and take the
  // count to -1, and a record write would miss the batch.
  if (holdsRecord) queuedRecordBatches.fetch_add(1);
  engine::TaskPool::getInstance().enqueue([batch = std::move(batch), holdsRecord] {
    engine::SettingsStore::getInstance().commit(batch);
    // Lowered only after commit returns, so a record key written during the commit still queues
    // behind it.
    if (holdsRecord) queuedRecordBatches.fetch_sub(1);
  });
}

void SaveQueue::queue(engine::SettingsBatch batch) {
  if (batch.empty()) return;
  if (scopeDepth > 0) {
    appendTo(scopeBatch, batch);
    return;
  }
  // Passed as holding no record keys, so it does not make later record writes wait.
  enqueue(std::move(batch), false);
}

bool SaveQueue::gathered(engine::SettingsBatch one) {
  if (scopeDepth > 0) {
    appendTo(scopeBatch, one);
    scopeHoldsRecord = true;
    return true;
  }
  // With a queued batch holding game_times 7, a direct write of 8 would land first and then be
  // overwritten by 7.
  if (queuedRecordBatches.load() > 0) {
    enqueue(std::move(one), true);
    return true;
  }
  return false;
}

void SaveQueue::writeBool(const char* key, bool value) {
  engine::SettingsBatch one;
  one.setBoolForKey(key, value);
  if (!gathered(std::move(one))) engine::SettingsStore::getInstance().setBoolForKey(key, value);
}

void SaveQueue::writeInteger(const char* key, int value) {
  engine::SettingsBatch one;
  one.setIntegerForKey(key, value);
  if (!gathered(std::move(one))) engine::SettingsStore::getInstance().setIntegerForKey(key, value);
}

SaveQueue::Scope::Scope() {
  // Only the outermost scope starts afresh; an inner one, taking the depth from 1 to 2, must keep
  // what was gathered.
  if (scopeDepth++ == 0) {
    scopeBatch.clear();
    scopeHoldsRecord = false;
  }
}

SaveQueue::Scope::~Scope() {
  if (--scopeDepth > 0) return;
  engine::SettingsBatch batch = std::move(scopeBatch);
  // A moved-from batch has no promised content, so it is emptied explicitly.
  scopeBatch.clear();
  const bool record = std::exchange(scopeHoldsRecord, false);
  if (!batch.empty()) enqueue(std::move(batch), record);
}
