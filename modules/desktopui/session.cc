/*
 * Runs one alert UI on its own thread, which serves an sd-event loop with the bus attached. The
 * entry points do no bus work themselves: Post queues a closure under the lock and writes to an
 * eventfd, which wakes the loop to run RunTasks. Alerts, tray and bus are therefore touched by
 * that thread alone while it runs.
 */
#include "modules/desktopui/session.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "modules/desktopui/alert_board.h"
#include "modules/desktopui/tray.h"

namespace desktopui {

// Members go in the reverse order: what uses the bus before the bus, the bus
// (which leaves its event loop) before the loop.
struct Session {
  EventPtr event;
  BusPtr bus;
  int wakeFd = -1;
  EventSourcePtr wake;
  SlotPtr disconnect;
  std::mutex lock;
  std::vector<std::function<void()>> tasks;
  std::thread thread;
  SessionHooks hooks;
  AlertBoard alerts;
  Tray tray;

  ~Session() {
    // The event source goes before its descriptor is closed, so the loop never watches a closed
    // one.
    wake.reset();
    if (wakeFd >= 0) close(wakeFd);
  }
};

namespace {

int RunTasks(sd_event_source*, int fd, uint32_t, void* data) {
  auto* s = static_cast<Session*>(data);
  uint64_t count;
  // Reading sets the eventfd's counter back to zero, else the loop would wake again at once.
  // Several posts may share one wake-up.
  ssize_t n = read(fd, &count, sizeof count);
  (void)n;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    // The queue is swapped out and run without the lock, so a task may itself call Post without a
    // deadlock.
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

}  // namespace

Session* StartSession(BusPtr bus, SessionHooks hooks) {
  auto* s = new Session;
  s->bus = std::move(bus);
  s->hooks = std::move(hooks);
  s->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  int r = s->wakeFd >= 0 ? sd_event_new(Out(s->event)) : -1;
  if (r >= 0) r = sd_bus_attach_event(s->bus.get(), s->event.get(), SD_EVENT_PRIORITY_NORMAL);
  if (r >= 0) r = sd_event_add_io(s->event.get(), Out(s->wake), s->wakeFd, EPOLLIN, RunTasks, s);
  // The thread has not started yet, so the session can be deleted without a join.
  if (r < 0) {
    delete s;
    return nullptr;
  }
  // Queued before the thread exists: the eventfd keeps its count, so this set-up is the first task
  // the loop runs, ahead of the caller's.
  Post(s, [s] {
    sd_bus_match_signal_async(s->bus.get(), Out(s->disconnect), nullptr,
                              "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local",
                              "Disconnected", OnDisconnected, nullptr, s);
    StartAlertBoard(&s->alerts, s->bus.get(), s->hooks.memory);
    StartTray(&s->tray, s->bus.get(), s->hooks);
  });
  s->thread = std::thread([s] { sd_event_loop(s->event.get()); });
  return s;
}

void StopSession(Session* s) {
  if (s == nullptr) return;
  Post(s, [s] {
    StopAlertBoard(&s->alerts);
    StopTray(&s->tray);
    s->disconnect.reset();
    sd_event_exit(s->event.get(), 0);
  });
  // Tasks posted before the stop still run first. This must not be called on the session's own
  // thread, where the ended hook runs: a thread cannot join itself.
  s->thread.join();
  delete s;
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
