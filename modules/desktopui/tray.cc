/*
 * Exports the tray icon as a StatusNotifierItem object and keeps it registered with the desktop's
 * watcher. StartTray publishes the item and its menu, follows the watcher's owner and requests a
 * bus name; registration follows once that name is granted, and again when a new watcher appears.
 * Hosts then read the properties through the getters, which compute them from the Tray's texts and
 * the shared alerts flag. Changes are therefore stored first and announced afterwards.
 */
#include "modules/desktopui/tray.h"

#include <unistd.h>

#include <cstring>

#include "modules/desktopui/menu.h"
#include "modules/desktopui/opener.h"
#include "modules/desktopui/picture.h"
#include "modules/desktopui/session_bus.h"

namespace desktopui {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kIconOn = "printer";
// No theme has a name for "printer alerts off" everywhere: the picture says it.
constexpr const char* kIconOff = "";

Tray* Of(void* data) {
  return static_cast<Tray*>(data);
}

// With alerts off the name is empty, which leaves the host the drawn picture from IconPixmap.
const char* IconName(const Tray* t) {
  return AlertsOn(t) ? kIconOn : kIconOff;
}

// One getter serves the string properties, told apart by name. Those not listed here, such as
// OverlayIconName and IconThemePath, answer with an empty string.
int GetText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
            void* data, sd_bus_error*) {
  const Tray* t = Of(data);
  const char* value = "";
  if (std::strcmp(property, "Category") == 0) value = "Hardware";
  if (std::strcmp(property, "Id") == 0) value = "pelorin";
  if (std::strcmp(property, "Title") == 0) value = "Pelorin";
  if (std::strcmp(property, "Status") == 0) value = "Active";
  if (std::strcmp(property, "IconName") == 0) value = IconName(t);
  return sd_bus_message_append(reply, "s", value);
}

int GetWindowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "i", 0);
}

int GetItemIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
  // False tells the host that the item is more than a menu, so a plain click should call Activate.
  return sd_bus_message_append(reply, "b", 0);
}

int GetMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "o", kMenuPath);
}

int GetPixmaps(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
               sd_bus_error*) {
  // The state is read once, so the pictures of one reply agree with each other even if the flag
  // changes meanwhile.
  bool on = AlertsOn(Of(data));
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  for (int32_t size : kTrayPictureSizes) {
    std::vector<uint8_t> argb = ArgbBytes(PrinterPicture(size, on));
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0) r = sd_bus_message_append(reply, "ii", size, size);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'y', argb.data(), argb.size());
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  return r >= 0 ? sd_bus_message_close_container(reply) : r;
}

int GetNoPixmaps(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  // The 0 is the number of array elements, so no further arguments follow.
  return sd_bus_message_append(reply, "a(iiay)", 0);
}

// The hover text as the tooltip's title.
int GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
               sd_bus_error*) {
  const Tray* t = Of(data);
  // In order: icon name, a count of zero pixmaps, title and an empty description.
  return sd_bus_message_append(reply, "(sa(iiay)ss)", IconName(t), 0, t->texts.hoverText.c_str(),
                               "");
}

int OnActivate(sd_bus_message* m, void* data, sd_bus_error*) {
  OpenStatusPage(Of(data));
  return sd_bus_reply_method_return(m, "");
}

// Answers calls that have no effect here, so the host gets a normal reply instead of an
// unknown-method error.
int OnIgnored(sd_bus_message* m, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(m, "");
}

// sd-bus announces changes only for properties carrying such a flag, so whatever property Announce
// names needs it in the table below.
constexpr uint64_t kChanges = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
constexpr uint64_t kFixed = SD_BUS_VTABLE_PROPERTY_CONST;

