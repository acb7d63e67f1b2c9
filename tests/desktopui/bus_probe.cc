/*
 * Asks a tray item, its menu and the bus daemon questions over one sd-bus connection and unpacks
 * the replies into plain values. A probe is opened once, passed to the queries and closed at the
 * end. Menu queries first read the item's Menu property for the object path, then call that
 * object. Steps that unpack a reply are chained on r not being negative, so the first sd-bus error
 * falls through to the unref and becomes the result. The waits poll, as nothing here listens for
 * bus signals.
 */
#include "tests/desktopui/bus_probe.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

#include "modules/desktopui/session_bus.h"
#include "platform/clock.h"

namespace desktoptest {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// Reads one menu entry's properties: the reply stands at its a{sv}.
int ReadProperties(sd_bus_message* m, MenuLine* line) {
  // Entering a container gives a positive number for an entry, 0 at the array's end and a negative
  // error. The loop stops on the last two, and r still tells them apart below.
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* name = nullptr;
    r = sd_bus_message_read(m, "s", &name);
    const char* text = nullptr;
    int flag = 0;
    if (r >= 0 && std::strcmp(name, "label") == 0) {
      // The variant must hold a string; another type makes the read fail. The text points into the
      // message, so it is copied into the line.
      r = sd_bus_message_read(m, "v", "s", &text);
      if (r >= 0) line->label = text;
    } else if (r >= 0 && std::strcmp(name, "enabled") == 0) {
      r = sd_bus_message_read(m, "v", "b", &flag);
      line->enabled = flag != 0;
    } else if (r >= 0 && std::strcmp(name, "type") == 0) {
      r = sd_bus_message_read(m, "v", "s", &text);
      if (r >= 0) line->separator = std::strcmp(text, "separator") == 0;
    } else if (r >= 0) {
      // A property of no interest still has to be consumed, because sd-bus refuses to leave a
      // container that has unread content.
      r = sd_bus_message_skip(m, "v");
    }
    if (r >= 0) r = sd_bus_message_exit_container(m);
  }
  return r >= 0 ? sd_bus_message_exit_container(m) : r;
}

// Reads the children of one menu node. Each is a variant around a struct of id, properties and
// further children, hence two enters and two exits an entry. The nested children are skipped, so a
// submenu shows as one line without its contents.
int ReadChildren(sd_bus_message* m, std::vector<MenuLine>* lines) {
  int r = sd_bus_message_enter_container(m, 'a', "v");
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'v', "(ia{sv}av)")) > 0) {
    MenuLine line;
    r = sd_bus_message_enter_container(m, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_read(m, "i", &line.id);
    if (r >= 0) r = ReadProperties(m, &line);
    if (r >= 0) r = sd_bus_message_skip(m, "av");
    if (r >= 0) r = sd_bus_message_exit_container(m);
    if (r >= 0) r = sd_bus_message_exit_container(m);
    lines->push_back(line);
  }
  return r >= 0 ? sd_bus_message_exit_container(m) : r;
}

}  // namespace

// The connection passes from its owning pointer to the probe, so CloseProbe has to release it. The
// reason for a failure is dropped; the null bus alone tells of it.
bool OpenProbe(Probe* probe, const std::string& address) {
  std::string why;
  probe->bus = desktopui::OpenBus(address, &why).release();
  return probe->bus != nullptr;
}

// Queued messages are sent before the connection closes. Clearing the pointer makes a second call
// do nothing.
void CloseProbe(Probe* probe) {
  if (probe->bus != nullptr) sd_bus_flush_close_unref(probe->bus);
  probe->bus = nullptr;
}

namespace {

// Asks the bus daemon about every 20 ms until its answer equals owned. A failed call satisfies
// neither wait, so it is not mistaken for a name without an owner. The deadline is checked after
// the question, so a timeout of 0 still asks once.
bool WaitForOwnership(Probe& probe, const std::string& name, bool owned, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (true) {
    sd_bus_message* reply = nullptr;
    int has = 0;
    int r = sd_bus_call_method(probe.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                               name.c_str());
    if (r >= 0) r = sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    if (r >= 0 && (has != 0) == owned) return true;
    if (plat::GetTickCount() >= deadline) return false;
    plat::Sleep(20);
  }
}

}  // namespace

bool WaitForOwner(Probe& probe, const std::string& name, uint32_t timeoutMs) {
  return WaitForOwnership(probe, name, true, timeoutMs);
}

// A name that never had an owner satisfies this at once.
bool WaitForNoOwner(Probe& probe, const std::string& name, uint32_t timeoutMs) {
  return WaitForOwnership(probe, name, false, timeoutMs);
}

std::string WaitForNameLike(Probe& probe, const std::string& prefix, uint32_t timeoutMs) {
  uint64_t deadline = plat::GetTickCount() + timeoutMs;
  while (true) {
    char** names = nullptr;
    std::string found;
    if (sd_bus_list_names(probe.bus, &names, nullptr) >= 0) {
      for (char** n = names; n != nullptr && *n != nullptr; ++n) {
        // Searching from position 0 backwards matches only at the start of the name. The loop goes
        // on after a hit because every name, and then the array itself, was allocated for the
        // caller to free.
        if (found.empty() && std::string(*n).rfind(prefix, 0) == 0) found = *n;
        free(*n);
      }
      free(names);
    }
    if (!found.empty() || plat::GetTickCount() >= deadline) return found;
    plat::Sleep(20);
  }
}

