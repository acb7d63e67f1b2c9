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

#include "platform/internal/change_notice_posix.h"

namespace plat::spool::posix {
namespace {

constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ATTRIB;
// Enough descriptors for thousands of notifications, without handing code that
// loops over every possible descriptor a huge range.
constexpr rlim_t kDescriptorGoal = 65536;

struct DirWatch {
  std::string dir;
  int inotifyFd = -1;
  int stopFd = -1;
  pthread_t reader{};
  std::vector<ChangeNotice*> subscribers;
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
  for (ChangeNotice* notice : watch->subscribers)
    SignalChangeNotice(notice);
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

// Takes the notice off its watch, and stops the watch with its last notice.
void DetachNotice(ChangeNotice* notice) {
  DirWatch* unused = nullptr;
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    auto* watch = static_cast<DirWatch*>(notice->source);
    std::erase(watch->subscribers, notice);
    if (watch->subscribers.empty()) {
      registry.watches.erase(watch->dir);
      unused = watch;
    }
  }
  // The reader takes the lock, so it is stopped outside it.
  if (unused != nullptr) StopWatch(unused);
}

}  // namespace

ChangeNotification NewSpoolNotification(const std::string& dir, uint32_t filter) {
  std::lock_guard<std::mutex> hold(registry.lock);
  RaiseDescriptorLimitOnce();
  ChangeNotice* notice = NewChangeNotice(filter, std::string());
  if (notice == nullptr) return kInvalidHandle<ChangeNotification>;
  auto found = registry.watches.find(dir);
  DirWatch* watch = found != registry.watches.end() ? found->second : nullptr;
  if (watch == nullptr) {
    watch = StartWatch(dir);
    if (watch == nullptr) {
      SetLastError(errno == ENOENT ? kErrorPathNotFound : kErrorNotEnoughMemory);
      DiscardChangeNotice(notice);
      return kInvalidHandle<ChangeNotification>;
    }
    registry.watches.emplace(dir, watch);
  }
  // Changes queued before now belong to the notifications that exist already.
  DrainAndSignal(watch);
  notice->source = watch;
  notice->detach = DetachNotice;
  watch->subscribers.push_back(notice);
  return NoticeHandle(notice);
}

}  // namespace plat::spool::posix
