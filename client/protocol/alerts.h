// ALERT: the alert records handed to the alert UI module, the cache of driver icons
// requested with GET ICON, and the queue in which alerts wait for their icon.
#pragma once

#include <cstdint>
#include <memory>

#include "client/protocol/framing.h"
#include "client/protocol/text_conversion.h"
#include "modules/alert_ui.h"
#include "platform/net.h"
#include "platform/thread.h"

namespace pelorin {

inline constexpr int kErrAlertNoMemory = -110;
inline constexpr int kErrAlertArgument = -114;
inline constexpr int kAlertWaitSlots = 6;

// No socket: an alert taken out of the waiting queue.
inline constexpr plat::net::Socket kNoSocket = plat::net::kInvalidSocket;

struct IconEntry {
  Utf16Text driverName;
  // Not 0 while the GET ICON for this driver is outstanding.
  uint32_t requestNumber = 0;
  uint32_t iconLength = 0;
  std::unique_ptr<unsigned char[]> iconBytes;
  std::unique_ptr<IconEntry> next;
  // Lookups that passed over this entry since it was last found.
  uint32_t age = 0;
};

// Lives as long as the process; loses no entry.
struct IconCache {
  std::unique_ptr<IconEntry> front;
  uint32_t iconRequestCounter = 1;
  // One entry at a time, so a long list is not released by deep recursion.
  ~IconCache() {
    while (front)
      front = std::move(front->next);
  }
};

// Alerts waiting for their icon, oldest first, without gaps.
struct AlertWaitQueue {
  AlertRecord* slots[kAlertWaitSlots] = {};
  int count = 0;
  // Created when the client starts and deleted when it ends.
  plat::Lock lock;
  bool lockCreated = false;
};

struct AlertsState {
  IconCache iconCache;
  AlertWaitQueue waitQueue;
};

AlertsState& Alerts();
// Releases every icon and waiting record and restarts the counter; for tests.
void ResetAlertsState();

// The alert list lock; while none exists the queue is used without it.
void CreateAlertListLock();
void DeleteAlertListLock();

// A zero-filled record; null without memory.
AlertRecord* NewAlertRecord();
// Releases the record's texts, its BlockBuffer and the record; never the icon bytes.
void FreeAlertRecord(AlertRecord* record);
// Fills the record from the key lines of its BlockBuffer.
void ParseAlertBlock(AlertRecord* record);

// The entry for the driver name, or null; keeps often-found drivers near the front.
IconEntry* LookupIcon(const char16_t* driverName);
// 1 show now (with or without icon), 0 wait for an outstanding request, or the
// failure of a new request (-1 without memory, or SendGetIcon's code).
int ResolveIcon(plat::net::Socket socket, AlertRecord* record);
// 0 when the record was parked (the queue owns it), otherwise not 0 and the caller
// still owns it (shown, or dropped because the alert UI is not ready).
int ShowAlert(plat::net::Socket socket, AlertRecord* record);
// Gives the bytes to the oldest outstanding request, or releases them.
void CompleteIconRequest(std::unique_ptr<unsigned char[]> bytes, uint32_t count);
// Shows every waiting alert, oldest first; the queue is empty afterwards.
void FlushWaitingAlerts();

// The handler of ALERT: the line buffer's new count, or a negative code.
int RecvAlert(plat::net::Socket socket, char* lineBuffer, int size, int count, int argument,
              int afterHeader);

}  // namespace pelorin
