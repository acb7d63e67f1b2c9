#include "client/printers/queue_report.h"

#include "client/core/settings.h"
#include "client/core/wait_set.h"
#include "client/printers/inventory.h"
#include "client/printers/queue_watcher.h"
#include "client/protocol/senders.h"
#include "client/protocol/text_conversion.h"
#include "platform/event.h"

namespace pelorin {
namespace {

constexpr uint32_t kJobEventWaitMs = 500;

QueueReportState report;

void CreateJobEvents() {
  CloseJobEvents();
  for (int place = 0; place < kJobEventCount; ++place) {
    report.jobEvents[place] =
        plat::NewEvent(kJobEventNames[place], false, plat::OpenSecurityAttributes());
  }
}

// Sends the pass for every printer of the list until the first failure.
int ReportList(plat::net::Socket socket, const PrinterList& list) {
  int result = 0;
  for (uint32_t i = 0; i < list.count && result == 0; ++i) {
    const PrinterRecord& printer = list.records[i];
    QueueRecord queue{printer.printerName.get(), printer.driverName.get(), printer.portName.get(),
                      kQueueIdle};
    if (report.pending.printerName != nullptr &&
        Utf16Equal(report.pending.printerName, queue.printerName)) {
      result = SendQueue(socket, report.pending);
      ClearPendingQueueChange();
    } else if (WatchPrinter(&queue) == 1) {
      result = SendQueue(socket, queue);
    } else {
      result = 1;
    }
  }
  return result;
}

}  // namespace

const char* const kJobEventNames[kJobEventCount] = {
    "TRAVEX_OpenPort", "TRAVEX_ClosePort",    "TRAVEX_StartDoc",
    "TRAVEX_EndDoc",   "TRAVEX_ThreadAttach", "TRAVEX_ThreadDetach",
};

QueueReportState& QueueReport() {
  return report;
}

int ReportQueues(plat::net::Socket socket, const QueueRecord* announced) {
  bool connected = socket != plat::net::kInvalidSocket;
  if (!connected && announced != nullptr) report.pending = *announced;
  WaitSet& waitSet = TheWaitSet();
  if (EnsureEvent(kSlotQueueChangeEvent) == nullptr) return -135;
  if (waitSet.slots[kSlotQueueWatcherThread] == nullptr) {
    uint32_t interval = 0;
    ReadSetting(kSettingQstatusPoll, &interval);
    waitSet.slots[kSlotQueueWatcherThread] =
        StartQueueWatcher(interval, waitSet.slots[kSlotQueueChangeEvent]);
    if (waitSet.slots[kSlotQueueWatcherThread] == nullptr) return -136;
  }
  if (!connected) return 0;
  PrinterList* list = nullptr;
  BuildPrinterList(&list);
  int result = list != nullptr ? ReportList(socket, *list) : 0;
  FreePrinterList(list);
  return result;
}

int DeliverQueueChange(plat::net::Socket socket) {
  QueueRecord taken = TakeQueueChange();
  if (socket == plat::net::kInvalidSocket) return ReportQueues(socket, &taken);
  return SendQueue(socket, taken);
}

bool ApplyJobEvents(WatchEntry* entry) {
  int32_t before = entry->state.load();
  if (report.jobEvents[0] == nullptr) CreateJobEvents();
  // The events that exist, with their places.
  plat::Handle waitList[kJobEventCount];
  int places[kJobEventCount];
  uint32_t count = 0;
  for (int place = 0; place < kJobEventCount; ++place) {
    if (report.jobEvents[place] == nullptr) continue;
    waitList[count] = report.jobEvents[place];
    places[count++] = place;
  }
  int32_t now = before;
  if (count > 0) {
    uint32_t result = plat::WaitForMultipleObjects(count, waitList, kJobEventWaitMs);
    if (result < count) {
      if (places[result] == kJobEventStartDoc) now = kQueuePrinting;
      if (places[result] == kJobEventEndDoc) now = kQueueIdle;
    }
  }
  entry->state.store(now);
  return now != before;
}

void CloseJobEvents() {
  for (plat::Handle& event : report.jobEvents) {
    if (event != nullptr) plat::CloseHandle(event);
    event = nullptr;
  }
}

void ClearPendingQueueChange() {
  report.pending = QueueRecord{};
}

}  // namespace pelorin
