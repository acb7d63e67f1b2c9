#include "client/app/alerts.h"

#include "client/base/allocation.h"
#include "client/base/process_state.h"
#include "client/base/result_codes.h"
#include "client/protocol/alert_block.h"
#include "client/protocol/framing.h"
#include "client/protocol/keywords.h"
#include "client/protocol/protocol_ops.h"
#include "client/ui/alert_queue.h"
#include "client/ui/alert_ui_binding.h"

namespace pelorin {
namespace {

void ClearIcon(AlertRecord* record) {
  record->iconLength = 0;
  record->iconBytes = nullptr;
}

void ShowTakenAlert(AlertRecord* record) {
  // Without a socket the alert never waits again: it is shown or dropped.
  if (ShowAlert(kNoSocket, record) != 0) FreeAlertRecord(record);
}

void ShowOldestWaiting() {
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  AlertRecord* record = TakeFirstWaiting(queue);
  lock.Unlock();
  if (record != nullptr) ShowTakenAlert(record);
}

void ParkAlert(AlertRecord* record) {
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  if (queue.count == kAlertWaitSlots) {
    lock.Unlock();
    ShowOldestWaiting();
    plat::LockGuard again(queue.lock);
    queue.slots[queue.count++] = record;
    return;
  }
  queue.slots[queue.count++] = record;
}

}  // namespace

void ResetAlertsState() {
  AlertWaitQueue& queue = Alerts().waitQueue;
  while (AlertRecord* record = TakeFirstWaiting(queue))
    FreeAlertRecord(record);
  ClearIconCache(Alerts().iconCache);
}

int ResolveIcon(plat::net::Socket socket, AlertRecord* record) {
  const char16_t* driverName = AsClientText(record->driverName);
  if (driverName == nullptr) {
    ClearIcon(record);
    return 1;
  }
  IconEntry* entry = LookupIcon(driverName);
  if (entry != nullptr && entry->requestNumber == 0) {
    record->iconLength = static_cast<int32_t>(entry->iconLength);
    record->iconBytes = entry->iconBytes.get();
    return 1;
  }
  ClearIcon(record);
  if (socket == kNoSocket) return 1;
  if (entry != nullptr) return 0;

  std::unique_ptr<IconEntry> created(NewObject<IconEntry>());
  if (!created) return -1;
  created->driverName = CopyText(driverName);
  if (!created->driverName) return -1;
  // A full cache whose every entry still waits: shown without an icon, asked
  // again next time.
  if (!MakeIconRoom(*created)) return 1;
  IconCache& cache = Alerts().iconCache;
  created->requestNumber = cache.iconRequestCounter++;
  if (cache.iconRequestCounter == 0) cache.iconRequestCounter = 1;
  int sent = Ops().sendGetIcon(socket, created->driverName.get());
  if (sent != 0) return sent;
  created->age = 0;
  AddIconEntry(std::move(created));
  return 0;
}

int ShowAlert(plat::net::Socket socket, AlertRecord* record) {
  const AlertUi& ui = GetAlertUi();
  if (ui.uiHandle == 0 || ui.plShow == nullptr) return 1;
  int resolved = ResolveIcon(socket, record);
  if (resolved == 0) {
    ParkAlert(record);
    return 0;
  }
  ui.plShow(record->alertId, record);
  return resolved;
}

void FlushWaitingAlerts() {
  ShowOldestWaiting();
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  while (AlertRecord* record = TakeFirstWaiting(queue))
    ShowTakenAlert(record);
}

int RecvAlert(plat::net::Socket socket, char* lineBuffer, int size, int count, int argument,
              int afterHeader) {
  AlertRecord* record = NewAlertRecord();
  if (record == nullptr) return kErrAlertNoMemory;
  BlockBuffer* block = nullptr;
  int read = RecvBlock(socket, lineBuffer, count, afterHeader, &block);
  if (read < 0) {
    FreeAlertRecord(record);
    return read;
  }
  record->blockBuffer = block;
  if (State().stopRequested) {
    FreeAlertRecord(record);
    return 0;
  }
  ParseAlertBlock(record);

  bool parked = false;
  switch (MatchKeyword(lineBuffer + argument)) {
    case kKeywordShow:
      parked = ShowAlert(socket, record) == 0;
      break;
    case kKeywordRetract: {
      const AlertUi& ui = GetAlertUi();
      if (ui.uiHandle != 0 && ui.plRetract != nullptr) ui.plRetract(record->alertId);
      break;
    }
    default:
      FreeAlertRecord(record);
      return kErrAlertArgument;
  }
  int result = ReturnLeftover(*block, lineBuffer, size);
  if (!parked) FreeAlertRecord(record);
  return result;
}

}  // namespace pelorin
