// Notifications of the freedesktop notification server: the Notify call, its
// reply, the close request, and the server's signals about a notification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/desktopui/bmp.h"
#include "modules/desktopui/bus_ptr.h"

namespace desktopui {

inline constexpr uint8_t kUrgencyLow = 0;
inline constexpr uint8_t kUrgencyNormal = 1;
inline constexpr uint8_t kUrgencyCritical = 2;

// The key of the action a click on the notification itself chooses.
inline constexpr const char* kDefaultAction = "default";

// A button of a notification; url is what it opens (none for the question's
// answers).
struct Action {
  std::string key;
  std::string label;
  std::string url;
};

struct Notification {
  std::string summary;
  std::string body;
  std::vector<Action> actions;
  uint8_t urgency = kUrgencyNormal;
  Image image;             // none while empty
  int32_t timeoutMs = -1;  // the server's choice
};

// What the server said about one of its notifications.
struct NotificationEvent {
  uint32_t id = 0;
  bool invoked = false;   // an action was chosen, else the notification closed
  std::string actionKey;  // of the chosen action
};

// A Notify call ready to send; a server that reads markup gets the body escaped.
MessagePtr NewNotifyCall(sd_bus* bus, const Notification& n, uint32_t replacesId, bool markup);
int ReadNotifyReply(sd_bus_message* reply, uint32_t* id);
// Sent without waiting for an answer.
int CloseNotification(sd_bus* bus, uint32_t id);
// What the server said of itself; nothing when it does not answer.
struct ServerCapabilities {
  bool markup = false;   // it reads the body as markup
  bool actions = false;  // it shows actions
};
ServerCapabilities AskCapabilities(sd_bus* bus);

inline constexpr const char* kNotifications = "org.freedesktop.Notifications";

// Calls handler for ActionInvoked and NotificationClosed from anyone: the
// handler takes only those of the name's owner (SentByOwner).
int WatchNotificationSignals(sd_bus* bus, sd_bus_slot** slot, sd_bus_message_handler_t handler,
                             void* userdata);
// False for any other message.
bool ReadNotificationEvent(sd_bus_message* signal, NotificationEvent* event);

}  // namespace desktopui
