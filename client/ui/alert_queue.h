// The cache of driver icons requested with GET ICON, and the queue in which
// alerts wait for their icon.
#pragma once

#include <cstdint>
#include <memory>

#include "client/base/alert_record_owner.h"
#include "client/base/text_conversion.h"
#include "modules/alert_ui_interface.h"
#include "platform/thread.h"

namespace pelorin {

inline constexpr int kAlertWaitSlots = 6;
// What the icon cache holds at most: driver names and icon bytes. A module uses an
// icon during plShow only, so beyond this the least recently used icons go.
inline constexpr uint64_t kIconCacheBytes = 16u << 20;

struct IconEntry {
  Utf16Text driverName;
  // Not 0 while the GET ICON for this driver is outstanding.
  uint32_t requestNumber = 0;
  uint32_t iconLength = 0;
  std::unique_ptr<unsigned char[]> iconBytes;
  std::unique_ptr<IconEntry> next;
  // Lookups that passed over this entry since it was last found.
  uint32_t age = 0;
  uint64_t lastUse = 0;  // the cache's use count when last found or filled
};

// Lives as long as the process, within kIconCacheBytes.
struct IconCache {
  std::unique_ptr<IconEntry> front;
  uint32_t iconRequestCounter = 1;
  uint64_t bytes = 0;  // of the driver names and icons held
  uint64_t uses = 0;
  // One entry at a time, so a long list is not released by deep recursion.
  ~IconCache() {
    while (front)
      front = std::move(front->next);
  }
};

// Alerts waiting for their icon, oldest first, without gaps; the queue owns them.
struct AlertWaitQueue {
  OwnedAlertRecord slots[kAlertWaitSlots];
  int count = 0;
  plat::Lock lock;
};

struct AlertsState {
  IconCache iconCache;
  AlertWaitQueue waitQueue;
};

AlertsState& Alerts();

// Under the lock the caller holds: the oldest waiting record, or null.
OwnedAlertRecord TakeFirstWaiting(AlertWaitQueue& queue);

// The entry for the driver name, or null; keeps often-found drivers near the front.
IconEntry* LookupIcon(const char16_t* driverName);
// Makes room for the new entry's name by dropping the least recently used
// entries that no request waits for; false when there is none to be had.
bool MakeIconRoom(const IconEntry& entry);
// Puts the entry of a new request at the front (after MakeIconRoom).
void AddIconEntry(std::unique_ptr<IconEntry> entry);
// Gives the bytes to the oldest outstanding request, making room as above, or
// releases them (when nobody waits, or they do not fit: that driver then has
// no icon until its entry goes).
void CompleteIconRequest(std::unique_ptr<unsigned char[]> bytes, uint32_t count);
// Forgets every icon and restarts the request counter.
void ClearIconCache(IconCache& cache);

}  // namespace pelorin
