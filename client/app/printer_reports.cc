#include "client/app/printer_reports.h"

#include "client/app/wait_set.h"
#include "client/base/result_codes.h"
#include "client/base/settings.h"
#include "client/base/text_conversion.h"
#include "client/printers/inventory.h"
#include "client/printers/printer_poll.h"
#include "client/printers/queue_watcher.h"
#include "client/protocol/senders.h"
#include "platform/event.h"
#include "platform/system_info.h"

namespace pelorin {
namespace {

QueueReportState report;

uint32_t CountOf(const PrinterList* list) {
  return list != nullptr ? list->count : 0;
}

// One printer's QUEUE message into the outbox; a message that cannot be sent
// whole is left out, as its ENUM group is.
int AddQueue(Outbox& out, const QueueRecord& queue) {
  bool leftOut = false;
  int result = SendQueue(out, queue, &leftOut);
  return leftOut ? 0 : result;
}

// Sends the pass for every printer of the list until the first failure; the
// messages go out gathered, each printer's once it is watched.
int ReportList(plat::net::Socket socket, const PrinterList& list) {
  Outbox out(socket);
  int result = 0;
  for (uint32_t i = 0; i < list.count && result == 0; ++i) {
    const PrinterRecord& printer = list.records[i];
    QueueRecord queue{printer.printerName.get(), printer.driverName.get(), printer.portName.get(),
                      kQueueIdle};
    if (report.pending.printerName != nullptr &&
        Utf16Equal(report.pending.printerName, queue.printerName)) {
      result = AddQueue(out, report.pending);
      ClearPendingQueueChange();
    } else if (WatchPrinter(&queue) == 1) {
      result = AddQueue(out, queue);
    } else {
      result = kErrPrinterNotWatched;
    }
  }
  PublishWatches();
  // What was gathered before a failure goes out as it would have line by line;
  // a send that fails there gives its code, as it would have come first.
  int flushed = out.Flush();
  return flushed != 0 ? flushed : result;
}

// The ENUM DEVICE groups of the list, counting those gathered; a printer that
// cannot be reported is left out. 0, or the code of a failed send.
int AddDevices(Outbox& out, const PrinterList* list, uint32_t* sent) {
  for (uint32_t i = 0; i < CountOf(list); ++i) {
    bool leftOut = false;
    int result = SendEnumDevice(out, list->records[i], &leftOut);
    if (leftOut) continue;
    if (result != 0) return result;
    ++*sent;
  }
  return 0;
}

// After a pass the poll asked for: the printers the watcher does not know yet
// are watched from now on, and the state of each that is not idle is sent, so
// their changes are not lost until the next QUEUE pass.
int WatchNewPrinters(plat::net::Socket socket, const PrinterList* list) {
  if (TheWaitSet().threads[kSlotQueueWatcherThread] == nullptr) return 0;
  Outbox out(socket);
  int result = 0;
  for (uint32_t i = 0; i < CountOf(list) && result == 0; ++i) {
    const PrinterRecord& printer = list->records[i];
    if (FindWatchEntry(printer.printerName.get()) != nullptr) continue;
    QueueRecord queue{printer.printerName.get(), printer.driverName.get(), printer.portName.get(),
                      kQueueIdle};
    if (WatchPrinter(&queue) == 1 && queue.state != kQueueIdle) result = SendQueue(out, queue);
  }
  PublishWatches();
  int flushed = out.Flush();
  return flushed != 0 ? flushed : result;
}

// Stops a watcher whose thread the slot borrows (the watcher closes its own
// thread), closes the watcher's event and empties both slots.
void ReleaseWatcher(void (*stop)(), unsigned eventSlot, unsigned threadSlot) {
  WaitSet& set = TheWaitSet();
  if (set.threads[threadSlot] != nullptr) stop();
  set.threads[threadSlot] = nullptr;
  set.events[eventSlot].reset();
}

// Starts the poll thread unless it runs; it takes the list just built, when
// there is one, as what it first compares with. False when it cannot start.
bool EnsurePollThread(const PrinterList* current) {
  WaitSet& waitSet = TheWaitSet();
  if (waitSet.threads[kSlotPollThread] != nullptr) return true;
  uint32_t interval = 0;
  ReadSetting(kSettingEnumPoll, &interval);
  waitSet.threads[kSlotPollThread] =
      StartPrinterPoll(interval, waitSet.events[kSlotPrinterListEvent].get(), current);
  return waitSet.threads[kSlotPollThread] != nullptr;
}

}  // namespace

void ReleasePollThread() {
  ReleaseWatcher(StopPrinterPoll, kSlotPrinterListEvent, kSlotPollThread);
}

void ReleaseQueueWatcher() {
  ReleaseWatcher(StopQueueWatcher, kSlotQueueChangeEvent, kSlotQueueWatcherThread);
  ClearPendingQueueChange();
}

QueueReportState& QueueReport() {
  return report;
}

void ClearPendingQueueChange() {
  report.pending = QueueRecord{};
}

int ReportPrinters(plat::net::Socket socket, bool watchNew) {
  if (EnsureEvent(kSlotPrinterListEvent) == nullptr) return kErrNoPrinterListEvent;
  if (socket == plat::net::kInvalidSocket) return EnsurePollThread(nullptr) ? 0 : kErrNoPollThread;
  OwnedPrinterList list = BuildPrinterList();
  // The poll need not list the printers again as it starts.
  if (!EnsurePollThread(list.get())) return kErrNoPollThread;
  uint32_t sent = 0;
  Outbox out(socket);
  int result = AddDevices(out, list.get(), &sent);
  if (result == 0) result = SendEnumEnd(out, sent);
  if (result == 0) result = out.Flush();
  if (result == 0 && watchNew) return WatchNewPrinters(socket, list.get());
  if (result == 0 || result == kErrEnumEndLine || result == kErrEnumNoDeviceLine) return result;
  // A group that failed ends the list; the closing is still sent, and the pass
  // gives its result. The failed group counts, so the closing is the empty line.
  Outbox closing(socket);
  result = SendEnumEnd(closing, sent + 1);
  return result != 0 ? result : closing.Flush();
}

int ReportQueues(plat::net::Socket socket, const QueueRecord* announced) {
  bool connected = socket != plat::net::kInvalidSocket;
  if (!connected && announced != nullptr) report.pending = *announced;
  WaitSet& waitSet = TheWaitSet();
  if (EnsureEvent(kSlotQueueChangeEvent) == nullptr) return kErrNoQueueChangeEvent;
  if (waitSet.threads[kSlotQueueWatcherThread] == nullptr) {
    uint32_t interval = 0;
    ReadSetting(kSettingQstatusPoll, &interval);
    waitSet.threads[kSlotQueueWatcherThread] =
        StartQueueWatcher(interval, waitSet.events[kSlotQueueChangeEvent].get());
    if (waitSet.threads[kSlotQueueWatcherThread] == nullptr) return kErrNoQueueWatcher;
  }
  if (!connected) return 0;
  int result = 0;
  if (OwnedPrinterList list = BuildPrinterList()) result = ReportList(socket, *list);
  // The pass and the one over the devices before it freed what they built.
  plat::ReleaseFreedMemory();
  return result;
}

int DeliverQueueChange(plat::net::Socket socket) {
  QueueRecord taken = TakeQueueChange();
  if (socket == plat::net::kInvalidSocket) return ReportQueues(socket, &taken);
  bool leftOut = false;
  int result = SendQueue(socket, taken, &leftOut);
  return leftOut ? 0 : result;
}

}  // namespace pelorin
