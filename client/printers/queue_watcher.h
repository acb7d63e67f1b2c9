// The spooler change watcher: an open printer and a change handle for every
// printer the QUEUE pass registers, and one thread that waits on all change
// handles, re-reads the printer's queue state and hands each change to the
// event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "client/base/printer_records.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/thread.h"

namespace pelorin {

// One watched printer. Entries are allocated one by one and never move, so the
// watcher thread may use an entry outside the lock once the count covers it.
struct WatchEntry {
  // NT family: the spooler change notification; 9x family: the printer event.
  plat::Handle changeHandle = nullptr;
  plat::spool::PrinterHandle printer = nullptr;
  Utf16Text printerName;
  Utf16Text driverName;
  Utf16Text portName;
  std::atomic<int32_t> state{kQueueIdle};  // written by the watcher thread only
};

// The watched printers in registration order; grows by one per registration,
// under the watch lock.
struct WatchTable {
  std::unique_ptr<WatchEntry*[]> entries;
  uint32_t count = 0;
};

// Process-wide state of the watcher.
struct QueueWatcherState {
  uint32_t timeoutMs = 0;  // plat::kInfinite on the NT family
  plat::Handle watchAdded = nullptr;
  plat::Handle stopEvent = nullptr;
  plat::Handle queueChangeEvent = nullptr;  // the event loop's, not closed here
  plat::Handle thread = nullptr;
  // Set before the stop event, so a stop that meets the start signal still set
  // is not lost.
  std::atomic<bool> stopRequested{false};
  plat::Handle changeTaken = nullptr;  // the thread's, read under the lock
  bool lockReady = false;
  // Guards the table's growth and the hand-over of announced changes.
  plat::Lock watchLock;
  QueueRecord announced;
  QueueRecord taken;
  WatchTable table;
};

QueueWatcherState& QueueWatcher();

// The most change handles one wait takes: the system's limit of 64 handles less
// the stop and watch-added events on Windows; no limit on POSIX. Printers beyond
// it are registered and reported but get no change notifications.
uint32_t MaxWatchedChangeHandles();

// Starts the watcher thread with the re-read interval in seconds (9x family) and
// the event loop's queue-change event. Gives the thread, or null with nothing
// left behind. StopQueueWatcher closes the thread's handle.
plat::Handle StartQueueWatcher(uint32_t intervalSeconds, plat::Handle queueChangeEvent);
uint32_t QueueWatcherThread(void* argument);

// Registers the printer of the record (its three texts set) and sets its state:
// 1 when it is watched (already, or from now on), 0 when it cannot be.
int WatchPrinter(QueueRecord* record);
// The first entry with exactly this printer name, or null.
WatchEntry* FindWatchEntry(const char16_t* printerName);

int32_t EvaluatePrinterState(plat::spool::PrinterHandle printer);
// Re-arms the notification (NT family) and re-reads the state; true when it changed.
bool CheckSpoolerChange(WatchEntry* entry);

// Publishes the entry's state as the announced change, sets the queue-change
// event and waits up to 5000 ms for it to be taken. False when the stop request
// came during that wait, so the thread must end.
bool AnnounceChange(const WatchEntry& entry);
// The announced change, acknowledged to the watcher. Its texts stay valid until
// StopQueueWatcher.
QueueRecord TakeQueueChange();

// Ends the watcher thread and releases the table, the watcher's events and the
// job-notification events; clears the pending queue change.
void StopQueueWatcher();

// A named auto-reset event, not set, with the open security attributes; opened
// when it exists. Null when the name cannot be converted or the call fails.
plat::Handle CreateOpenEvent(const char16_t* name);

}  // namespace pelorin
