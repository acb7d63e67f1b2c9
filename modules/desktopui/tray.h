// The tray icon as a StatusNotifierItem with its dbusmenu menu, registered with
// the session's StatusNotifierWatcher (again whenever a watcher appears). Without
// a watcher the session runs without a tray icon. The item sends pictures of its
// own for both states of the alerts; its themed icon name is a hint hosts may
// prefer, given only where every theme has one ("printer" while alerts are on).
// Used on the session's thread only.
#pragma once

#include <string>

#include "modules/desktopui/bus_ptr.h"
#include "modules/desktopui/name_owner.h"
#include "modules/desktopui/session.h"
#include "modules/desktopui/texts.h"

namespace desktopui {

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

struct Tray {
  sd_bus* bus = nullptr;
  SessionHooks hooks;
  TrayTexts texts;
  std::string name;  // the item's bus name
  uint32_t menuRevision = 1;
  bool nameHeld = false;
  SlotPtr item;
  SlotPtr menu;
  SlotPtr nameRequest;
  SlotPtr registration;
  NameOwner watcher;
};

int StartTray(Tray* tray, sd_bus* bus, const SessionHooks& hooks);
void UpdateTrayTexts(Tray* tray, TrayTexts texts);
// The icon and the menu follow the alerts' on/off state.
void UpdateTrayIcon(Tray* tray);
void StopTray(Tray* tray);

bool AlertsOn(const Tray* tray);
// What the menu's entries and a click on the icon do.
void OpenStatusPage(Tray* tray);
void SwitchAlerts(Tray* tray, bool on);
void EndAlertUi(Tray* tray);

}  // namespace desktopui
