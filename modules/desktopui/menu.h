// The tray icon's menu, served as com.canonical.dbusmenu.
#pragma once

#include <string>
#include <vector>

#include "modules/desktopui/texts.h"
#include "modules/desktopui/tray.h"

namespace desktopui {

enum MenuId : int32_t {
  kMenuRoot = 0,
  kMenuOpen = 1,
  kMenuTurnOn = 2,
  kMenuTurnOff = 3,
  kMenuSeparator = 4,
  kMenuExit = 5,
};

struct MenuEntry {
  int32_t id = 0;
  std::string label;  // dbusmenu form: "_" marks the access key
  bool enabled = true;
  bool separator = false;
};

// Open (with a status page to open), Turn alerts on and off (when the server gave
// them; the one that would change nothing disabled), then Exit. Open and Exit
// without a text of the server are called "Open" and "Exit".
std::vector<MenuEntry> MenuEntries(const TrayTexts& texts, bool alertsOn);

int AddMenu(Tray* tray);
// After the texts or the alerts' state changed.
void MenuChanged(Tray* tray);

}  // namespace desktopui
