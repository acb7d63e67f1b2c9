// The alerts a session has shown: their notifications, the links behind their
// buttons, and withdrawals that come before the server has numbered them.
// Used on the session's thread only.
#pragma once

#include <memory>
#include <vector>

#include "modules/desktopui/bus_ptr.h"
#include "modules/desktopui/name_owner.h"
#include "modules/desktopui/notify.h"
#include "modules/desktopui/session.h"

namespace desktopui {

struct AlertBoard;

struct ShownAlert {
  AlertBoard* board = nullptr;
  int32_t alertId = 0;
  uint32_t id = 0;  // the server's number; 0 until Notify has answered
  std::vector<Action> actions;
  bool withdrawn = false;  // close it once numbered
  SlotPtr call;            // the Notify call in flight
};

struct AlertBoard {
  sd_bus* bus = nullptr;
  SessionMemory* memory = nullptr;
  SlotPtr signals;
  NameOwner server;  // signals are taken from it alone
  // What the server reads and shows; asked before the first alert, and again
  // after another server took the name.
  bool asked = false;
  ServerCapabilities capabilities;
  std::vector<std::unique_ptr<ShownAlert>> shown;
};

int StartAlertBoard(AlertBoard* board, sd_bus* bus, SessionMemory* memory);
// An alert shown again under its identifier replaces its notification.
void PostAlert(AlertBoard* board, int32_t alertId, Notification notification);
void WithdrawAlert(AlertBoard* board, int32_t alertId);
// Closes every notification the board has shown.
void StopAlertBoard(AlertBoard* board);

}  // namespace desktopui
