// The watched printers: one entry per printer, owning its open printer and its
// change handle, with its names after it in the same block, and the table that
// keeps the entries in registration order with an index by printer name. No
// threads here: the watcher (queue_watcher.h) guards the table with its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "client/base/printer_records.h"
#include "platform/handle.h"
#include "platform/spooler.h"
#include "platform/trailing_texts.h"

namespace pelorin {

// One watched printer. The names are kept in the client's UTF-8, which gives
// every UTF-16 unit a sequence of its own and so converts back exactly.
// Entries are allocated one by one and never move, so the watcher thread may
// use an entry outside the lock once the count covers it. Destroyed, it closes
// its change handle, then its printer.
struct WatchEntry {
  plat::spool::ScopedPrinter printer;
  // Exactly one of the two once watched. NT family: the spooler change
  // notification; 9x family: the printer event.
  plat::spool::ScopedChangeNotification change;
  plat::ScopedEvent printerEvent;
  std::atomic<int32_t> state{kQueueIdle};  // written by the watcher thread only
  // Bit i: the record had its name i (printer, driver, port). After the entry
  // come the names it had, in that order, each zero-terminated.
  uint8_t namesPresent = 0;

  bool hasEvent() const { return static_cast<bool>(printerEvent); }
};

using OwnedWatchEntry = plat::WithTexts<WatchEntry>;

// A new entry, without handles, in the idle state, with the record's names
// after it; null without memory.
OwnedWatchEntry NewWatchEntry(const QueueRecord& record);

// The entry's UTF-8 names, the printer's (always there) first.
const char* WatchEntryNames(const WatchEntry& entry);

// The names as UTF-16, one after the other, each zero-terminated; null without
// memory.
std::unique_ptr<char16_t[]> WideNames(const WatchEntry& entry);

// The names of the record of the entry, pointing into wide (WideNames of the
// same entry) or all null when wide is null; a name the record lacked is null.
QueueRecord RecordFromNames(const WatchEntry& entry, const char16_t* wide);

// What the watcher thread waits on for the entry: its change notification or
// its printer event, whichever it has.
plat::Waitable ChangeWaitable(const WatchEntry& entry);

// The watched printers in registration order, with the index by printer name.
struct WatchTable {
  std::unique_ptr<OwnedWatchEntry[]> entries;
  uint32_t count = 0;
  uint32_t capacity = 0;
  // Open addressing on the name's hash: a power of two of slots, at most three
  // quarters used, each the entry's position plus one, or 0 when free.
  std::unique_ptr<uint32_t[]> index;
  uint32_t indexSlots = 0;
};

// Appends the entry, taking it from *entry; false without memory, and then the
// table is as it was and *entry still owns the entry.
bool AddWatchEntry(WatchTable& table, OwnedWatchEntry* entry);

// Releases the entries, in registration order, and the index.
void ClearWatchTable(WatchTable& table);

// The entry at position k, or null past the count.
WatchEntry* WatchEntryAt(const WatchTable& table, uint32_t k);

// The first entry with exactly this printer name, or null (also for null).
WatchEntry* FindWatchEntry(const WatchTable& table, const char16_t* printerName);

}  // namespace pelorin
