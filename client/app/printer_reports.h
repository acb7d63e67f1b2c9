// The ENUM and QUEUE passes, and the delivery of the changes the watchers
// announce: what the client sends when the printers or their queues change.
#pragma once

#include "client/base/printer_records.h"
#include "platform/net.h"

namespace pelorin {

// The queue change that arrived while there was no connection; the event
// loop's thread owns it.
struct QueueReportState {
  QueueRecord pending;  // printerName null: none pending
};

QueueReportState& QueueReport();
void ClearPendingQueueChange();

// The ENUM pass; socket is plat::net::kInvalidSocket when there is none. Starts
// the poll thread when needed. Printers that cannot be reported are left out; a
// group whose send fails ends the list, and the closing is sent all the same.
// watchNew (a pass the poll asked for): the printers not yet watched are
// registered with the queue watcher, and QUEUE is sent for each that is not
// idle. Gives 0, -130, -131, the closing's result or the failing SendQueue's code.
int ReportPrinters(plat::net::Socket socket, bool watchNew = false);

// The QUEUE pass. socket is plat::net::kInvalidSocket when there is none;
// announced may be null. Starts the watcher when needed. A printer whose message
// cannot be sent whole is left out. Gives 0, 1 (a printer cannot be watched),
// -135, -136 or the failing SendQueue's code.
int ReportQueues(plat::net::Socket socket, const QueueRecord* announced);
// Stop the poll thread or the queue watcher, close its event and empty its two
// slots of the wait set; the queue watcher's release also drops the pending change.
void ReleasePollThread();
void ReleaseQueueWatcher();

// Takes the announced change and sends it, or makes it the pending change when
// there is no socket.
int DeliverQueueChange(plat::net::Socket socket);

}  // namespace pelorin
