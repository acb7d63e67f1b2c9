// One alert UI session: the bus connection on a thread of its own, serving the
// tray icon and showing the alerts. The entry points hand it work and never wait
// for the bus.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "modules/desktopui/bus_ptr.h"
#include "modules/desktopui/notify.h"
#include "modules/desktopui/texts.h"

namespace desktopui {

// What outlives one session: the notices said once, and the count that keeps
// the tray's bus names apart.
struct SessionMemory {
  bool saidNoTray = false;
  bool saidNoServer = false;
  uint32_t started = 0;
};

struct SessionHooks {
  std::atomic<int>* alertsOn;   // the user's choice, also changed from the menu
  SessionMemory* memory;        // used on the session's thread only
  std::function<void()> ended;  // the user closed the alert UI
};

struct Session;

// Takes over the bus; null when the thread cannot start (the bus is closed then).
Session* StartSession(BusPtr bus, SessionHooks hooks);
// Closes the session's notifications, leaves the tray and ends the thread.
void StopSession(Session* session);

void ShowAlert(Session* session, int32_t alertId, Notification notification);
void RetractAlert(Session* session, int32_t alertId);
void SetTrayTexts(Session* session, TrayTexts texts);
// After the alerts' on/off state changed.
void RefreshTrayIcon(Session* session);

}  // namespace desktopui
