/*
 * Serves the tray icon's menu over D-Bus as a com.canonical.dbusmenu object. No entry list is
 * stored: each handler that needs the entries rebuilds them from the tray's texts and the alerts
 * switch through AllEntries, so answers follow the current state. AddMenu registers the vtable
 * with the Tray as the handlers' data, and clicks come back through Event or EventGroup into
 * Click, which calls the tray's actions. MenuChanged raises the revision and tells clients to
 * fetch the layout again.
 */
#include "modules/desktopui/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace desktopui {
namespace {

constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

Tray* Of(void* data) {
  return static_cast<Tray*>(data);
}

std::string LabelOr(const std::string& text, const char* fallback) {
  return MenuLabel(text.empty() ? std::string(fallback) : text);
}

// The root and its entries, as the menu stands now.
std::vector<MenuEntry> AllEntries(const Tray* t) {
  // The root has to stay at index 0, since AppendNode starts at index 1 when it writes the
  // children.
  std::vector<MenuEntry> all = {MenuEntry{kMenuRoot, "", true, false}};
  for (MenuEntry& e : MenuEntries(t->texts, AlertsOn(t)))
    all.push_back(std::move(e));
  return all;
}

// The result points into the given vector, so that vector must outlive it and stay unchanged. Null
// when no entry has the number.
const MenuEntry* FindEntry(const std::vector<MenuEntry>& all, int32_t id) {
  auto at = std::find_if(all.begin(), all.end(), [id](const MenuEntry& e) { return e.id == id; });
  return at != all.end() ? &*at : nullptr;
}

// The type decides which value counts: text for "s", flag for "b". It doubles as the D-Bus
// signature of the variant that wraps the value.
struct Property {
  const char* name;
  const char* type;  // "s" or "b"
  std::string text;
  bool flag = false;
};

// The root and separators carry a single property each, so asking them for a label finds nothing.
std::vector<Property> PropertiesOf(const MenuEntry& e) {
  if (e.id == kMenuRoot) return {{"children-display", "s", "submenu"}};
  if (e.separator) return {{"type", "s", "separator"}};
  return {{"label", "s", e.label}, {"enabled", "b", "", e.enabled}};
}

int AppendValue(sd_bus_message* m, const Property& p) {
  // sd-bus reads a "b" argument as an int, hence the explicit 1 or 0.
  if (p.type[0] == 'b') return sd_bus_message_append(m, "b", p.flag ? 1 : 0);
  return sd_bus_message_append(m, "s", p.text.c_str());
}

// An empty list of names asks for all properties.
bool Wanted(char** names, const char* name) {
  if (names == nullptr || names[0] == nullptr) return true;
  for (char** n = names; *n != nullptr; ++n) {
    if (std::strcmp(*n, name) == 0) return true;
  }
  return false;
}

// Writes an array of name and variant pairs. After a failure r stays negative, so the remaining
// properties are skipped and the error is returned; the half-written message must not be sent,
// which Send sees to.
int AppendProperties(sd_bus_message* m, const MenuEntry& e, char** names) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  for (const Property& p : PropertiesOf(e)) {
    if (r < 0 || !Wanted(names, p.name)) continue;
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", p.name);
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', p.type);
    if (r >= 0) r = AppendValue(m, p);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  return r >= 0 ? sd_bus_message_close_container(m) : r;
}

// (ia{sv}av): the entry and, for the root, its children.
int AppendNode(sd_bus_message* m, const MenuEntry& e, char** names,
               const std::vector<MenuEntry>* children) {
  int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
  if (r >= 0) r = sd_bus_message_append(m, "i", e.id);
  if (r >= 0) r = AppendProperties(m, e, names);
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
  // The recursive call passes no children, so the nesting ends one level below the root. Entries
  // without children still get their empty array, which the signature demands.
  for (size_t i = 1; children != nullptr && i < children->size() && r >= 0; ++i) {
    r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
    if (r >= 0) r = AppendNode(m, (*children)[i], names, nullptr);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r >= 0 ? sd_bus_message_close_container(m) : r;
}

int UnknownEntry(sd_bus_error* error) {
  return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such menu entry");
}

// Given no bus, sd_bus_send uses the one the message belongs to. A negative r is passed back
// instead, and sd-bus answers the caller with an error.
int Send(const MessagePtr& reply, int r) {
  return r >= 0 ? sd_bus_send(nullptr, reply.get(), nullptr) : r;
}

// The property names a call asks for, as sd-bus reads them (a strv).
struct FreeNames {
  // Both the array and each string in it are allocated separately. unique_ptr does not call this
  // for a null pointer, so names needs no check.
  void operator()(char** names) const {
    for (char** n = names; *n != nullptr; ++n)
      free(*n);
    free(names);
  }
};
using Names = std::unique_ptr<char*, FreeNames>;

// Replies with the revision and the tree from the asked entry down. Since the menu has one level,
// any depth other than 0 includes all children of the root, whether it is 1 or -1.
int OnGetLayout(sd_bus_message* m, void* data, sd_bus_error* error) {
  Tray* t = Of(data);
  int32_t parent = 0;
  int32_t depth = 0;
  Names names;
  int r = sd_bus_message_read(m, "ii", &parent, &depth);
  if (r >= 0) r = sd_bus_message_read_strv(m, Out(names));
  if (r < 0) return r;
  std::vector<MenuEntry> all = AllEntries(t);
  const MenuEntry* entry = FindEntry(all, parent);
  if (entry == nullptr) return UnknownEntry(error);
  MessagePtr reply;
  r = sd_bus_message_new_method_return(m, Out(reply));
  if (r >= 0) r = sd_bus_message_append(reply.get(), "u", t->menuRevision);
  bool withChildren = parent == kMenuRoot && depth != 0;
  if (r >= 0) r = AppendNode(reply.get(), *entry, names.get(), withChildren ? &all : nullptr);
  return Send(reply, r);
}

int OnGetGroupProperties(sd_bus_message* m, void* data, sd_bus_error*) {
  // Points into the message after the read, so it is not freed here and is valid only while the
  // message lives.
  const void* ids = nullptr;
  size_t bytes = 0;
  Names names;
  int r = sd_bus_message_read_array(m, 'i', &ids, &bytes);
  if (r >= 0) r = sd_bus_message_read_strv(m, Out(names));
  if (r < 0) return r;
  size_t count = bytes / sizeof(int32_t);
  const auto* wanted = static_cast<const int32_t*>(ids);
  MessagePtr reply;
  r = sd_bus_message_new_method_return(m, Out(reply));
  if (r >= 0) r = sd_bus_message_open_container(reply.get(), 'a', "(ia{sv})");
  for (const MenuEntry& e : AllEntries(Of(data))) {
    if (r < 0) break;
    // No numbers at all selects each entry, the root included. Numbers that match no entry are
    // left out of the reply without an error.
    if (count != 0 && std::find(wanted, wanted + count, e.id) == wanted + count) continue;
    r = sd_bus_message_open_container(reply.get(), 'r', "ia{sv}");
    if (r >= 0) r = sd_bus_message_append(reply.get(), "i", e.id);
    if (r >= 0) r = AppendProperties(reply.get(), e, names.get());
    if (r >= 0) r = sd_bus_message_close_container(reply.get());
  }
  if (r >= 0) r = sd_bus_message_close_container(reply.get());
  return Send(reply, r);
}

int OnGetProperty(sd_bus_message* m, void* data, sd_bus_error* error) {
  int32_t id = 0;
  const char* name = nullptr;
  int r = sd_bus_message_read(m, "is", &id, &name);
  if (r < 0) return r;
  std::vector<MenuEntry> all = AllEntries(Of(data));
  const MenuEntry* e = FindEntry(all, id);
  if (e == nullptr) return UnknownEntry(error);
  // A property the entry does not carry is an error, for example "label" on a separator, just like
  // an unknown name.
  for (const Property& p : PropertiesOf(*e)) {
    if (std::strcmp(p.name, name) != 0) continue;
    MessagePtr reply;
    r = sd_bus_message_new_method_return(m, Out(reply));
    if (r >= 0) r = sd_bus_message_open_container(reply.get(), 'v', p.type);
    if (r >= 0) r = AppendValue(reply.get(), p);
    if (r >= 0) r = sd_bus_message_close_container(reply.get());
    return Send(reply, r);
  }
  return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such property");
}

// A click on an entry that exists and is enabled; false for any other.
bool Click(Tray* t, int32_t id) {
  std::vector<MenuEntry> all = AllEntries(t);
  const MenuEntry* e = FindEntry(all, id);
  if (e == nullptr) return false;
  // A disabled entry is known, so the caller gets no error, but nothing happens. This covers a
  // client with an outdated menu that clicks "turn on" while alerts are already on.
  if (!e->enabled) return true;
  switch (id) {
    case kMenuOpen:
      OpenStatusPage(t);
      break;
    case kMenuTurnOn:
      SwitchAlerts(t, true);
      break;
    case kMenuTurnOff:
      SwitchAlerts(t, false);
      break;
    case kMenuExit:
      EndAlertUi(t);
      break;
    default:
      break;
  }
  return true;
}

// Reads only the number and the kind; the event's data and timestamp stay unread. Kinds other than
// "clicked" get an empty reply without a look at the number.
int OnEvent(sd_bus_message* m, void* data, sd_bus_error* error) {
  int32_t id = 0;
  const char* kind = nullptr;
  int r = sd_bus_message_read(m, "is", &id, &kind);
  if (r < 0) return r;
  if (std::strcmp(kind, "clicked") == 0 && !Click(Of(data), id)) return UnknownEntry(error);
  return sd_bus_reply_method_return(m, "");
}

// Handles the clicks one by one while reading, so those ahead of a malformed event have already
// taken effect when the error is returned. The reply lists the clicked numbers that match no
// entry.
int OnEventGroup(sd_bus_message* m, void* data, sd_bus_error*) {
  std::vector<int32_t> unknown;
  int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
  // Entering returns 0 at the end of the array, which ends the loop without an error.
  while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "isvu")) > 0) {
    int32_t id = 0;
    const char* kind = nullptr;
    r = sd_bus_message_read(m, "is", &id, &kind);
    // The unused data and timestamp must be skipped, because sd-bus refuses to leave a container
    // that has not been read to its end.
    if (r >= 0) r = sd_bus_message_skip(m, "vu");
    if (r >= 0) r = sd_bus_message_exit_container(m);
    if (r >= 0 && std::strcmp(kind, "clicked") == 0 && !Click(Of(data), id)) unknown.push_back(id);
  }
  if (r < 0) return r;
  MessagePtr reply;
  r = sd_bus_message_new_method_return(m, Out(reply));
  if (r >= 0) {
    r = sd_bus_message_append_array(reply.get(), 'i', unknown.data(),
                                    unknown.size() * sizeof(int32_t));
  }
  return Send(reply, r);
}