// The offsets are 0, so each getter receives the Tray pointer given at registration. sd-bus refers
// to the table while the object is exported, hence its static storage.
const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("Id", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("Title", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("Status", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("WindowId", "i", GetWindowId, 0, kFixed),
    SD_BUS_PROPERTY("IconName", "s", GetText, 0, kChanges),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetPixmaps, 0, kChanges),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", GetNoPixmaps, 0, kFixed),
    SD_BUS_PROPERTY("OverlayIconName", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("AttentionIconName", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("IconThemePath", "s", GetText, 0, kFixed),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetToolTip, 0, kChanges),
    SD_BUS_PROPERTY("ItemIsMenu", "b", GetItemIsMenu, 0, kFixed),
    SD_BUS_PROPERTY("Menu", "o", GetMenu, 0, kFixed),
    SD_BUS_METHOD("Activate", "ii", "", OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

// Hosts read either the item's own signals or the property changes: both go out.
void Announce(Tray* t, const char* signal, const char* property, const char* another = nullptr) {
  sd_bus_emit_signal(t->bus, kItemPath, kItemInterface, signal, "");
  // sd-bus calls the getters to fill in the new values, so the state must already be updated. The
  // name list ends at the first null, which lets another be left out.
  sd_bus_emit_properties_changed(t->bus, kItemPath, kItemInterface, property, another, nullptr);
}

int OnRegistered(sd_bus_message* reply, void* data, sd_bus_error*) {
  Tray* t = Of(data);
  t->registration.reset();
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  // The memory outlives the session, so a desktop without a watcher is reported once and not at
  // every restart of the alert UI.
  if (error == nullptr || t->hooks.memory->saidNoTray) return 0;
  Say("no StatusNotifierWatcher on the session bus (" + CallFailure(0, error) +
      "): running without a tray icon");
  t->hooks.memory->saidNoTray = true;
  return 0;
}

void Register(Tray* t) {
  // Asynchronous, so a slow watcher does not hold up the session's thread; OnRegistered receives
  // the outcome.
  sd_bus_call_method_async(t->bus, Out(t->registration), kWatcher, kWatcherPath, kWatcher,
                           "RegisterStatusNotifierItem", OnRegistered, t, "s", t->name.c_str());
}

int OnNameAcquired(sd_bus_message* reply, void* data, sd_bus_error*) {
  Tray* t = Of(data);
  t->nameRequest.reset();
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    Say("the tray icon's bus name " + t->name + " was refused: running without a tray icon");
    return 0;
  }
  // From here on the watcher callback in StartTray may register too. A watcher seen earlier was
  // passed over there, and the call below makes up for it.
  t->nameHeld = true;
  Register(t);
  return 0;
}

}  // namespace

// The hooks are copied but their pointers are shared, so the alerts flag and the memory must
// outlive the tray. A failure leaves the session running without an icon.
int StartTray(Tray* t, sd_bus* bus, const SessionHooks& hooks) {
  t->bus = bus;
  t->hooks = hooks;
  // Process id and a running count keep names apart between processes and between sessions of one
  // process: the second session of process 4242 gets org.kde.StatusNotifierItem-4242-2.
  t->name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
            std::to_string(++hooks.memory->started);
  // Item and menu are exported before the name is requested, so a host that learns the name finds
  // the objects in place. The Tray's address is registered here, so it must not move until
  // StopTray.
  int r = sd_bus_add_object_vtable(bus, Out(t->item), kItemPath, kItemInterface, kItemVtable, t);
  if (r >= 0) r = AddMenu(t);
  // A watcher that starts later (or again) learns of the item too.
  if (r >= 0) {
    r = FollowNameOwner(&t->watcher, bus, kWatcher, [t](const std::string& owner) {
      // An empty owner means the watcher has gone and there is nobody to register with. Its
      // successor arrives as a new owner and is told of the item again.
      if (t->nameHeld && !owner.empty()) Register(t);
    });
  }
  if (r >= 0)
    r = sd_bus_request_name_async(bus, Out(t->nameRequest), t->name.c_str(), 0, OnNameAcquired, t);
  if (r < 0) Say("the tray icon could not be set up: " + CallFailure(r, nullptr));
  return r;
}

void UpdateTrayTexts(Tray* t, TrayTexts texts) {
  // Replaced before the announcement, which reads the hover text back through GetToolTip.
  t->texts = std::move(texts);
  Announce(t, "NewToolTip", "ToolTip");
  MenuChanged(t);
}

void UpdateTrayIcon(Tray* t) {
  Announce(t, "NewIcon", "IconName", "IconPixmap");
  // The tooltip carries the icon name as well, so it changes together with the icon.
  Announce(t, "NewToolTip", "ToolTip");
  MenuChanged(t);
}

// Dropping the slots cancels pending calls and removes the watch and the exported objects, so no
// callback reaches the Tray afterwards. The bus name is not released here; it goes with the
// connection.
void StopTray(Tray* t) {
  t->registration.reset();
  t->nameRequest.reset();
  t->watcher.changes.reset();
  t->watcher.query.reset();
  t->menu.reset();
  t->item.reset();
}

bool AlertsOn(const Tray* t) {
  return t->hooks.alertsOn->load() != 0;
}

void OpenStatusPage(Tray* t) {
  // Without an address from the server a click on the icon does nothing.
  if (!t->texts.defaultUrl.empty()) OpenUrl(t->texts.defaultUrl);
}

void SwitchAlerts(Tray* t, bool on) {
  // Stored first, because the icon, tooltip and menu announced next are computed from this flag.
  t->hooks.alertsOn->store(on ? 1 : 0);
  UpdateTrayIcon(t);
  // The server learns the choice from its page.
  OpenUrl(on ? t->texts.turnOnUrl : t->texts.turnOffUrl);
}

void EndAlertUi(Tray* t) {
  // Only reports to the hook, if one is set; the tray and its thread go on until StopSession.
  if (t->hooks.ended) t->hooks.ended();
}

}  // namespace desktopui
