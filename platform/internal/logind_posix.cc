/*
 * Listens to logind over the system bus and turns its sleep and shutdown signals into window
 * message notices, while holding an inhibitor lock that delays both. The caller polls the
 * descriptor from LogindPollTarget and calls ServeLogind, which runs the handlers here; they queue
 * notices in the watch, and ServeLogind hands them over. After a query has been answered,
 * LogindNoticeAnswered drops the lock so that logind can go on, and the signal that the sleep or
 * shutdown is over or cancelled requests it again. The watch has no mutex, so its calls belong on
 * one thread.
 */
#include "platform/internal/logind_posix.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/bus_owners_posix.h"
#include "platform/window.h"

namespace plat::posix {

// The slots go before the bus.
struct LogindWatch {
  // Declared first because members are destroyed in reverse order, which releases the slots while
  // the bus still exists.
  bus::BusPtr bus;
  bus::SlotPtr sleepMatch;
  bus::SlotPtr shutdownMatch;
  bus::SlotPtr ownerMatch;
  bus::SlotPtr inhibitCall;
  // The descriptor logind gave for the lock, or -1; closing it gives up the lock.
  int lock = -1;
  bool ended = false;
  // Kept for the life of the watch, since the lock is requested again after each resume and each
  // restart of logind.
  std::string who;
  std::string why;
  // Filled by the handlers and emptied by each ServeLogind call.
  std::vector<PowerNotice> notices;
};

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// May be called with no lock held; resetting to -1 prevents a second close of a number that may
// since belong to another file.
void ReleaseLock(LogindWatch* watch) {
  if (watch->lock >= 0) close(watch->lock);
  watch->lock = -1;
}

int OnInhibitReply(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* watch = static_cast<LogindWatch*>(data);
  // The call is finished, so its slot is no longer needed.
  watch->inhibitCall.reset();
  // Without logind the request comes again when it appears; a refused lock still
  // leaves the notices.
  if (sd_bus_message_get_error(reply) != nullptr) return 0;
  int fd = -1;
  if (sd_bus_message_read(reply, "h", &fd) >= 0) {
    // If a lock is still held when a new one arrives, for example after a cancellation that came
    // before the query was answered, the old descriptor is closed rather than leaked.
    ReleaseLock(watch);
    // The message owns its descriptor; children the program starts get none.
    watch->lock = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  return 0;
}

// Only sends the request. The lock is held once OnInhibitReply has run, during a later
// ServeLogind; true means that the request was queued.
bool TakeLock(LogindWatch* watch) {
  return sd_bus_call_method_async(watch->bus.get(), bus::Out(watch->inhibitCall), kLogind,
                                  kManagerPath, kManager, "Inhibit", OnInhibitReply, watch, "ssss",
                                  "sleep:shutdown", watch->who.c_str(), watch->why.c_str(),
                                  "delay") >= 0;
}

// A logind that appears (first, or after a restart) knows no lock of ours: the
// one held before went with the logind that gave it.
int OnOwnerChanged(sd_bus_message* signal, void* data, sd_bus_error*) {
  auto* watch = static_cast<LogindWatch*>(data);
  const char* name = nullptr;
  const char* before = nullptr;
  const char* now = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &before, &now) < 0) return 0;
  if (std::string(name) != kLogind) return 0;
  ReleaseLock(watch);
  // An empty new owner means that logind has left the bus, so there is nobody to ask until the
  // next change.
  if (*now != '\0') TakeLock(watch);
  return 0;
}

bool FollowOwner(LogindWatch* watch) {
  return sd_bus_add_match_async(watch->bus.get(), bus::Out(watch->ownerMatch),
                                bus::NameOwnerChangedRule(kLogind).c_str(), OnOwnerChanged, nullptr,
                                watch) >= 0;
}

// A signal with one boolean: *start, false when it carries none.
bool ReadStart(sd_bus_message* signal, bool* start) {
  // sd-bus writes a boolean as an int, so reading straight into a bool would overrun it.
  int value = 0;
  if (sd_bus_message_read(signal, "b", &value) < 0) return false;
  *start = value != 0;
  return true;
}

int OnPrepareForSleep(sd_bus_message* signal, void* data, sd_bus_error*) {
  auto* watch = static_cast<LogindWatch*>(data);
  bool start;
  if (!ReadStart(signal, &start)) return 0;
  // The lock was given up when the query was answered, so it is needed again for the next suspend.
  // When a suspend is starting, the lock stays held until LogindNoticeAnswered.
  if (!start) TakeLock(watch);
  watch->notices.push_back(
      {kWmPowerBroadcast, start ? kPbtApmQuerySuspend : kPbtApmResumeSuspend, 0});
  return 0;
}

