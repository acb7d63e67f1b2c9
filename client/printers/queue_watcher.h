// The spooler change watcher: an open printer and a change handle for every
// printer the QUEUE pass registers, and one thread that waits on all change
// handles, re-reads the printer's queue state and hands each change to the
// event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "client/base/printer_records.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/thread.h"
#include "platform/wait.h"

namespace pelorin {

// One watched printer, owning its open printer and its change handle, with its
// names after it in the same block. The names are kept in the client's UTF-8,
// which gives every UTF-16 unit a sequence of its own and so converts back
// exactly; they are made UTF-16 once, when a change of the printer is first
// announced, and kept by the watcher. Entries are allocated one by one and never
// move, so the watcher thread may use an entry outside the lock once the count
// covers it.
struct WatchEntry {
  WatchEntry() = default;
  WatchEntry(const WatchEntry&) = delete;
  WatchEntry& operator=(const WatchEntry&) = delete;
  ~WatchEntry();  // closes the change handle, then the printer

  plat::spool::ScopedPrinter printer;
  // Owned. NT family: the spooler change notification; 9x family: the printer
  // event (hasEvent).
  union {
    plat::ChangeNotification change = nullptr;
    plat::Event printerEvent;
  };
  std::atomic<int32_t> state{kQueueIdle};  // written by the watcher thread only
  // Bit i: the record had its name i (printer, driver, port). After the entry
  // come the names it had, in that order, each zero-terminated.
  uint8_t namesPresent = 0;
  bool hasEvent = false;
};

// The watched printers in registration order, grown under the watch lock by the
// registering thread, which alone also keeps the index by printer name.
struct WatchTable {
  std::unique_ptr<WatchEntry*[]> entries;
  uint32_t count = 0;
  uint32_t capacity = 0;
  // Open addressing on the name's hash: a power of two of slots, at most three
  // quarters used, each the entry's position plus one, or 0 when free.
  std::unique_ptr<uint32_t[]> index;
  uint32_t indexSlots = 0;
};

// The entry's names and state; a driver or port name the record lacked is null,
// and all are null when there is no memory for them. The texts live as long as
// the entry.
QueueRecord WatchedRecord(const WatchEntry& entry);

// What the watcher thread waits on for the entry: its change notification or
// its printer event, whichever it has.
plat::Waitable ChangeWaitable(const WatchEntry& entry);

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

// Registers the printer of the record (its three texts set) and sets its state:
// 1 when it is watched (already, or once published), 0 when it cannot be.
int WatchPrinter(QueueRecord* record);
// Hands the printers registered since the last time to the watcher thread: one
// wake-up for a whole pass. A change in between stays signalled on its handle.
void PublishWatches();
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
plat::Event CreateOpenEvent(const char16_t* name);

}  // namespace pelorin
