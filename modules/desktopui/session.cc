#include "modules/desktopui/session.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "modules/desktopui/alert_board.h"
#include "modules/desktopui/session_bus.h"
#include "modules/desktopui/tray.h"

namespace desktopui {

struct Session {
  sd_bus* bus = nullptr;
  sd_event* event = nullptr;
  int wakeFd = -1;
  sd_event_source* wake = nullptr;
  sd_bus_slot* disconnect = nullptr;
  std::mutex lock;
  std::vector<std::function<void()>> tasks;
  std::thread thread;
  SessionHooks hooks;
  AlertBoard alerts;
  Tray tray;
};

namespace {

int RunTasks(sd_event_source*, int fd, uint32_t, void* data) {
  auto* s = static_cast<Session*>(data);
  uint64_t count;
  ssize_t n = read(fd, &count, sizeof count);
  (void)n;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    tasks.swap(s->tasks);
  }
  for (auto& task : tasks)
    task();
  return 0;
}

void Post(Session* s, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(s->lock);
    s->tasks.push_back(std::move(task));
  }
  uint64_t one = 1;
  ssize_t n = write(s->wakeFd, &one, sizeof one);
  (void)n;
}

// Without its bus (the desktop session is over) the alert UI has ended.
int OnDisconnected(sd_bus_message*, void* data, sd_bus_error*) {
  auto* s = static_cast<Session*>(data);
  Say("the session bus went away: the alert UI ends");
  if (s->hooks.ended) s->hooks.ended();
  return 0;
}

void Release(Session* s) {
  sd_event_source_unref(s->wake);
  if (s->bus != nullptr) sd_bus_detach_event(s->bus);
  CloseSessionBus(s->bus);
  sd_event_unref(s->event);
  if (s->wakeFd >= 0) close(s->wakeFd);
  delete s;
}

}  // namespace

Session* StartSession(sd_bus* bus, SessionHooks hooks) {
  auto* s = new Session;
  s->bus = bus;
  s->hooks = std::move(hooks);
  s->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int r = s->wakeFd >= 0 ? sd_event_new(&s->event) : -1;
  if (r >= 0) r = sd_bus_attach_event(bus, s->event, SD_EVENT_PRIORITY_NORMAL);
  if (r >= 0) r = sd_event_add_io(s->event, &s->wake, s->wakeFd, EPOLLIN, RunTasks, s);
  if (r < 0) {
    Release(s);
    return nullptr;
  }
  Post(s, [s] {
    sd_bus_match_signal_async(s->bus, &s->disconnect, nullptr, "/org/freedesktop/DBus/Local",
                              "org.freedesktop.DBus.Local", "Disconnected", OnDisconnected, nullptr,
                              s);
    StartAlertBoard(&s->alerts, s->bus, s->hooks.memory);
    StartTray(&s->tray, s->bus, s->hooks);
  });
  s->thread = std::thread([s] { sd_event_loop(s->event); });
  return s;
}

void StopSession(Session* s) {
  if (s == nullptr) return;
  Post(s, [s] {
    StopAlertBoard(&s->alerts);
    StopTray(&s->tray);
    s->disconnect = sd_bus_slot_unref(s->disconnect);
    sd_event_exit(s->event, 0);
  });
  s->thread.join();
  Release(s);
}

void ShowAlert(Session* s, int32_t alertId, Notification notification) {
  Post(s, [s, alertId, n = std::move(notification)]() mutable {
    PostAlert(&s->alerts, alertId, std::move(n));
  });
}

void RetractAlert(Session* s, int32_t alertId) {
  Post(s, [s, alertId] { WithdrawAlert(&s->alerts, alertId); });
}

void SetTrayTexts(Session* s, TrayTexts texts) {
  Post(s, [s, t = std::move(texts)]() mutable { UpdateTrayTexts(&s->tray, std::move(t)); });
}

void RefreshTrayIcon(Session* s) {
  Post(s, [s] { UpdateTrayIcon(&s->tray); });
}

}  // namespace desktopui
