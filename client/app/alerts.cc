#include "client/app/alerts.h"

#include <utility>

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

void ShowOldestWaiting() {
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  OwnedAlertRecord record = TakeFirstWaiting(queue);
  lock.Unlock();
  // Without a socket the alert never waits again: it is shown or dropped.
  if (record) ShowAlert(kNoSocket, std::move(record));
}

void ParkAlert(OwnedAlertRecord record) {
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  if (queue.count == kAlertWaitSlots) {
    lock.Unlock();
    ShowOldestWaiting();
    plat::LockGuard again(queue.lock);
    queue.slots[queue.count++] = std::move(record);
    return;
  }
  queue.slots[queue.count++] = std::move(record);
}

}  // namespace

void ResetAlertsStateForTesting() {
  AlertWaitQueue& queue = Alerts().waitQueue;
  // Each record taken is released as it is dropped.
  while (TakeFirstWaiting(queue)) {
  }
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

int ShowAlert(plat::net::Socket socket, OwnedAlertRecord record) {
  const AlertUi& ui = GetAlertUi();
  if (ui.uiHandle == 0 || ui.plShow == nullptr) return 1;
  int resolved = ResolveIcon(socket, record.get());
  if (resolved == 0) {
    ParkAlert(std::move(record));
    return 0;
  }
  ui.plShow(record->alertId, record.get());
  return resolved;
}

void FlushWaitingAlerts() {
  ShowOldestWaiting();
  AlertWaitQueue& queue = Alerts().waitQueue;
  plat::LockGuard lock(queue.lock);
  while (OwnedAlertRecord record = TakeFirstWaiting(queue))
    ShowAlert(kNoSocket, std::move(record));
}

int RecvAlert(plat::net::Socket socket, char* lineBuffer, int size, int count, int argument,
              int afterHeader) {
  OwnedAlertRecord record = NewAlertRecord();
  if (!record) return kErrAlertNoMemory;
  OwnedBlockBuffer block;
  int read = RecvBlock(socket, lineBuffer, count, afterHeader, &block);
  if (read < 0) return read;
  // The record releases its block; the block lives as long as the record.
  const BlockBuffer& held = *block;
  record->blockBuffer = block.release();
  if (State().stopRequested) return 0;
  ParseAlertBlock(record.get());

  int keyword = MatchKeyword(lineBuffer + argument);
  if (keyword != kKeywordShow && keyword != kKeywordRetract) return kErrAlertArgument;
  // Before the record may go to the queue, or be released once shown.
  int result = ReturnLeftover(held, lineBuffer, size);
  if (keyword == kKeywordShow) {
    ShowAlert(socket, std::move(record));
  } else {
    const AlertUi& ui = GetAlertUi();
    if (ui.uiHandle != 0 && ui.plRetract != nullptr) ui.plRetract(record->alertId);
  }
  return result;
}

}  // namespace pelorin
