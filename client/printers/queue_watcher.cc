#include "client/printers/queue_watcher.h"

#include <atomic>
#include <new>
#include <utility>

#include "client/base/system_calls.h"
#include "client/printers/inventory.h"
#include "client/printers/job_events.h"
#include "client/printers/queue_state_read.h"
#include "platform/event.h"
#include "platform/wait.h"
#include "platform/wait_list.h"

namespace pelorin {
namespace {

constexpr uint32_t kHandOverMs = 5000;
constexpr uint32_t kStopJoinMs = 5000;
constexpr uint32_t kLongestTimeoutMs = plat::kInfinite - 1;

QueueWatcherState& watcher = *new QueueWatcherState;
// Wakes of a printer's handle served to their end, for tests.
std::atomic<uint32_t> entryWakesServed{0};

uint32_t TimeoutFor(uint32_t intervalSeconds) {
  if (IsNtPlatform()) return plat::kInfinite;
  uint64_t ms = static_cast<uint64_t>(intervalSeconds) * 1000;
  return ms > kLongestTimeoutMs ? kLongestTimeoutMs : static_cast<uint32_t>(ms);
}

// The entry at index k and the count, read under the lock.
WatchEntry* EntryAt(QueueWatcherState& state, uint32_t k) {
  plat::LockGuard hold(state.watchLock);
  return WatchEntryAt(state.table, k);
}

uint32_t EntryCount(QueueWatcherState& state) {
  plat::LockGuard hold(state.watchLock);
  return state.table.count;
}

// The stop and watch-added events take the first two places of the wait.
constexpr uint32_t kFirstEntryIndex = 2;

// Adds the change handles of the entries registered since the last time; one
// that cannot be added is tried again at the next registration.
void AppendNewChangeHandles(QueueWatcherState& state, plat::WaitList waitList) {
  uint32_t count = EntryCount(state);
  for (uint32_t listed = plat::WaitListCount(waitList) - kFirstEntryIndex; listed < count;
       ++listed) {
    if (!plat::AddToWaitList(waitList, ChangeWaitable(*EntryAt(state, listed)))) return;
  }
}

// The time-out of the 9x family: every printer's state from the spooler.
bool ReReadAll(QueueWatcherState& state) {
  uint32_t count = EntryCount(state);
  for (uint32_t k = 0; k < count; ++k) {
    WatchEntry* entry = EntryAt(state, k);
    if (CheckSpoolerChange(entry) && !AnnounceChange(*entry)) return false;
  }
  return true;
}

// With the watch lock held: the entry's UTF-16 names, made when missing; null
// without memory.
const char16_t* AnnouncedNames(const WatchEntry& entry) {
  auto& names = watcher.announcedNames;
  auto found = names.find(&entry);
  if (found != names.end()) return found->second.get();
  std::unique_ptr<char16_t[]> wide = WideNames(entry);
  if (!wide) return nullptr;
  try {
    return names.emplace(&entry, std::move(wide)).first->second.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// With the watch lock held.
QueueRecord RecordOf(const WatchEntry& entry) {
  return RecordFromNames(entry, AnnouncedNames(entry));
}

}  // namespace

QueueRecord WatchedRecord(const WatchEntry& entry) {
  plat::LockGuard hold(watcher.watchLock);
  return RecordOf(entry);
}

QueueWatcherState& QueueWatcher() {
  return watcher;
}

plat::Thread StartQueueWatcher(uint32_t intervalSeconds, plat::Event queueChangeEvent) {
  watcher.timeoutMs = TimeoutFor(intervalSeconds);
  watcher.watchAdded.reset(Sys().newEvent(nullptr, false, nullptr));
  if (watcher.watchAdded) watcher.stopEvent.reset(Sys().newEvent(nullptr, false, nullptr));
  if (!watcher.stopEvent) {
    watcher.watchAdded.reset();
    return nullptr;
  }
  watcher.queueChangeEvent = queueChangeEvent;
  watcher.stopRequested.store(false);
  watcher.addPending.store(false);
  watcher.started = true;
  watcher.thread.reset(Sys().startThread(&QueueWatcherThread, &watcher));
  if (!watcher.thread) {
    watcher.watchAdded.reset();
    watcher.stopEvent.reset();
    watcher.started = false;
    watcher.queueChangeEvent = nullptr;
    return nullptr;
  }
  // The start signal: the thread does nothing before it sees the stop event once.
  plat::SetEvent(watcher.stopEvent.get());
  return watcher.thread.get();
}

namespace {

// Serves what the wait reported; false when the thread must end. *first is
// where the next wait looks from: past a served entry while the round of ready
// entries goes on, so that no printer waits behind steady changes of one with a
// lower index; back at the start once the round finds nothing more.
bool Serve(QueueWatcherState& state, plat::WaitList waitList, uint32_t result, uint32_t index,
           uint32_t* first) {
  if (result == plat::kWaitTimeout) {
    if (*first == 0) return ReReadAll(state);
    *first = 0;
    return true;
  }
  if (result != plat::kWaitObject0) return false;
  if (index == 1) {
    // Cleared first: a registration after this sets the event again.
    state.addPending.store(false);
    AppendNewChangeHandles(state, waitList);
    return true;
  }
  WatchEntry* entry = EntryAt(state, index - kFirstEntryIndex);
  if (ReReadEntry(entry) && !AnnounceChange(*entry)) return false;
  entryWakesServed.fetch_add(1);
  *first = index + 1 < plat::WaitListCount(waitList) ? index + 1 : 0;
  return true;
}

bool StartWaitList(QueueWatcherState& state, plat::ScopedWaitList* waitList) {
  waitList->reset(plat::NewWaitList());
  return *waitList && plat::AddToWaitList(waitList->get(), state.stopEvent.get()) &&
         plat::AddToWaitList(waitList->get(), state.watchAdded.get());
}

}  // namespace

uint32_t QueueWatcherThread(void* argument) {
  QueueWatcherState& state = *static_cast<QueueWatcherState*>(argument);
  plat::WaitForSingleObject(state.stopEvent.get(), plat::kInfinite);
  if (state.stopRequested.load()) return 0;
  plat::ScopedWaitList waitList;
  if (!StartWaitList(state, &waitList)) return 0;
  plat::ScopedEvent taken(plat::NewEvent(nullptr, false));
  {
    plat::LockGuard hold(state.watchLock);
    state.changeTaken = taken.get();
  }
  uint32_t first = 0;
  for (;;) {
    uint32_t index = 0;
    uint32_t result =
        plat::WaitForList(waitList.get(), first, first == 0 ? state.timeoutMs : 0, &index);
    if (result == plat::kWaitFailed || state.stopRequested.load()) break;
    if (result == plat::kWaitObject0 && index == 0) break;
    if (!Serve(state, waitList.get(), result, index, &first)) break;
  }
  {
    plat::LockGuard hold(state.watchLock);
    state.changeTaken = nullptr;
  }
  return 0;
}

uint32_t QueueWatcherWakesForTesting() {
  return entryWakesServed.load();
}

WatchEntry* FindWatchEntry(const char16_t* printerName) {
  // Only this thread grows the table, so it reads it without the lock.
  return FindWatchEntry(watcher.table, printerName);
}

int WatchPrinter(QueueRecord* record) {
  if (!watcher.started || record->printerName == nullptr) return 0;
  if (WatchEntry* known = FindWatchEntry(record->printerName)) {
    record->state = known->state.load();
    return 1;
  }
  plat::spool::ScopedPrinter printer;
  plat::spool::ScopedChangeNotification change;
  plat::ScopedEvent printerEvent;
  if (!OpenPrinterWatch(record->printerName, &printer, &change, &printerEvent)) return 0;
  OwnedWatchEntry entry = NewWatchEntry(*record);
  if (!entry) return 0;
  entry->printer = std::move(printer);
  entry->change = std::move(change);
  entry->printerEvent = std::move(printerEvent);
  entry->state.store(EvaluatePrinterState(entry->printer.get()));
  WatchEntry* added = entry.get();
  {
    plat::LockGuard hold(watcher.watchLock);
    if (!AddWatchEntry(watcher.table, &entry)) return 0;
  }
  record->state = added->state.load();
  return 1;
}

void PublishWatches() {
  if (watcher.started && !watcher.addPending.exchange(true)) {
    plat::SetEvent(watcher.watchAdded.get());
  }
}

bool AnnounceChange(const WatchEntry& entry) {
  plat::Event taken;
  {
    plat::LockGuard hold(watcher.watchLock);
    watcher.announced = RecordOf(entry);
    taken = watcher.changeTaken;
  }
  plat::SetEvent(watcher.queueChangeEvent);
  if (taken == nullptr) return true;
  // A stop request ends the hand-over at once rather than after its time.
  plat::Waitable waitList[] = {taken, watcher.stopEvent.get()};
  return plat::WaitForMultipleObjects(2, waitList, kHandOverMs) != plat::kWaitObject0 + 1;
}

QueueRecord TakeQueueChange() {
  if (!watcher.started) return watcher.taken;
  plat::LockGuard hold(watcher.watchLock);
  watcher.taken = watcher.announced;
  if (watcher.changeTaken != nullptr) plat::SetEvent(watcher.changeTaken);
  return watcher.taken;
}

void StopQueueWatcher() {
  if (watcher.thread) {
    // The thread's waits all end on the stop request or within 500 ms, so one
    // still running after the join is inside a spooler call: ask again and wait
    // rather than release what it is using.
    watcher.stopRequested.store(true);
    do {
      plat::SetEvent(watcher.stopEvent.get());
    } while (plat::WaitForSingleObject(watcher.thread.get(), kStopJoinMs) == plat::kWaitTimeout);
    watcher.thread.reset();
  }
  watcher.started = false;
  watcher.watchAdded.reset();
  watcher.stopEvent.reset();
  CloseJobEvents();
  ClearWatchTable(watcher.table);
  watcher.announcedNames.clear();
  watcher.announced = QueueRecord{};
  watcher.taken = QueueRecord{};
  watcher.queueChangeEvent = nullptr;
}

}  // namespace pelorin
