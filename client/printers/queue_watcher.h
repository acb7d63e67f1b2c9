// The spooler change watcher: a watch entry (watch_table.h) for every printer
// the QUEUE pass registers, and one thread that waits on all change handles,
// re-reads the printer's queue state (queue_state_read.h) and hands each change
// to the event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "client/base/printer_records.h"
#include "client/printers/watch_table.h"
#include "platform/handle.h"
#include "platform/thread.h"

namespace pelorin {

// The entry's names and state; a driver or port name the record lacked is null,
// and all are null when there is no memory for them. The names are made UTF-16
// once, when a change of the printer is first announced or its record is first
// asked for, and kept by the watcher, so the texts live as long as the entry.
QueueRecord WatchedRecord(const WatchEntry& entry);

// Process-wide state of the watcher. It owns its thread and its two events; the
// queue-change event is borrowed from the event loop, and the change-taken
// event from the watcher thread, which owns it while it runs.
struct QueueWatcherState {
  uint32_t timeoutMs = 0;  // plat::kInfinite on the NT family
  plat::ScopedEvent watchAdded;
  plat::ScopedEvent stopEvent;
  plat::Event queueChangeEvent = nullptr;
  plat::ScopedThread thread;
  // Set before the stop event, so a stop that meets the start signal still set
  // is not lost.
  std::atomic<bool> stopRequested{false};
  plat::Event changeTaken = nullptr;  // read under the lock
  // From StartQueueWatcher to StopQueueWatcher: printers may be registered.
  bool started = false;
  // The watch-added event is set and the watcher thread has not yet taken in the
  // registrations.
  std::atomic<bool> addPending{false};
  // Guards the table's growth and the hand-over of announced changes.
  plat::Lock watchLock;
  QueueRecord announced;
  QueueRecord taken;
  // Grown under the lock by the registering thread, which alone also reads the
  // index by printer name.
  WatchTable table;
  // The UTF-16 names of the entries whose changes were announced, for the
  // records handed out, which keep them until StopQueueWatcher.
  std::unordered_map<const WatchEntry*, std::unique_ptr<char16_t[]>> announcedNames;
};

QueueWatcherState& QueueWatcher();

// Starts the watcher thread with the re-read interval in seconds (9x family) and
// the event loop's queue-change event. Gives the thread (the watcher's, borrowed
// until StopQueueWatcher), or null with nothing left behind.
plat::Thread StartQueueWatcher(uint32_t intervalSeconds, plat::Event queueChangeEvent);
// The thread function; its argument is the QueueWatcherState it serves.
uint32_t QueueWatcherThread(void* argument);
// Tests: how many wakes of a printer's handle were served to their end (its
// state read, a change taken), since the program started.
uint32_t QueueWatcherWakesForTesting();

// Registers the printer of the record (its three texts set) and sets its state:
// 1 when it is watched (already, or once published), 0 when it cannot be.
int WatchPrinter(QueueRecord* record);
// Hands the printers registered since the last time to the watcher thread: one
// wake-up for a whole pass. A change in between stays signalled on its handle.
void PublishWatches();
// The first watched entry with exactly this printer name, or null. For the
// registering thread, which alone grows the table.
WatchEntry* FindWatchEntry(const char16_t* printerName);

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

}  // namespace pelorin
