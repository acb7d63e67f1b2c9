#include "platform/internal/events_dir_guard_posix.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/internal/events_dir_posix.h"

namespace plat::posix {
namespace {

// Long enough for rm -r to finish with the directory: putting a file back
// before that would make its rmdir fail.
constexpr long kSettleNs = kGuardSettleMs * 1000L * 1000L;
constexpr uint32_t kWatchMask =
    IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

struct WatchedDirectory {
  int wd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  int files = 0;
  bool usable = true;
};

struct Guard {
  std::mutex lock;
  int inotifyFd = -1;
  int timerFd = -1;
  std::atomic<int> pollFd{-1};
  bool unavailable = false;
  std::vector<GuardedFile*> files;
  std::map<std::string, WatchedDirectory> directories;
};

// Lives to the end of the process: waits of other threads may poll it then.
Guard& TheGuard() {
  static Guard& guard = *new Guard;
  return guard;
}

bool AddToPoll(int pollFd, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool OpenDescriptors(Guard& guard) {
  if (guard.pollFd.load() >= 0) return true;
  if (guard.unavailable) return false;
  int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  int pollFd = epoll_create1(EPOLL_CLOEXEC);
  if (inotifyFd < 0 || timerFd < 0 || pollFd < 0 || !AddToPoll(pollFd, inotifyFd) ||
      !AddToPoll(pollFd, timerFd)) {
    for (int fd : {inotifyFd, timerFd, pollFd}) {
      if (fd >= 0) close(fd);
    }
    guard.unavailable = true;
    return false;
  }
  guard.inotifyFd = inotifyFd;
  guard.timerFd = timerFd;
  guard.pollFd.store(pollFd);
  return true;
}

// Another path of the same directory shares the watch descriptor.
bool WatchShared(const Guard& guard, int wd, const std::string& except) {
  for (const auto& [path, watched] : guard.directories) {
    if (path != except && watched.wd == wd) return true;
  }
  return false;
}

void Unwatch(Guard& guard, const std::string& path, WatchedDirectory* watched) {
  if (watched->wd >= 0 && !WatchShared(guard, watched->wd, path)) {
    inotify_rm_watch(guard.inotifyFd, watched->wd);
  }
  watched->wd = -1;
}

// Watches the checked directory now at the path (through its descriptor), unless
// that one is watched already. True when it replaced another directory of that
// path, whose files are lost.
bool Watch(Guard& guard, const std::string& path, WatchedDirectory* watched) {
  int fd = ExistingEventsDirectory(path);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  if (watched->wd >= 0 && info.st_dev == watched->device && info.st_ino == watched->inode) {
    return false;
  }
  bool replaced = watched->inode != 0;
  Unwatch(guard, path, watched);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  watched->wd = inotify_add_watch(guard.inotifyFd, self.c_str(), kWatchMask);
  watched->device = info.st_dev;
  watched->inode = info.st_ino;
  return replaced;
}

// Setting the timer again drops an expiry not read yet: the repair waits for
// the last removal.
void RepairSoon(const Guard& guard) {
  itimerspec settle{};
  settle.it_value.tv_nsec = kSettleNs;
  timerfd_settime(guard.timerFd, 0, &settle, nullptr);
}

const std::string* DirectoryOfWatch(const Guard& guard, int wd) {
  for (const auto& [path, watched] : guard.directories) {
    if (watched.wd == wd) return &path;
  }
  return nullptr;
}

bool IsGuardedName(const Guard& guard, const std::string& directory, const char* name) {
  return std::any_of(guard.files.begin(), guard.files.end(), [&](const GuardedFile* file) {
    return file->directory == directory && file->name == name;
  });
}

bool NeedsRepair(const Guard& guard, const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) return true;
  const std::string* directory = DirectoryOfWatch(guard, event.wd);
  if (directory == nullptr) return false;  // a directory given up already
  if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return true;
  return event.len > 0 && IsGuardedName(guard, *directory, event.name);
}

// Reads every pending removal; true when one concerns a guarded file.
bool ReadRemovals(const Guard& guard) {
  alignas(inotify_event) char buffer[4096];
  bool due = false;
  ssize_t n;
  while ((n = read(guard.inotifyFd, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      due = due || NeedsRepair(guard, *event);
      p += sizeof(inotify_event) + event->len;
    }
  }
  return due;
}

// A directory that cannot be made again, or that another user made in its
// place, is left alone (said so once); its files are not put back.
void Repair(Guard& guard) {
  for (auto& [path, watched] : guard.directories) {
    watched.usable = EventsDirectoryDescriptor(path) >= 0;
    if (watched.usable) Watch(guard, path, &watched);
  }
  for (GuardedFile* file : guard.files) {
    auto dir = guard.directories.find(file->directory);
    if (dir != guard.directories.end() && dir->second.usable) file->restore(file->owner);
  }
}

}  // namespace

void GuardFile(GuardedFile* file) {
  Guard& guard = TheGuard();
  std::lock_guard<std::mutex> hold(guard.lock);
  if (!OpenDescriptors(guard)) return;
  guard.files.push_back(file);
  WatchedDirectory& watched = guard.directories[file->directory];
  ++watched.files;
  // The directory was made again since the last repair: its other files are gone.
  if (Watch(guard, file->directory, &watched)) RepairSoon(guard);
}

void UnguardFile(GuardedFile* file) {
  Guard& guard = TheGuard();
  std::lock_guard<std::mutex> hold(guard.lock);
  auto it = std::find(guard.files.begin(), guard.files.end(), file);
  if (it == guard.files.end()) return;
  guard.files.erase(it);
  auto dir = guard.directories.find(file->directory);
  if (dir != guard.directories.end() && --dir->second.files == 0) {
    Unwatch(guard, dir->first, &dir->second);
    guard.directories.erase(dir);
  }
}

int GuardDescriptor() {
  return TheGuard().pollFd.load();
}

void ServeGuard() {
  Guard& guard = TheGuard();
  std::lock_guard<std::mutex> hold(guard.lock);
  if (guard.pollFd.load() < 0) return;
  if (ReadRemovals(guard)) {
    RepairSoon(guard);
    return;
  }
  uint64_t expiries = 0;
  if (read(guard.timerFd, &expiries, sizeof expiries) == sizeof expiries) Repair(guard);
}

}  // namespace plat::posix
