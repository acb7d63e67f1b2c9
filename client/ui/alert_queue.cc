/*
 * Keeps driver icons in a linked list within a byte limit and hands waiting alerts out in order. A
 * new request goes through MakeIconRoom and AddIconEntry, and later CompleteIconRequest, which
 * matches bytes to requests by number alone. Two measures are kept apart: age decides which found
 * entries move to the front, and lastUse decides which entry is dropped when room is needed.
 */
#include "client/ui/alert_queue.h"

#include <utility>

namespace pelorin {
namespace {

AlertsState alertsState;

// Entries found behind one that went unfound for more than this many lookups
// longer move to the front.
constexpr uint32_t kAgeGapToFront = 3;

// The terminator counts as well: a name of 3 units takes 8 bytes, and a missing name 2.
uint64_t NameBytes(const IconEntry& entry) {
  uint64_t units = 0;
  if (entry.driverName) {
    while (entry.driverName[units] != 0)
      ++units;
  }
  return (units + 1) * sizeof(char16_t);
}

uint64_t EntryBytes(const IconEntry& entry) {
  return NameBytes(entry) + (entry.iconBytes ? entry.iconLength : 0);
}

// Drops least recently used entries that no request waits for until bytes more
// fit; false when they cannot be made to fit.
bool MakeRoom(IconCache& cache, uint64_t bytes) {
  // Refused before the loop, so that a size that can never fit does not empty the cache.
  if (bytes > kIconCacheBytes) return false;
  while (cache.bytes + bytes > kIconCacheBytes) {
    std::unique_ptr<IconEntry>* oldest = nullptr;
    // Walks the links instead of the entries, so the oldest is unlinked the same way at the front
    // and elsewhere.
    for (std::unique_ptr<IconEntry>* link = &cache.front; *link; link = &(*link)->next) {
      if ((*link)->requestNumber == 0 &&
          (oldest == nullptr || (*link)->lastUse < (*oldest)->lastUse))
        oldest = link;
    }
    if (oldest == nullptr) return false;
    cache.bytes -= EntryBytes(**oldest);
    *oldest = std::move((*oldest)->next);
  }
  return true;
}

}  // namespace

AlertsState& Alerts() {
  return alertsState;
}

OwnedAlertRecord TakeFirstWaiting(AlertWaitQueue& queue) {
  if (queue.count == 0) return nullptr;
  OwnedAlertRecord record = std::move(queue.slots[0]);
  for (int i = 1; i < queue.count; ++i)
    queue.slots[i - 1] = std::move(queue.slots[i]);
  --queue.count;
  return record;
}

IconEntry* LookupIcon(const char16_t* driverName) {
  IconCache& cache = alertsState.iconCache;
  IconEntry* before = nullptr;
  std::unique_ptr<IconEntry>* link = &cache.front;
  while (*link) {
    IconEntry* entry = link->get();
    if (!Utf16Equal(entry->driverName.get(), driverName)) {
      ++entry->age;
      before = entry;
      link = &entry->next;
      continue;
    }
    // The first comparison keeps the unsigned subtraction from wrapping. If A stands before B,
    // both at age 0, and only B is looked up, A reaches 4 at the fourth lookup; the gap of 4
    // exceeds 3 and B moves to the front.
    if (before != nullptr && before->age > entry->age &&
        before->age - entry->age > kAgeGapToFront) {
      std::unique_ptr<IconEntry> moved = std::move(*link);
      *link = std::move(moved->next);
      moved->next = std::move(cache.front);
      cache.front = std::move(moved);
    }
    entry->age = 0;
    entry->lastUse = ++cache.uses;
    return entry;
  }
  return nullptr;
}

bool MakeIconRoom(const IconEntry& entry) {
  return MakeRoom(alertsState.iconCache, EntryBytes(entry));
}

void AddIconEntry(std::unique_ptr<IconEntry> entry) {
  IconCache& cache = alertsState.iconCache;
  cache.bytes += EntryBytes(*entry);
  entry->lastUse = ++cache.uses;
  entry->next = std::move(cache.front);
  cache.front = std::move(entry);
}

void CompleteIconRequest(std::unique_ptr<unsigned char[]> bytes, uint32_t count) {
  IconCache& cache = alertsState.iconCache;
  IconEntry* oldest = nullptr;
  for (IconEntry* entry = cache.front.get(); entry != nullptr; entry = entry->next.get()) {
    if (entry->requestNumber == 0) continue;
    if (oldest == nullptr || entry->requestNumber < oldest->requestNumber) oldest = entry;
  }
  if (oldest == nullptr) return;  // nobody waits: the bytes are released
  // Still waiting while room is made, so that it stays.
  if (!bytes) {
    oldest->iconLength = count;
  } else if (MakeRoom(cache, count)) {
    oldest->iconLength = count;
    oldest->iconBytes = std::move(bytes);
    cache.bytes += count;
  }
  // Cleared even when no icon was stored, so the next reply goes to the next request and this
  // entry can be dropped.
  oldest->requestNumber = 0;
  oldest->lastUse = ++cache.uses;
}

void ClearIconCache(IconCache& cache) {
  while (cache.front)
    cache.front = std::move(cache.front->next);
  cache.iconRequestCounter = 1;
  cache.bytes = 0;
  cache.uses = 0;
}

}  // namespace pelorin
