// Every process-wide object of the client, and the one call that returns them
// all to their start for tests.
//
// Each object lives in the file of its owner, as a plain struct (or a table of
// them); the layers below app cannot see this list, and need not.
//
//   base      ClientState          process_state.h    stop request, "/auto", replaced instance
//             allocation seam      allocation.h       allocations made to fail (tests)
//             LogState             log.h              the lines said once
//             SystemCalls          system_calls.h     the connection driver's system calls
//   protocol  ProtocolOps          protocol_ops.h     receive, wait, clock, settings, GET ICON
//             MessageTimer         framing.h          the start of the message being read
//   ui        AlertUi              alert_ui_binding.h the module, its entry points, uiHandle
//             AlertUiSettings      alert_ui_loader.h  UIEnabled and ExitwUI in memory
//             AlertsState          alert_queue.h      icon cache, waiting alerts, their lock
//   printers  InventoryState       inventory.h        platform family, inventory lock
//             PrinterPollState     printer_poll.h     poll thread, its stop event
//             QueueWatcherState    queue_watcher.h    watcher thread, watch table, hand-over
//             JobEvents            job_events.h       the 9x family's job events
//   app       WaitSet              wait_set.h         the event loop's ten slots
//             ConnectionState      connection.h       instance event, reply name, retries
//             AttemptNotes         connection_log.h   the attempt's connection and error
//             QueueReportState     printer_reports.h  the pending queue change
//             ReceivedAhead        receive_ahead.h    the bytes received ahead of the protocol
//             kept tray texts      commands.h         texts the module may still use
//             shutdown watcher     shutdown_watcher.h its events and thread; global because
//                                                     its window procedure has no context
//
// Threads are handed their state through their argument; only the shutdown
// watcher's window procedure and the module's callbacks reach state without one.
#pragma once

namespace pelorin {

// Stops the poll and watcher threads, releases every handle and record the
// objects above hold, and gives each its start values. Not for a running
// program: the alert UI module is unloaded and its kept texts are released.
void ResetClientForTesting();

}  // namespace pelorin
