#include "modules/desktopui/question.h"

#include "modules/desktopui/session_bus.h"

namespace desktopui {
namespace {

struct Asking {
  uint32_t id = 0;
  int answer = kNoAnswer;
  bool done = false;
};

int OnSignal(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* q = static_cast<Asking*>(data);
  NotificationEvent event;
  if (q->done || !ReadNotificationEvent(m, &event) || event.id != q->id) return 0;
  if (event.invoked && event.actionKey != "ok" && event.actionKey != "cancel") return 0;
  q->answer = !event.invoked ? kNoAnswer : event.actionKey == "ok" ? 1 : 0;
  q->done = true;
  return 0;
}

int Ask(sd_bus* bus, const TrayTexts& texts, uint32_t timeoutMs) {
  Asking q;
  sd_bus_slot* signals = nullptr;
  // The watch is asked for before the notification, so no answer can slip by.
  int r = WatchNotificationSignals(bus, &signals, OnSignal, &q);
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (r >= 0) {
    Notification n = QuestionNotification(texts, timeoutMs);
    r = NewNotifyCall(bus, n, 0, ServerReadsMarkup(bus), &call);
  }
  if (r >= 0) r = sd_bus_call(bus, call, 0, &error, &reply);
  if (r >= 0) r = ReadNotifyReply(reply, &q.id);
  if (r >= 0) {
    ServeUntil(bus, timeoutMs, [&q] { return q.done; });
    CloseNotification(bus, q.id);
  } else {
    Say("the start-up question could not be asked: " + CallFailure(r, &error));
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_slot_unref(signals);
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
  sd_bus* bus = OpenSessionBus(&why);
  if (bus == nullptr) {
    Say("the start-up question could not be asked: no session bus (" + why + ")");
    return kNoAnswer;
  }
  int answer = Ask(bus, texts, timeoutMs);
  CloseSessionBus(bus);
  return answer;
}

}  // namespace desktopui
