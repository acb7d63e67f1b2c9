// The QUEUE pass, the delivery of announced changes, the pending queue change
// and the job-notification events of the 9x family.
#pragma once

#include <cstdint>

#include "client/printers/printer_records.h"
#include "platform/handle.h"
#include "platform/net.h"

namespace pelorin {

struct WatchEntry;

constexpr int kJobEventCount = 6;
// In their fixed order; the place is what a wait result on them means.
extern const char* const kJobEventNames[kJobEventCount];
constexpr int kJobEventStartDoc = 2;
constexpr int kJobEventEndDoc = 3;

// Process-wide state of the QUEUE pass; the event loop's thread owns the pending
// change, the watcher thread the job events until StopQueueWatcher closes them.
struct QueueReportState {
  QueueRecord pending;  // printerName null: none pending
  plat::Handle jobEvents[kJobEventCount] = {};
};

QueueReportState& QueueReport();

// The QUEUE pass. socket is plat::net::kInvalidSocket when there is none;
// announced may be null. Gives 0, 1 (a printer cannot be watched), -135, -136
// or the failing SendQueue's code.
int ReportQueues(plat::net::Socket socket, const QueueRecord* announced);
// Takes the announced change and sends it, or makes it the pending change when
// there is no socket.
int DeliverQueueChange(plat::net::Socket socket);

// 9x family: the state the job events give after the entry's printer event woke
// the watcher; true when it changed.
bool ApplyJobEvents(WatchEntry* entry);

// For StopQueueWatcher, once the watcher thread has ended.
void CloseJobEvents();
void ClearPendingQueueChange();

}  // namespace pelorin
