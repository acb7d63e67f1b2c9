// The client's binding of the alert UI module: its entry points (null when the
// module lacks one or none is loaded) and the value plInit gave.
#pragma once

#include <cstdint>

#include "modules/alert_ui_interface.h"
#include "platform/dynlib.h"
#include "platform/handle.h"

namespace pelorin {

struct AlertUi {
  plat::ScopedModule module;
  // Not 0 while the alert UI is initialised.
  intptr_t uiHandle = 0;
  // The waitable form of uiHandle, owned here; the event loop's wait borrows it.
  plat::ScopedModuleWaitable uiWaitable;
  plInitProc plInit = nullptr;
  plShutdownProc plShutdown = nullptr;
  plStartupDialogProc plStartupDialog = nullptr;
  plShowProc plShow = nullptr;
  plRetractProc plRetract = nullptr;
  plChangeSysTrayIconProc plChangeSysTrayIcon = nullptr;
  plSetMaxAlertsProc plSetMaxAlerts = nullptr;
};

AlertUi& GetAlertUi();
// No module, no entry points, uiHandle 0; for tests.
void ResetAlertUiForTesting();

}  // namespace pelorin
