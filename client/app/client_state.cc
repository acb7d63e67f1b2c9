#include "client/app/client_state.h"

#include "client/app/alerts.h"
#include "client/app/commands.h"
#include "client/app/connection.h"
#include "client/app/connection_log.h"
#include "client/app/printer_reports.h"
#include "client/app/receive_ahead.h"
#include "client/app/shutdown_watcher.h"
#include "client/app/wait_set.h"
#include "client/base/allocation.h"
#include "client/base/log.h"
#include "client/base/process_state.h"
#include "client/base/system_calls.h"
#include "client/printers/inventory.h"
#include "client/printers/printer_poll.h"
#include "client/printers/queue_watcher.h"
#include "client/protocol/framing.h"
#include "client/app/protocol_ops_system.h"
#include "client/ui/alert_ui_binding.h"
#include "client/ui/alert_ui_loader.h"

namespace pelorin {

void ResetClientForTesting() {
  // The threads first: they borrow the wait set's events.
  StopPrinterPoll();
  StopQueueWatcher();
  ReleaseShutdownWatcherHandles();
  ResetWaitSetForTesting();
  ClearPendingQueueChange();
  ResetConnectionStateForTesting();
  ForgetReceivedAhead();
  ResetConnectionLogForTesting();
  ResetAlertsStateForTesting();
  ResetAlertUiForTesting();
  UiSettings() = AlertUiSettings{};
  ReleaseKeptSysTrayTextsForTesting();
  ResetInventoryStateForTesting();
  ResetClientStateForTesting();
  InstallSystemProtocolOps();
  ResetMessageTimerForTesting();
  ResetAllocationFailuresForTesting();
  ResetSystemCallsForTesting();
  ResetLogForTesting();
}

}  // namespace pelorin
