#include "modules/desktopui/alert_board.h"

#include <algorithm>
#include <cerrno>

#include "modules/desktopui/opener.h"
#include "modules/desktopui/session_bus.h"
#include "modules/desktopui/texts.h"

namespace desktopui {
namespace {

void Forget(AlertBoard* board, const ShownAlert* alert) {
  auto& shown = board->shown;
  auto at = std::find_if(shown.begin(), shown.end(), [alert](auto& a) { return a.get() == alert; });
  if (at == shown.end()) return;
  shown.erase(at);
}

ShownAlert* Find(AlertBoard* board, bool (*match)(const ShownAlert&, uint32_t), uint32_t key) {
  for (auto& a : board->shown) {
    if (match(*a, key)) return a.get();
  }
  return nullptr;
}

bool ByNotification(const ShownAlert& a, uint32_t id) {
  return a.id == id && id != 0;
}

bool ByAlert(const ShownAlert& a, uint32_t alertId) {
  return !a.withdrawn && a.alertId == static_cast<int32_t>(alertId);
}

int OnNotifyReply(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* alert = static_cast<ShownAlert*>(data);
  AlertBoard* board = alert->board;
  alert->call.reset();
  uint32_t id = 0;
  int r = ReadNotifyReply(reply, &id);
  if (r < 0) {
    if (!board->memory->saidNoServer) {
      Say("no notification server answers (" + CallFailure(r, sd_bus_message_get_error(reply)) +
          "): alerts are not shown");
      board->memory->saidNoServer = true;
    }
    Forget(board, alert);
    return 0;
  }
  alert->id = id;
  if (alert->withdrawn) {
    CloseNotification(board->bus, id);
    Forget(board, alert);
  }
  return 0;
}

void Choose(AlertBoard* board, const NotificationEvent& event) {
  ShownAlert* alert = Find(board, ByNotification, event.id);
  if (alert == nullptr) return;
  if (!event.invoked) {
    Forget(board, alert);
    return;
  }
  for (const Action& action : alert->actions) {
    if (action.key == event.actionKey) OpenUrl(action.url);
  }
}

int OnSignal(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* board = static_cast<AlertBoard*>(data);
  NotificationEvent event;
  if (SentByOwner(board->server, m) && ReadNotificationEvent(m, &event)) Choose(board, event);
  return 0;
}

// Another server numbers its notifications afresh: those of the one before are
// gone with it.
void ServerChanged(AlertBoard* board) {
  board->asked = false;
  auto& shown = board->shown;
  shown.erase(std::remove_if(shown.begin(), shown.end(), [](auto& a) { return a->id != 0; }),
              shown.end());
}

}  // namespace

int StartAlertBoard(AlertBoard* board, sd_bus* bus, SessionMemory* memory) {
  board->bus = bus;
  board->memory = memory;
  int r = WatchNotificationSignals(bus, Out(board->signals), OnSignal, board);
  if (r >= 0) {
    r = FollowNameOwner(&board->server, bus, kNotifications,
                        [board](const std::string&) { ServerChanged(board); });
  }
  return r;
}

void PostAlert(AlertBoard* board, int32_t alertId, Notification n) {
  if (!board->asked) {
    board->capabilities = AskCapabilities(board->bus);
    board->asked = true;
  }
  ShownAlert* alert = Find(board, ByAlert, static_cast<uint32_t>(alertId));
  if (alert != nullptr && alert->id == 0) {
    // Its number is still coming: that one closes when it comes, this one is new.
    alert->withdrawn = true;
    alert = nullptr;
  }
  if (alert == nullptr) {
    board->shown.push_back(std::make_unique<ShownAlert>());
    alert = board->shown.back().get();
    alert->board = board;
    alert->alertId = alertId;
  }
  MessagePtr call = NewNotifyCall(board->bus, n, alert->id, board->capabilities.markup);
  alert->call.reset();
  int r = call
              ? sd_bus_call_async(board->bus, Out(alert->call), call.get(), OnNotifyReply, alert, 0)
              : -ENOMEM;
  if (r < 0) {
    Forget(board, alert);
    return;
  }
  alert->actions = std::move(n.actions);
}

void WithdrawAlert(AlertBoard* board, int32_t alertId) {
  while (ShownAlert* alert = Find(board, ByAlert, static_cast<uint32_t>(alertId))) {
    alert->withdrawn = true;
    if (alert->id == 0) continue;
    CloseNotification(board->bus, alert->id);
    Forget(board, alert);
  }
}

void StopAlertBoard(AlertBoard* board) {
  for (auto& alert : board->shown) {
    if (alert->id != 0) CloseNotification(board->bus, alert->id);
  }
  board->shown.clear();
  board->signals.reset();
  board->server.changes.reset();
  board->server.query.reset();
}

}  // namespace desktopui
