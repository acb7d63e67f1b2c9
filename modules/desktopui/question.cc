#include "modules/desktopui/question.h"

#include <cerrno>

#include "modules/desktopui/dialog.h"
#include "modules/desktopui/name_owner.h"
#include "modules/desktopui/session_bus.h"

namespace desktopui {
namespace {

struct Asking {
  NameOwner server;
  uint32_t id = 0;
  int answer = kNoAnswer;
  bool done = false;
};

int OnSignal(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* q = static_cast<Asking*>(data);
  NotificationEvent event;
  if (q->done || !SentByOwner(q->server, m) || !ReadNotificationEvent(m, &event) ||
      event.id != q->id) {
    return 0;
  }
  if (event.invoked && event.actionKey != "ok" && event.actionKey != "cancel") return 0;
  q->answer = !event.invoked ? kNoAnswer : event.actionKey == "ok" ? 1 : 0;
  q->done = true;
  return 0;
}

// The question as a notification with buttons; the server's owner is known
// before the notification goes out, and a server that goes away takes the
// question with it.
int AskInNotification(sd_bus* bus, const TrayTexts& texts, bool markup, uint32_t timeoutMs) {
  Asking q;
  SlotPtr signals;
  // The watch is asked for before the notification, so no answer can slip by.
  int r = WatchNotificationSignals(bus, Out(signals), OnSignal, &q);
  if (r >= 0) {
    r = FollowNameOwner(&q.server, bus, kNotifications, [&q](const std::string& owner) {
      if (owner.empty() && q.id != 0) q.done = true;
    });
  }
  if (r >= 0) r = ServeUntil(bus, kCallTimeoutMs, [&q] { return q.server.known; });
  MessagePtr call;
  if (r >= 0) {
    call = NewNotifyCall(bus, QuestionNotification(texts, timeoutMs), 0, markup);
    if (!call) r = -ENOMEM;
  }
  MessagePtr reply;
  BusError error;
  if (r >= 0) r = sd_bus_call(bus, call.get(), 0, error.get(), Out(reply));
  if (r >= 0) r = ReadNotifyReply(reply.get(), &q.id);
  if (r < 0) {
    Say("the start-up question could not be asked: " + CallFailure(r, error.get()));
    return kNoAnswer;
  }
  ServeUntil(bus, timeoutMs, [&q] { return q.done; });
  CloseNotification(bus, q.id);
  return q.done ? q.answer : kNoAnswer;
}

}  // namespace

Notification QuestionNotification(const TrayTexts& t, uint32_t timeoutMs) {
  Notification n;
  n.summary = t.dialogCaption;
  n.body = t.dialogQuery;
  if (!t.dialogNoInfo.empty()) n.body += (n.body.empty() ? "" : "\n") + t.dialogNoInfo;
  n.actions = {{"ok", ReplaceAccessMarks(t.ok, ""), ""},
               {"cancel", ReplaceAccessMarks(t.cancel, ""), ""}};
  n.timeoutMs = static_cast<int32_t>(timeoutMs);
  return n;
}

int AskStartupQuestion(const TrayTexts& texts, uint32_t timeoutMs) {
  std::string why;
  BusPtr bus = OpenSessionBus(&why);
  ServerCapabilities server;
  if (bus != nullptr) {
    server = AskCapabilities(bus.get());
  } else {
    Say("no session bus for the start-up question (" + why + "): it is asked in a window");
  }
  // A server that shows no buttons could not take the answer.
  if (server.actions) return AskInNotification(bus.get(), texts, server.markup, timeoutMs);
  return AskInDialog(texts, timeoutMs);
}

}  // namespace desktopui