// Answers that no refresh is needed before showing, as changes are announced by MenuChanged.
int OnAboutToShow(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "b", 0);
}

int OnAboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
  // The zeros are element counts: two empty arrays.
  return sd_bus_reply_method_return(m, "aiai", 0, 0);
}

int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
               sd_bus_error*) {
  return sd_bus_message_append(reply, "u", 3);
}

// One getter for two properties: "ltr" for TextDirection, "normal" for Status.
int GetMenuText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s",
                               std::strcmp(property, "TextDirection") == 0 ? "ltr" : "normal");
}

int GetThemePath(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 0);
}

// Marks properties whose value does not change while the object exists, so no change signals are
// due for them.
constexpr uint64_t kFixed = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr uint64_t kOpen = SD_BUS_VTABLE_UNPRIVILEGED;

// The signatures here must agree with what the handlers read and append; sd-bus checks incoming
// calls against them before a handler runs.
const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", GetVersion, 0, kFixed),
    SD_BUS_PROPERTY("TextDirection", "s", GetMenuText, 0, kFixed),
    SD_BUS_PROPERTY("Status", "s", GetMenuText, 0, kFixed),
    SD_BUS_PROPERTY("IconThemePath", "as", GetThemePath, 0, kFixed),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, kOpen),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties, kOpen),
    SD_BUS_METHOD("GetProperty", "is", "v", OnGetProperty, kOpen),
    SD_BUS_METHOD("Event", "isvu", "", OnEvent, kOpen),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", OnEventGroup, kOpen),
    SD_BUS_METHOD("AboutToShow", "i", "b", OnAboutToShow, kOpen),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", OnAboutToShowGroup, kOpen),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// The turn-on and turn-off entries need both a text and a URL, and only the one that would change