int OnPrepareForShutdown(sd_bus_message* signal, void* data, sd_bus_error*) {
  auto* watch = static_cast<LogindWatch*>(data);
  bool start;
  if (!ReadStart(signal, &start)) return 0;
  if (!start) TakeLock(watch);
  watch->notices.push_back({start ? kWmQueryEndSession : kWmEndSession, 0, 0});
  return 0;
}

// Queries are the notices logind waits on; resume and cancellation need no answer.
bool IsQuery(const PowerNotice& notice) {
  return notice.message == kWmQueryEndSession ||
         (notice.message == kWmPowerBroadcast && notice.wParam == kPbtApmQuerySuspend);
}

bool Match(LogindWatch* watch, bus::SlotPtr* slot, const char* member,
           sd_bus_message_handler_t handler) {
  return sd_bus_match_signal_async(watch->bus.get(), bus::Out(*slot), kLogind, kManagerPath,
                                   kManager, member, handler, nullptr, watch) >= 0;
}

uint64_t MonotonicMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 2 s and 500000 ns give 2000500.
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

LogindWatch* OpenLogindWatch(const char* who, const char* why) {
  bus::BusPtr opened;
  if (sd_bus_open_system(bus::Out(opened)) < 0) return nullptr;
  // If this allocation fails, the local owner closes the bus on return.
  auto* watch = new (std::nothrow) LogindWatch;
  if (watch == nullptr) return nullptr;
  watch->bus = std::move(opened);
  watch->who = who != nullptr ? who : "";
  watch->why = why != nullptr ? why : "";
  // Following the owner first: a logind that comes after the request below is met.
  if (!FollowOwner(watch) ||
      !Match(watch, &watch->sleepMatch, "PrepareForSleep", OnPrepareForSleep) ||
      !Match(watch, &watch->shutdownMatch, "PrepareForShutdown", OnPrepareForShutdown) ||
      !TakeLock(watch)) {
    // Works on a partly set up watch too, as unset slots are empty and the lock is -1.
    CloseLogindWatch(watch);
    return nullptr;
  }
  return watch;
}

void CloseLogindWatch(LogindWatch* watch) {
  if (watch == nullptr) return;
  // The lock is a plain descriptor that the destructor does not close, so it must go before the
  // delete.
  ReleaseLock(watch);
  delete watch;
}

pollfd LogindPollTarget(LogindWatch* watch, int* timeoutMs) {
  int events = sd_bus_get_events(watch->bus.get());
  // A negative result is an error code, not a set of poll events, so it becomes 0.
  pollfd target{sd_bus_get_fd(watch->bus.get()), static_cast<short>(events > 0 ? events : 0), 0};
  uint64_t until = 0;
  *timeoutMs = -1;
  // sd-bus gives an absolute time on the monotonic clock in microseconds, and UINT64_MAX when it
  // has no deadline.
  if (sd_bus_get_timeout(watch->bus.get(), &until) >= 0 && until != UINT64_MAX) {
    uint64_t now = MonotonicMicroseconds();
    // Rounded up, so 1500 microseconds left give 2 ms; rounding down would wake the poll early and
    // make it spin with a zero timeout. A deadline already past gives 0.
    uint64_t ms = until > now ? (until - now + 999) / 1000 : 0;
    *timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }
  return target;
}

bool ServeLogind(LogindWatch* watch, std::vector<PowerNotice>* notices) {
  int r;
  // Each call handles at most one step and returns 0 when nothing is left, so the loop empties the
  // bus before the caller polls again.
  while ((r = sd_bus_process(watch->bus.get(), nullptr)) > 0) {
  }
  if (r < 0) watch->ended = true;
  // Done even when the bus has just failed, so notices received before the failure still reach the
  // caller.
  notices->insert(notices->end(), watch->notices.begin(), watch->notices.end());
  watch->notices.clear();
  return !watch->ended;
}

void LogindNoticeAnswered(LogindWatch* watch, const PowerNotice& notice) {
  // Answering a resume or cancellation must not release the lock, which has just been requested
  // again.
  if (IsQuery(notice)) ReleaseLock(watch);
}

}  // namespace plat::posix