// On failure the value is left as it was. On success sd-bus has allocated the text, which is freed
// here after the copy.
bool StringProperty(Probe& probe, const std::string& service, const std::string& path,
                    const std::string& interface, const std::string& property, std::string* value) {
  char* text = nullptr;
  int r = sd_bus_get_property_string(probe.bus, service.c_str(), path.c_str(), interface.c_str(),
                                     property.c_str(), nullptr, &text);
  if (r < 0) return false;
  *value = text;
  free(text);
  return true;
}

// sd_bus_get_property gives the reply inside its variant.
bool ToolTipTitle(Probe& probe, const std::string& service, std::string* title) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_get_property(probe.bus, service.c_str(), kItemPath, kItemInterface, "ToolTip",
                              nullptr, &reply, "(sa(iiay)ss)");
  const char* icon = nullptr;
  const char* text = nullptr;
  const char* description = nullptr;
  // The title is the third field, so the icon name is read and the pixmaps are skipped to reach
  // it. It must be copied before the unref, which ends the life of the reply's strings.
  if (r >= 0) r = sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0) r = sd_bus_message_read(reply, "s", &icon);
  if (r >= 0) r = sd_bus_message_skip(reply, "a(iiay)");
  if (r >= 0) r = sd_bus_message_read(reply, "ss", &text, &description);
  if (r >= 0) *title = text;
  sd_bus_message_unref(reply);
  return r >= 0;
}

bool IconPixmaps(Probe& probe, const std::string& service, std::vector<Pixmap>* pixmaps) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_get_property(probe.bus, service.c_str(), kItemPath, kItemInterface, "IconPixmap",
                              nullptr, &reply, "a(iiay)");
  // Cleared even when the call failed, so pictures from an earlier query never remain.
  pixmaps->clear();
  if (r >= 0) r = sd_bus_message_enter_container(reply, 'a', "(iiay)");
  while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'r', "iiay")) > 0) {
    Pixmap p;
    const void* bytes = nullptr;
    size_t size = 0;
    r = sd_bus_message_read(reply, "ii", &p.width, &p.height);
    if (r >= 0) r = sd_bus_message_read_array(reply, 'y', &bytes, &size);
    if (r >= 0) {
      auto* begin = static_cast<const uint8_t*>(bytes);
      // The bytes belong to the reply and are copied before it is released.
      p.argb.assign(begin, begin + size);
      r = sd_bus_message_exit_container(reply);
    }
    pixmaps->push_back(std::move(p));
  }
  sd_bus_message_unref(reply);
  return r >= 0;
}

// The key picks the signal's body: an id and a string with a key, an id and the number 2 with
// null. The member is not checked against it, so the caller must pass a pair that fits.
bool ForgeNotificationSignal(Probe& probe, const char* member, uint32_t id, const char* key) {
  const char* path = "/org/freedesktop/Notifications";
  const char* interface = "org.freedesktop.Notifications";
  int r = key != nullptr ? sd_bus_emit_signal(probe.bus, path, interface, member, "us", id, key)
                         : sd_bus_emit_signal(probe.bus, path, interface, member, "uu", id, 2u);
  // Emitting may only queue the signal, so the flush makes sure it leaves now.
  return r >= 0 && sd_bus_flush(probe.bus) >= 0;
}

std::string MenuPath(Probe& probe, const std::string& service) {
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  int r = sd_bus_get_property(probe.bus, service.c_str(), kItemPath, kItemInterface, "Menu",
                              nullptr, &reply, "o");
  if (r >= 0) r = sd_bus_message_read(reply, "o", &path);
  // An empty path stands for failure, which MenuLines and ClickMenu test before calling the menu.
  std::string out = r >= 0 ? path : "";
  sd_bus_message_unref(reply);
  return out;
}

bool MenuLines(Probe& probe, const std::string& service, std::vector<MenuLine>* lines) {
  std::string path = MenuPath(probe, service);
  if (path.empty()) return false;
  sd_bus_message* reply = nullptr;
  uint32_t revision = 0;
  int32_t root = -1;
  // Asks for the layout from id 0 with no limit of depth; the last 0 is the length of an empty
  // list of property names, which means all properties.
  int r = sd_bus_call_method(probe.bus, service.c_str(), path.c_str(), kMenuInterface, "GetLayout",
                             nullptr, &reply, "iias", 0, -1, 0);
  if (r >= 0) r = sd_bus_message_read(reply, "u", &revision);
  if (r >= 0) r = sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_read(reply, "i", &root);
  if (r >= 0) r = sd_bus_message_skip(reply, "a{sv}");
  lines->clear();
  if (r >= 0) r = ReadChildren(reply, lines);
  sd_bus_message_unref(reply);
  // The root began as -1, so a reply that was never read cannot pass for the root entry 0.
  return r >= 0 && root == 0;
}

// True means that the menu answered the event without an error, not that the entry's action is
// done.
bool ClickMenu(Probe& probe, const std::string& service, int32_t id) {
  std::string path = MenuPath(probe, service);
  if (path.empty()) return false;
  int r = sd_bus_call_method(probe.bus, service.c_str(), path.c_str(), kMenuInterface, "Event",
                             nullptr, nullptr, "isvu", id, "clicked", "s", "", 0);
  return r >= 0;
}

}  // namespace desktoptest
