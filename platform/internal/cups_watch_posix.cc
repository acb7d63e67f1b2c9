#include "platform/internal/cups_watch_posix.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/internal/change_notice_posix.h"
#include "platform/internal/cups_bus_posix.h"
#include "platform/internal/cups_client_posix.h"
#include "platform/internal/cups_queue_list_posix.h"
#include "platform/internal/cups_subscription_posix.h"
#include "platform/internal/deadline.h"
#include "platform/testing/spooler_for_testing.h"

namespace plat::spool::cups {
namespace {

using posix::ChangeNotice;

constexpr int kDefaultLeaseSeconds = 600;
constexpr uint32_t kDefaultPullMs = 1000;
// How often a scheduler that cannot be reached is tried again, at most.
constexpr uint32_t kRetryMs = 1000;
// A subscription without an end is still looked at now and then, in case the
// scheduler dropped it.
constexpr int64_t kUnendingLeaseCheckMs = 300000;
// How long the first notification waits for the thread's first subscription, at most.
constexpr std::chrono::milliseconds kFirstTryWait{1000};

void DetachNotice(posix::NoticeSource*, ChangeNotice* notice);

// The open notifications and the thread that serves them.
struct WatchState : posix::NoticeSource {
  WatchState() : NoticeSource(DetachNotice) {}
  std::mutex lock;
  std::vector<ChangeNotice*> subscribers;
  bool running = false;
  pthread_t thread{};
  int stopFd = -1;
  std::condition_variable firstTryDone;
  bool firstTried = false;
  std::atomic<int> leaseSeconds{kDefaultLeaseSeconds};
};
// Never destroyed: the thread may still signal while the program ends.
WatchState& watch = *new WatchState;

// printer "" stands for every printer.
void SignalPrinter(const std::string& printer) {
  std::lock_guard<std::mutex> hold(watch.lock);
  for (ChangeNotice* notice : watch.subscribers) {
    if (printer.empty() || SameQueueName(notice->printer(), printer)) SignalChangeNotice(notice);
  }
}

uint32_t PullIntervalMs() {
  const char* text = std::getenv("PELORIN_CUPS_PULL_MS");
  uint32_t ms = 0;
  if (text == nullptr) return kDefaultPullMs;
  auto [end, error] = std::from_chars(text, text + std::strlen(text), ms);
  return error == std::errc() && *end == '\0' && ms > 0 ? ms : kDefaultPullMs;
}

int64_t Now() {
  return static_cast<int64_t>(GetTickCount());
}

// What the thread keeps between its rounds.
struct Session {
  int stopFd = -1;
  uint32_t pullMs = kDefaultPullMs;
  Connection http;
  NotifierBus* bus = nullptr;
  Subscription subscription;
  bool downAnnounced = false;
  int64_t renewAt = 0;
  int64_t pullAt = 0;
};

// The shared list takes the event in before anyone re-reads.
void TakeEvent(Session* s, const std::string& printer, bool listChanged) {
  NoteQueueEvent(s->http.get(), printer, listChanged);
  SignalPrinter(printer);
}

void OnBusSignal(const std::string& printer, bool listChanged, void* session) {
  TakeEvent(static_cast<Session*>(session), printer, listChanged);
}

void Schedule(Session* s) {
  int lease = s->subscription.leaseSeconds;
  int64_t renewMs =
      lease > 0 ? std::max<int64_t>(int64_t{lease} * 500, 500) : kUnendingLeaseCheckMs;
  s->renewAt = Now() + renewMs;
  s->pullAt = Now() + s->pullMs;
}

void DropBus(Session* s) {
  CloseNotifierBus(s->bus);
  s->bus = nullptr;
}

// Pushed where the bus and the scheduler's notifier allow it, else pulled.
Reply Subscribe(Session* s) {
  int lease = watch.leaseSeconds.load();
  if (s->bus == nullptr) s->bus = OpenNotifierBus(OnBusSignal, s);
  if (s->bus != nullptr) {
    Reply pushed = CreateSubscription(s->http.get(), true, lease, &s->subscription);
    if (pushed != Reply::kRefused) return pushed;
    DropBus(s);
  }
  return CreateSubscription(s->http.get(), false, lease, &s->subscription);
}

// A connection and a subscription the scheduler still holds; false when the
// scheduler cannot be reached, or will not subscribe.
bool Establish(Session* s) {
  if (s->http && s->subscription.id != 0) return true;
  // Events may go unseen until the subscription holds again.
  NoteWatchLost();
  bool reconnected = !s->http;
  if (reconnected) {
    s->http = Connect();
    if (!s->http) return false;
  }
  // Renewed at once: the lease may have run on while the connection was down.
  if (reconnected && s->subscription.id != 0) {
    Reply held = RenewSubscription(s->http.get(), watch.leaseSeconds.load(), &s->subscription);
    if (held == Reply::kUnreachable) {
      s->http.reset();
      return false;
    }
    if (held != Reply::kDone) s->subscription = Subscription{};
  }
  if (s->subscription.id == 0 && Subscribe(s) != Reply::kDone) {
    s->subscription = Subscription{};
    s->http.reset();
    return false;
  }
  Schedule(s);
  // Whatever changed before the subscription held, or while the scheduler was
  // away, went unseen.
  NoteWatchHolds();
  SignalPrinter("");
  s->downAnnounced = false;
  return true;
}

void HandlePull(Session* s) {
  std::vector<QueueEvent> events;
  Reply reply = PullEvents(s->http.get(), &s->subscription, &events);
  if (reply == Reply::kGone) s->subscription = Subscription{};
  if (reply == Reply::kUnreachable || reply == Reply::kRefused) s->http.reset();
  for (const QueueEvent& event : events)
    TakeEvent(s, event.printer, event.listChanged);
  s->pullAt = Now() + s->pullMs;
}

void HandleRenewal(Session* s) {
  Reply reply = RenewSubscription(s->http.get(), watch.leaseSeconds.load(), &s->subscription);
  if (reply == Reply::kGone) s->subscription = Subscription{};
  if (reply == Reply::kUnreachable || reply == Reply::kRefused) s->http.reset();
  if (reply == Reply::kDone) Schedule(s);
}

// Waits for the stop, the bus, the scheduler closing the connection or the
// next timed step; false on the stop.
bool WaitRound(Session* s) {
  pollfd fds[3] = {{s->stopFd, POLLIN, 0}, {httpGetFd(s->http.get()), POLLIN, 0}, {-1, 0, 0}};
  if (s->bus != nullptr) NotifierBusPollTarget(s->bus, &fds[2].fd, &fds[2].events);
  int64_t deadline = s->renewAt;
  if (!s->subscription.pushed) deadline = std::min(deadline, s->pullAt);
  int ready = poll(fds, 3, plat::posix::PollTimeout(deadline));
  if (ready > 0 && fds[0].revents != 0) return false;
  // Nothing is asked of the idle connection: anything there is its end.
  if (ready > 0 && fds[1].revents != 0) s->http.reset();
  return true;
}

void Round(Session* s) {
  if (s->bus != nullptr && !DispatchNotifierBus(s->bus)) {
    // The bus went away: pulled from now on, unless a new bus is there.
    DropBus(s);
    if (s->http) CancelSubscription(s->http.get(), s->subscription);
    s->subscription = Subscription{};
    return;
  }
  if (!s->http) return;
  if (Now() >= s->renewAt) HandleRenewal(s);
  if (s->http && s->subscription.id != 0 && !s->subscription.pushed && Now() >= s->pullAt) {
    HandlePull(s);
  }
}

bool WaitForStop(int stopFd, uint32_t ms) {
  pollfd fd = {stopFd, POLLIN, 0};
  return poll(&fd, 1, static_cast<int>(ms)) > 0;
}

void* WatchThread(void* argument) {
  Session s;
  s.stopFd = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  s.pullMs = PullIntervalMs();
  for (bool first = true;; first = false) {
    bool held = Establish(&s);
    if (first) {
      std::lock_guard<std::mutex> hold(watch.lock);
      watch.firstTried = true;
      watch.firstTryDone.notify_all();
    }
    if (!held) {
      if (!s.downAnnounced) TakeEvent(&s, "", true);
      s.downAnnounced = true;
      if (WaitForStop(s.stopFd, std::min(s.pullMs, kRetryMs))) break;
      continue;
    }
    if (s.bus != nullptr) DispatchNotifierBus(s.bus);
    if (!WaitRound(&s)) break;
    Round(&s);
  }
  NoteWatchLost();
  if (s.http && s.subscription.id != 0) CancelSubscription(s.http.get(), s.subscription);
  DropBus(&s);
  return nullptr;
}

// Called with the lock held.
bool StartThread() {
  int stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stopFd < 0) return false;
  if (pthread_create(&watch.thread, nullptr, WatchThread,
                     reinterpret_cast<void*>(static_cast<intptr_t>(stopFd))) != 0) {
    close(stopFd);
    return false;
  }
  watch.stopFd = stopFd;
  watch.running = true;
  watch.firstTried = false;
  return true;
}

// Takes the notice off the watch, and ends the thread with the last notice.
void DetachNotice(posix::NoticeSource*, ChangeNotice* notice) {
  pthread_t thread{};
  int stopFd = -1;
  {
    std::lock_guard<std::mutex> hold(watch.lock);
    std::erase(watch.subscribers, notice);
    if (!watch.subscribers.empty() || !watch.running) return;
    thread = watch.thread;
    stopFd = watch.stopFd;
    watch.running = false;
    watch.stopFd = -1;
  }
  // The thread takes the lock to signal, so it is ended outside it.
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(stopFd, &one, sizeof one);
  pthread_join(thread, nullptr);
  close(stopFd);
}

}  // namespace

ChangeNotification NewQueueNotification(const std::string& printer, uint32_t filter) {
  posix::ChangeNoticeOwner notice = posix::NewChangeNotice(filter, printer);
  if (notice == nullptr) return kInvalidHandle<ChangeNotification>;
  std::unique_lock<std::mutex> hold(watch.lock);
  bool starting = !watch.running;
  if (starting && !StartThread()) {
    SetLastError(kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  notice->source = &watch;
  watch.subscribers.push_back(notice.get());
  // The subscription taken before the first notification is handed out lets the
  // state reads that follow it take the list the watch vouches for, rather than
  // each ask until the thread is there.
  if (starting) watch.firstTryDone.wait_for(hold, kFirstTryWait, [] { return watch.firstTried; });
  return posix::HandOut(std::move(notice));
}

}  // namespace plat::spool::cups

namespace plat::spool {

bool SetCupsLeaseForTesting(int seconds) {
  cups::watch.leaseSeconds.store(seconds > 0 ? seconds : cups::kDefaultLeaseSeconds);
  return true;
}

}  // namespace plat::spool
