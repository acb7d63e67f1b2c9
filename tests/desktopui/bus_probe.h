// The tests' own connection to the private session bus: what a tray host would
// ask a StatusNotifierItem and its menu, and whether a name has an owner yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sd_bus;

namespace desktoptest {

struct MenuLine {
  int32_t id = 0;
  std::string label;
  bool enabled = true;
  bool separator = false;
};

struct Probe {
  sd_bus* bus = nullptr;
};

bool OpenProbe(Probe* probe, const std::string& address);
void CloseProbe(Probe* probe);

// True once the name has an owner, within the time.
bool WaitForOwner(Probe& probe, const std::string& name, uint32_t timeoutMs);
// Until the name has no owner (the bus has seen its owner's connection close).
bool WaitForNoOwner(Probe& probe, const std::string& name, uint32_t timeoutMs);
// The first name on the bus that begins with the prefix, once there is one (or
// empty when the time ran out).
std::string WaitForNameLike(Probe& probe, const std::string& prefix, uint32_t timeoutMs);
bool StringProperty(Probe& probe, const std::string& service, const std::string& path,
                    const std::string& interface, const std::string& property, std::string* value);
// The title of a StatusNotifierItem's tooltip.
bool ToolTipTitle(Probe& probe, const std::string& service, std::string* title);
// The entries below the menu's root, as GetLayout gives them.
bool MenuLines(Probe& probe, const std::string& service, std::vector<MenuLine>* lines);
bool ClickMenu(Probe& probe, const std::string& service, int32_t id);
// One picture of a StatusNotifierItem: ARGB32, network byte order.
struct Pixmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> argb;
};
// The item's IconPixmap.
bool IconPixmaps(Probe& probe, const std::string& service, std::vector<Pixmap>* pixmaps);
// Sends a notification server's signal from the probe's own connection, as
// another program on the bus could.
bool ForgeNotificationSignal(Probe& probe, const char* member, uint32_t id, const char* key);

// The StatusNotifierItem's menu object.
std::string MenuPath(Probe& probe, const std::string& service);

}  // namespace desktoptest
