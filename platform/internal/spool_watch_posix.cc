#include "platform/internal/spool_watch_posix.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/internal/handle_posix.h"

namespace plat::spool::posix {
namespace {

using plat::posix::HandleObject;
using plat::posix::HandleOps;

constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ATTRIB;
// Enough descriptors for thousands of notifications, without handing code that
// loops over every possible descriptor a huge range.
constexpr rlim_t kDescriptorGoal = 65536;

struct DirWatch;

struct Notification {
  HandleObject base;
  int fd;  // eventfd: readable while signalled
  uint32_t filter;
  DirWatch* watch;
};

struct DirWatch {
  std::string dir;
  int inotifyFd = -1;
  int stopFd = -1;
  pthread_t reader{};
  std::vector<Notification*> subscribers;
};

// Every spool directory being watched. The lock covers the map, the
// subscriber lists and the reading of the inotify descriptors, so that a new
// notification never sees a change queued before it was made.
struct WatchRegistry {
  std::mutex lock;
  std::map<std::string, DirWatch*> watches;
  bool descriptorsRaised = false;
};
WatchRegistry registry;

void RaiseDescriptorLimitOnce() {
  if (registry.descriptorsRaised) return;
  registry.descriptorsRaised = true;
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kDescriptorGoal) return;
  limit.rlim_cur = std::min(limit.rlim_max, kDescriptorGoal);
  setrlimit(RLIMIT_NOFILE, &limit);
}

void Signal(Notification* notification) {
  uint64_t one = 1;
  // A full counter is still signalled.
  [[maybe_unused]] ssize_t written = write(notification->fd, &one, sizeof one);
}

void WatchPrintersDir(DirWatch* watch) {
  // Adding an existing watch again is harmless; this also picks up a printers
  // directory made after the watch began.
  inotify_add_watch(watch->inotifyFd, (watch->dir + "/printers").c_str(), kWatchMask | IN_ONLYDIR);
}

// Reads what inotify has queued and signals the subscribers if anything was.
// Called with the registry lock held.
void DrainAndSignal(DirWatch* watch) {
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  while (read(watch->inotifyFd, buffer, sizeof buffer) > 0)
    changed = true;
  if (!changed) return;
  WatchPrintersDir(watch);
  for (Notification* notification : watch->subscribers)
    Signal(notification);
}

void* ReaderThread(void* argument) {
  auto* watch = static_cast<DirWatch*>(argument);
  pollfd fds[2] = {{watch->inotifyFd, POLLIN, 0}, {watch->stopFd, POLLIN, 0}};
  for (;;) {
    fds[0].revents = fds[1].revents = 0;
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return nullptr;
    }
    if (fds[1].revents != 0) return nullptr;
    std::lock_guard<std::mutex> hold(registry.lock);
    DrainAndSignal(watch);
  }
}

// Keeps errno, which tells why a watch could not be made.
void DestroyWatch(DirWatch* watch) {
  int error = errno;
  if (watch->inotifyFd >= 0) close(watch->inotifyFd);
  if (watch->stopFd >= 0) close(watch->stopFd);
  delete watch;
  errno = error;
}

DirWatch* StartWatch(const std::string& dir) {
  auto* watch = new (std::nothrow) DirWatch;
  if (watch == nullptr) return nullptr;
  watch->dir = dir;
  watch->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watch->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watch->inotifyFd < 0 || watch->stopFd < 0 ||
      inotify_add_watch(watch->inotifyFd, dir.c_str(), kWatchMask | IN_ONLYDIR) < 0) {
    DestroyWatch(watch);
    return nullptr;
  }
  WatchPrintersDir(watch);
  if (pthread_create(&watch->reader, nullptr, ReaderThread, watch) != 0) {
    DestroyWatch(watch);
    return nullptr;
  }
  return watch;
}

void StopWatch(DirWatch* watch) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(watch->stopFd, &one, sizeof one);
  pthread_join(watch->reader, nullptr);
  DestroyWatch(watch);
}

void NotificationPollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<Notification*>(object)->fd;
  *events = POLLIN;
}

// A wait leaves the notification signalled: only re-arming resets it.
bool NotificationTake(HandleObject*) {
  return true;
}

void NotificationDestroy(HandleObject* object) {
  auto* notification = reinterpret_cast<Notification*>(object);
  DirWatch* unused = nullptr;
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    DirWatch* watch = notification->watch;
    std::erase(watch->subscribers, notification);
    if (watch->subscribers.empty()) {
      registry.watches.erase(watch->dir);
      unused = watch;
    }
  }
  // The reader takes the lock, so it is stopped outside it.
  if (unused != nullptr) StopWatch(unused);
  close(notification->fd);
  delete notification;
}

const HandleOps kNotificationOps = {NotificationPollTarget, NotificationTake, NotificationDestroy};

Notification* AsNotification(ChangeNotification handle) {
  return ObjectOfKind<Notification>(handle, &kNotificationOps);
}

}  // namespace

ChangeNotification NewSpoolNotification(const std::string& dir, uint32_t filter) {
  std::lock_guard<std::mutex> hold(registry.lock);
  RaiseDescriptorLimitOnce();
  auto* notification = new (std::nothrow) Notification{{&kNotificationOps}, -1, filter, nullptr};
  if (notification == nullptr) {
    SetLastError(kErrorNotEnoughMemory);
    return kInvalidHandle<ChangeNotification>;
  }
  notification->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  auto found = registry.watches.find(dir);
  DirWatch* watch = found != registry.watches.end() ? found->second : nullptr;
  if (notification->fd >= 0 && watch == nullptr) {
    watch = StartWatch(dir);
    if (watch != nullptr) registry.watches.emplace(dir, watch);
  }
  if (notification->fd < 0 || watch == nullptr) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : kErrorNotEnoughMemory);
    if (notification->fd >= 0) close(notification->fd);
    delete notification;
    return kInvalidHandle<ChangeNotification>;
  }
  // Changes queued before now belong to the notifications that exist already.
  DrainAndSignal(watch);
  notification->watch = watch;
  watch->subscribers.push_back(notification);
  return plat::posix::ToHandle<ChangeNotification>(&notification->base);
}

bool RearmSpoolNotification(ChangeNotification handle, uint32_t* changeBits) {
  Notification* notification = AsNotification(handle);
  if (notification == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  uint64_t count = 0;
  bool signalled = read(notification->fd, &count, sizeof count) == sizeof count;
  if (changeBits != nullptr) *changeBits = signalled ? notification->filter : 0;
  return true;
}

bool CloseSpoolNotification(ChangeNotification handle) {
  Notification* notification = AsNotification(handle);
  if (notification == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  NotificationDestroy(&notification->base);
  return true;
}

}  // namespace plat::spool::posix
