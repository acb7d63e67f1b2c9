#include "client/printers/queue_watcher.h"

#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "client/base/allocation.h"
#include "client/printers/inventory.h"
#include "client/printers/job_events.h"
#include "client/base/ansi_conversion.h"
#include "client/base/system_calls.h"
#include "client/base/text_conversion.h"
#include "platform/event.h"
#include "platform/fnv1a.h"
#include "platform/wait.h"
#include "platform/wait_list.h"

namespace pelorin {
namespace {

namespace spool = plat::spool;

constexpr uint32_t kHandOverMs = 5000;
constexpr uint32_t kStopJoinMs = 5000;
constexpr uint32_t kLongestTimeoutMs = plat::kInfinite - 1;

QueueWatcherState& watcher = *new QueueWatcherState;

uint32_t TimeoutFor(uint32_t intervalSeconds) {
  if (IsNtPlatform()) return plat::kInfinite;
  uint64_t ms = static_cast<uint64_t>(intervalSeconds) * 1000;
  return ms > kLongestTimeoutMs ? kLongestTimeoutMs : static_cast<uint32_t>(ms);
}

// The entry at index k and the count, read under the lock.
WatchEntry* EntryAt(QueueWatcherState& state, uint32_t k) {
  plat::LockGuard hold(state.watchLock);
  return k < state.table.count ? state.table.entries[k] : nullptr;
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

bool ReReadEntry(WatchEntry* entry) {
  return IsNtPlatform() ? CheckSpoolerChange(entry) : ApplyJobEvents(entry);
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

constexpr uint32_t kFirstCapacity = 16;

// The names start right after the entry, in the same block; the printer's,
// always there, comes first.
const char* NamesOf(const WatchEntry& entry) {
  return reinterpret_cast<const char*>(&entry + 1);
}

// Calls take with the bytes of each unit's UTF-8 in turn until it gives false;
// true when it never did.
template <class Take>
bool EachUnitUtf8(const char16_t* text, Take take) {
  for (; *text != u'\0'; ++text) {
    char bytes[4];
    if (!take(std::string_view(bytes, EncodeUtf8(text, 1, bytes, sizeof bytes)))) return false;
  }
  return true;
}

// Bytes of the client's UTF-8 of the text, without the zero.
size_t Utf8Size(const char16_t* text) {
  size_t bytes = 0;
  EachUnitUtf8(text, [&](std::string_view unit) {
    bytes += unit.size();
    return true;
  });
  return bytes;
}

// The stored name is the UTF-8 of name.
bool SameName(const char* stored, const char16_t* name) {
  bool same = EachUnitUtf8(name, [&](std::string_view bytes) {
    if (std::strncmp(stored, bytes.data(), bytes.size()) != 0) return false;
    stored += bytes.size();
    return true;
  });
  return same && *stored == '\0';
}

struct EntryDeleter {
  void operator()(WatchEntry* entry) const {
    entry->~WatchEntry();
    ::operator delete(entry);
  }
};

using OwnedEntry = std::unique_ptr<WatchEntry, EntryDeleter>;

// A new entry with the record's names after it; null without memory.
OwnedEntry NewEntry(const QueueRecord& record) {
  const char16_t* texts[] = {record.printerName, record.driverName, record.portName};
  size_t sizes[3] = {};
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    if (texts[i] != nullptr) sizes[i] = Utf8Size(texts[i]) + 1;
    bytes += sizes[i];
  }
  if (!AllocationAllowed()) return nullptr;
  void* block = ::operator new(sizeof(WatchEntry) + bytes, std::nothrow);
  if (block == nullptr) return nullptr;
  OwnedEntry entry(new (block) WatchEntry);
  auto* at = const_cast<char*>(NamesOf(*entry));
  for (int i = 0; i < 3; ++i) {
    if (texts[i] == nullptr) continue;
    EncodeUtf8(texts[i], Utf16Length(texts[i]), at, sizes[i]);
    at[sizes[i] - 1] = '\0';
    at += sizes[i];
    entry->namesPresent |= 1u << i;
  }
  return entry;
}

// FNV-1a over the name's UTF-8, stored or not.
uint32_t NameHash(const char* stored) {
  return plat::Fnv1a<uint32_t>(stored);
}

uint32_t NameHash(const char16_t* name) {
  uint32_t hash = plat::Fnv1aParameters<uint32_t>::kOffsetBasis;
  EachUnitUtf8(name, [&](std::string_view bytes) {
    hash = plat::Fnv1a<uint32_t>(bytes, hash);
    return true;
  });
  return hash;
}

// The slot of the name in the index: its entry's, or the free one where it goes.
template <class Name>
uint32_t IndexSlot(const WatchTable& table, const Name* name) {
  uint32_t mask = table.indexSlots - 1;
  uint32_t slot = NameHash(name) & mask;
  while (table.index[slot] != 0) {
    const char* stored = NamesOf(*table.entries[table.index[slot] - 1]);
    if constexpr (std::is_same_v<Name, char>) {
      if (std::strcmp(stored, name) == 0) break;
    } else if (SameName(stored, name)) {
      break;
    }
    slot = (slot + 1) & mask;
  }
  return slot;
}

void IndexEntry(WatchTable& table, uint32_t position) {
  table.index[IndexSlot(table, NamesOf(*table.entries[position]))] = position + 1;
}

// Room for one more entry and its index slot, doubling either when it is full.
bool MakeRoom(WatchTable& table) {
  if (table.count == table.capacity) {
    uint32_t capacity = table.capacity == 0 ? kFirstCapacity : table.capacity * 2;
    std::unique_ptr<WatchEntry*[]> grown(NewArray<WatchEntry*>(capacity));
    if (!grown) return false;
    for (uint32_t k = 0; k < table.count; ++k)
      grown[k] = table.entries[k];
    table.entries = std::move(grown);
    table.capacity = capacity;
  }
  if ((table.count + 1) * 4 > table.indexSlots * 3) {
    uint32_t slots = table.indexSlots == 0 ? kFirstCapacity * 2 : table.indexSlots * 2;
    std::unique_ptr<uint32_t[]> index(NewZeroedArray<uint32_t>(slots));
    if (!index) return false;
    table.index = std::move(index);
    table.indexSlots = slots;
    for (uint32_t k = 0; k < table.count; ++k)
      IndexEntry(table, k);
  }
  return true;
}

bool GrowTable(WatchEntry* entry) {
  WatchTable& table = watcher.table;
  if (!MakeRoom(table)) return false;
  table.entries[table.count] = entry;
  IndexEntry(table, table.count++);
  return true;
}

spool::ScopedPrinter OpenPrinterByName(const char16_t* name) {
  spool::PrinterHandle printer = nullptr;
  if (IsNtPlatform()) {
    spool::OpenPrinterWide(name, &printer);
  } else if (std::unique_ptr<char[]> ansi = WideToAnsi(name)) {
    spool::OpenPrinterAnsi(ansi.get(), &printer);
  }
  return spool::ScopedPrinter(printer);
}

// The printer's change handle, in the one of the two places the platform family
// uses; false when none could be made.
bool MakeChangeHandle(spool::PrinterHandle printer, const char16_t* name,
                      spool::ScopedChangeNotification* change, plat::ScopedEvent* printerEvent) {
  if (IsNtPlatform()) {
    change->reset(spool::FirstChangeNotification(printer, spool::PRINTER_CHANGE_ALL));
    return static_cast<bool>(*change);
  }
  printerEvent->reset(CreateOpenEvent(name));
  return static_cast<bool>(*printerEvent);
}

// The names as UTF-16, one after the other; null without memory.
std::unique_ptr<char16_t[]> WideNames(const WatchEntry& entry) {
  const char* names = NamesOf(entry);
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    if ((entry.namesPresent >> i & 1) != 0) bytes += std::strlen(names + bytes) + 1;
  }
  // A unit takes one to three bytes, so the units are at most as many.
  std::unique_ptr<char16_t[]> wide(NewZeroedArray<char16_t>(bytes + 1));
  size_t consumed = 0;
  if (wide) DecodeUtf8(names, bytes, wide.get(), bytes, &consumed);
  return wide;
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
  const char16_t* names[3] = {};
  const char16_t* at = AnnouncedNames(entry);
  for (int i = 0; at != nullptr && i < 3; ++i) {
    if ((entry.namesPresent >> i & 1) == 0) continue;
    names[i] = at;
    at += Utf16Length(at) + 1;
  }
  return QueueRecord{names[0], names[1], names[2], entry.state.load()};
}

}  // namespace

QueueRecord WatchedRecord(const WatchEntry& entry) {
  plat::LockGuard hold(watcher.watchLock);
  return RecordOf(entry);
}

WatchEntry::~WatchEntry() {
  if (hasEvent) {
    plat::ScopedEvent closing(printerEvent);
  } else {
    spool::ScopedChangeNotification closing(change);
  }
}

plat::Waitable ChangeWaitable(const WatchEntry& entry) {
  if (entry.hasEvent) return entry.printerEvent;
  return entry.change;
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

WatchEntry* FindWatchEntry(const char16_t* printerName) {
  // Only this thread grows the table, so it reads it without the lock.
  const WatchTable& table = watcher.table;
  if (table.indexSlots == 0 || printerName == nullptr) return nullptr;
  uint32_t position = table.index[IndexSlot(table, printerName)];
  return position != 0 ? table.entries[position - 1] : nullptr;
}

int WatchPrinter(QueueRecord* record) {
  if (!watcher.started || record->printerName == nullptr) return 0;
  if (WatchEntry* known = FindWatchEntry(record->printerName)) {
    record->state = known->state.load();
    return 1;
  }
  spool::ScopedPrinter printer = OpenPrinterByName(record->printerName);
  spool::ScopedChangeNotification change;
  plat::ScopedEvent printerEvent;
  if (!printer || !MakeChangeHandle(printer.get(), record->printerName, &change, &printerEvent)) {
    return 0;
  }
  OwnedEntry entry = NewEntry(*record);
  if (!entry) return 0;
  entry->printer = std::move(printer);
  entry->hasEvent = static_cast<bool>(printerEvent);
  if (entry->hasEvent) {
    entry->printerEvent = printerEvent.release();
  } else {
    entry->change = change.release();
  }
  entry->state.store(EvaluatePrinterState(entry->printer.get()));
  {
    plat::LockGuard hold(watcher.watchLock);
    if (!GrowTable(entry.get())) return 0;
  }
  record->state = entry.release()->state.load();
  return 1;
}

void PublishWatches() {
  if (watcher.started && !watcher.addPending.exchange(true)) {
    plat::SetEvent(watcher.watchAdded.get());
  }
}

int32_t EvaluatePrinterState(spool::PrinterHandle printer) {
  // Most records fit here, so one call reads them; a larger one is read again
  // into a buffer of its size.
  alignas(spool::PrinterInfo2A) unsigned char first[1024];
  uint32_t needed = 0;
  const unsigned char* record = first;
  std::unique_ptr<unsigned char[]> buffer;
  if (!spool::GetPrinterAnsi(printer, 2, first, sizeof first, &needed)) {
    if (plat::GetLastError() != plat::kErrorInsufficientBuffer || needed == 0) return kQueueIdle;
    buffer.reset(NewArray<unsigned char>(needed));
    if (!buffer || !spool::GetPrinterAnsi(printer, 2, buffer.get(), needed, &needed)) {
      return kQueueIdle;
    }
    record = buffer.get();
  }
  const auto* info = reinterpret_cast<const spool::PrinterInfo2A*>(record);
  if ((info->Status & spool::PRINTER_STATUS_PRINTING) != 0) return kQueuePrinting;
  if ((info->Status & spool::PRINTER_STATUS_PAUSED) != 0) return kQueuePaused;
  return info->cJobs != 0 ? kQueuePrinting : kQueueIdle;
}

bool CheckSpoolerChange(WatchEntry* entry) {
  if (IsNtPlatform()) {
    uint32_t bits = 0;
    spool::NextChangeNotification(entry->change, &bits);
  }
  int32_t before = entry->state.load();
  plat::SetLastError(0);
  int32_t now = EvaluatePrinterState(entry->printer.get());
  // A printer deleted from the spooler did not become idle: it leaves with the
  // next ENUM pass, and its last state stands until then.
  if (plat::GetLastError() == plat::kErrorInvalidPrinterName) return false;
  entry->state.store(now);
  return now != before;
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
  WatchTable& table = watcher.table;
  for (uint32_t k = 0; k < table.count; ++k)
    EntryDeleter()(table.entries[k]);
  table = WatchTable{};
  watcher.announcedNames.clear();
  watcher.announced = QueueRecord{};
  watcher.taken = QueueRecord{};
  watcher.queueChangeEvent = nullptr;
}

plat::Event CreateOpenEvent(const char16_t* name) {
  std::unique_ptr<char[]> ansi = WideToAnsi(name);
  if (!ansi) return nullptr;
  return plat::NewEvent(ansi.get(), false, plat::OpenSecurityAttributes());
}

}  // namespace pelorin
