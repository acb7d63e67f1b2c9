/*
 * Builds and reads the messages exchanged with the notification server. NewNotifyCall assembles a
 * Notify call from a Notification, with helpers that append its actions and hints, and
 * ReadNotifyReply takes the id from the answer. That id serves later to replace or close the
 * notification and to match the events that ReadNotificationEvent decodes. The code keeps no
 * state; errors travel as negative sd-bus results.
 */
#include "modules/desktopui/notify.h"

#include <cstring>

#include "modules/desktopui/texts.h"

namespace desktopui {
namespace {

constexpr const char* kName = kNotifications;
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "Pelorin";
constexpr const char* kAppIcon = "printer";

int AppendActions(sd_bus_message* m, const std::vector<Action>& actions) {
  int r = sd_bus_message_open_container(m, 'a', "s");
  for (const Action& a : actions) {
    // The array is flat: each key is followed by its label, so two actions make four strings.
    if (r >= 0) r = sd_bus_message_append(m, "ss", a.key.c_str(), a.label.c_str());
  }
  return r >= 0 ? sd_bus_message_close_container(m) : r;
}

// Written by hand because the value is a struct holding a byte array. It adds one dictionary entry
// to the array AppendHints has open.
int AppendImage(sd_bus_message* m, const Image& image) {
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", "image-data");
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(iiibiiay)");
  if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiibiiay");
  // Width, height, bytes per row, alpha present, bits per sample and channels. Rows have no
  // padding, so a picture 48 pixels wide has rows of 192 bytes.
  if (r >= 0)
    r = sd_bus_message_append(m, "iiibii", image.width, image.height, image.width * 4, 1, 8, 4);
  if (r >= 0) r = sd_bus_message_append_array(m, 'y', image.rgba.data(), image.rgba.size());
  // Closes the struct, the variant and the dictionary entry, innermost first; the surrounding
  // array stays open for AppendHints.
  for (int i = 0; i < 3 && r >= 0; ++i)
    r = sd_bus_message_close_container(m);
  return r;
}

int AppendHints(sd_bus_message* m, const Notification& n) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_append(m, "{sv}", "urgency", "y", n.urgency);
  if (r >= 0 && !n.image.rgba.empty()) r = AppendImage(m, n.image);
  return r >= 0 ? sd_bus_message_close_container(m) : r;
}

}  // namespace

MessagePtr NewNotifyCall(sd_bus* bus, const Notification& n, uint32_t replacesId, bool markup) {
  MessagePtr call;
  int r = sd_bus_message_new_method_call(bus, Out(call), kName, kPath, kName, "Notify");
  sd_bus_message* m = call.get();
  std::string body = markup ? EscapeMarkup(n.body) : n.body;
  if (r >= 0) {
    r = sd_bus_message_append(m, "susss", kAppName, replacesId, kAppIcon, n.summary.c_str(),
                              body.c_str());
  }
  if (r >= 0) r = AppendActions(m, n.actions);
  if (r >= 0) r = AppendHints(m, n);
  if (r >= 0) r = sd_bus_message_append(m, "i", n.timeoutMs);
  // A call that failed halfway is dropped, so the caller gets either a complete message or null.
  if (r < 0) call.reset();
  return call;
}

int ReadNotifyReply(sd_bus_message* reply, uint32_t* id) {
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  // sd-bus gives a positive errno for the error; negating it keeps the rule that failures are
  // below zero.
  if (error != nullptr) return -sd_bus_error_get_errno(error);
  return sd_bus_message_read(reply, "u", id);
}

int CloseNotification(sd_bus* bus, uint32_t id) {
  MessagePtr m;
  int r = sd_bus_message_new_method_call(bus, Out(m), kName, kPath, kName, "CloseNotification");
  if (r >= 0) r = sd_bus_message_append(m.get(), "u", id);
  // Tells the server not to answer, since nobody would read the reply.
  if (r >= 0) r = sd_bus_message_set_expect_reply(m.get(), 0);
  if (r >= 0) r = sd_bus_send(bus, m.get(), nullptr);
  return r;
}

ServerCapabilities AskCapabilities(sd_bus* bus) {
  MessagePtr reply;
  int r = sd_bus_call_method(bus, kName, kPath, kName, "GetCapabilities", nullptr, Out(reply), "");
  ServerCapabilities c;
  if (r >= 0) r = sd_bus_message_enter_container(reply.get(), 'a', "s");
  const char* capability = nullptr;
  // Read returns 0 at the end of the array. After a failed call r is negative, the loop is skipped
  // and both capabilities stay false.
  while (r >= 0 && sd_bus_message_read(reply.get(), "s", &capability) > 0) {
    if (std::strcmp(capability, "body-markup") == 0) c.markup = true;
    if (std::strcmp(capability, "actions") == 0) c.actions = true;
  }
  return c;
}

int WatchNotificationSignals(sd_bus* bus, sd_bus_slot** slot, sd_bus_message_handler_t handler,
                             void* userdata) {
  // Matched by path and interface: the handler checks the sender against the
  // name's owner, which sd-bus cannot match here.
  return sd_bus_match_signal_async(bus, slot, nullptr, kPath, kName, nullptr, handler, nullptr,
                                   userdata);
}

// Decodes into a local event first, so *event is untouched whenever the result is false. For a
// closed notification only the id is read and invoked stays false.
bool ReadNotificationEvent(sd_bus_message* m, NotificationEvent* event) {
  NotificationEvent e;
  if (sd_bus_message_is_signal(m, kName, "ActionInvoked")) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "us", &e.id, &key) < 0) return false;
    e.invoked = true;
    e.actionKey = key;
  } else if (sd_bus_message_is_signal(m, kName, "NotificationClosed")) {
    if (sd_bus_message_read(m, "u", &e.id) < 0) return false;
  } else {
    return false;
  }
  *event = e;
  return true;
}

}  // namespace desktopui