// the state is enabled: with alerts on, "turn off" can be clicked and "turn on" is grey. Exit is
// always present, and the separator appears only when something stands above it.
std::vector<MenuEntry> MenuEntries(const TrayTexts& t, bool alertsOn) {
  std::vector<MenuEntry> entries;
  if (!t.defaultUrl.empty()) entries.push_back({kMenuOpen, LabelOr(t.open, "Open"), true, false});
  if (!t.turnOnText.empty() && !t.turnOnUrl.empty()) {
    entries.push_back({kMenuTurnOn, MenuLabel(t.turnOnText), !alertsOn, false});
  }
  if (!t.turnOffText.empty() && !t.turnOffUrl.empty()) {
    entries.push_back({kMenuTurnOff, MenuLabel(t.turnOffText), alertsOn, false});
  }
  if (!entries.empty()) entries.push_back({kMenuSeparator, "", true, true});
  entries.push_back({kMenuExit, LabelOr(t.exit, "Exit"), true, false});
  return entries;
}

// The vtable keeps the raw Tray pointer, so the Tray must stay at its address for as long as the
// slot in t->menu is held.
int AddMenu(Tray* t) {
  return sd_bus_add_object_vtable(t->bus, Out(t->menu), kMenuPath, kMenuInterface, kMenuVtable, t);
}

// To be called after the texts or the switch have changed, since clients then ask for the new
// state. The revision is raised before the signal so that GetLayout reports the same number; the
// final 0 names the root, meaning the whole menu.
void MenuChanged(Tray* t) {
  ++t->menuRevision;
  sd_bus_emit_signal(t->bus, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", t->menuRevision, 0);
}

}  // namespace desktopui
