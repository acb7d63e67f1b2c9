// ALERT: showing and retracting alerts through the alert UI module, with the
// driver icon asked for with GET ICON while the alert waits for it.
#pragma once

#include <cstdint>
#include <memory>

#include "client/base/alert_record_owner.h"
#include "client/base/result_codes.h"
#include "modules/alert_ui_interface.h"
#include "platform/net.h"

namespace pelorin {

// No socket: an alert taken out of the waiting queue.
inline constexpr plat::net::Socket kNoSocket = plat::net::kInvalidSocket;

// Releases every icon and waiting record and restarts the counter; for tests.
void ResetAlertsStateForTesting();

// 1 show now (with or without icon), 0 wait for an outstanding request, or the
// failure of a new request (-1 without memory, or SendGetIcon's code).
int ResolveIcon(plat::net::Socket socket, AlertRecord* record);
// 0 when the record was parked (the queue owns it), otherwise not 0 and the record
// is released (shown, or dropped because the alert UI is not ready).
int ShowAlert(plat::net::Socket socket, OwnedAlertRecord record);
// Shows every waiting alert, oldest first; the queue is empty afterwards.
void FlushWaitingAlerts();

// The handler of ALERT: the line buffer's new count, or a negative code.
int RecvAlert(plat::net::Socket socket, char* lineBuffer, int size, int count, int argument,
              int afterHeader);

}  // namespace pelorin
