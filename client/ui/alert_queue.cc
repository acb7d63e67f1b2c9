#include "client/ui/alert_queue.h"

#include <utility>

namespace pelorin {
namespace {

AlertsState alertsState;

// Entries found behind one that went unfound for more than this many lookups
// longer move to the front.
constexpr uint32_t kAgeGapToFront = 3;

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
    if (before != nullptr && before->age > entry->age &&
        before->age - entry->age > kAgeGapToFront) {
      std::unique_ptr<IconEntry> moved = std::move(*link);
      *link = std::move(moved->next);
      moved->next = std::move(cache.front);
      cache.front = std::move(moved);
    }
    entry->age = 0;
    return entry;
  }
  return nullptr;
}

void CompleteIconRequest(std::unique_ptr<unsigned char[]> bytes, uint32_t count) {
  IconEntry* oldest = nullptr;
  for (IconEntry* entry = alertsState.iconCache.front.get(); entry != nullptr;
       entry = entry->next.get()) {
    if (entry->requestNumber == 0) continue;
    if (oldest == nullptr || entry->requestNumber < oldest->requestNumber) oldest = entry;
  }
  if (oldest == nullptr) return;  // nobody waits: the bytes are released
  oldest->requestNumber = 0;
  oldest->iconLength = count;
  oldest->iconBytes = std::move(bytes);
}

void ClearIconCache(IconCache& cache) {
  while (cache.front)
    cache.front = std::move(cache.front->next);
  cache.iconRequestCounter = 1;
}

}  // namespace pelorin
