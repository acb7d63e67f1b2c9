// Named auto-reset events: FIFOs in the events directory. Every holder keeps the
// FIFO open read-write, so a byte written into it (the event set) lives while
// any holder has it open and is gone with the last one. Every holder also keeps
// a shared flock on it, which tells a creator whether it is the first holder.
// A FIFO removed while held is made again (see events_dir_guard_posix.h), and
// the holder moves over to it.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "platform/clock.h"
#include "platform/event.h"
#include "platform/internal/event_posix.h"
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/events_dir_posix.h"
#include "platform/internal/handle_posix.h"

namespace plat {

// Named objects stay the owner's here (FIFO 0600 in a 0700 directory), so the
// attributes carry nothing; they exist so that callers pass them as on Windows.
struct SecurityAttributes {
  bool ownerOnly;
};

const SecurityAttributes* OpenSecurityAttributes() {
  static const SecurityAttributes open{true};
  return &open;
}

namespace posix {
namespace {

struct NamedEventObject {
  HandleObject base;
  int fd;  // stays the same number when the FIFO is made again
  GuardedFile file;
};

void NamedPollTarget(HandleObject* object, int* fd, short* events) {
  *fd = reinterpret_cast<NamedEventObject*>(object)->fd;
  *events = POLLIN;
}

// Reads the FIFO empty; true when anything was in it. Two setters racing past
// the emptiness check leave two bytes, which one take still counts as one.
bool DrainFifo(int fd) {
  char bytes[64];
  bool any = false;
  for (;;) {
    ssize_t n = read(fd, bytes, sizeof bytes);
    if (n > 0) {
      any = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return any;
    }
  }
}

bool NamedTake(HandleObject* object) {
  return DrainFifo(reinterpret_cast<NamedEventObject*>(object)->fd);
}

void NamedDestroy(HandleObject* object) {
  auto* event = reinterpret_cast<NamedEventObject*>(object);
  UnguardFile(&event->file);
  close(event->fd);
  delete event;
}

const HandleOps kNamedEventOps = {NamedPollTarget, NamedTake, NamedDestroy};

NamedEventObject* AsNamedEvent(Event handle) {
  return ObjectOfKind<NamedEventObject>(handle, &kNamedEventOps);
}

int FailWith(uint32_t code, int fd = -1) {
  if (fd >= 0) close(fd);
  SetLastError(code);
  return -1;
}

uint32_t OpenErrorCode(int error) {
  return error == ENOMEM || error == EMFILE || error == ENFILE ? kErrorNotEnoughMemory
                                                               : kErrorAccessDenied;
}

void LockFile(int fd, int operation) {
  while (flock(fd, operation) != 0 && errno == EINTR) {
  }
}

// Opens the FIFO, making it when missing. Runs under the directory lock, so the
// test for being the first holder and taking the shared lock are one step.
int OpenFifo(int dirFd, const std::string& file, bool* first) {
  const int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
  int fd = openat(dirFd, file.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    if (mkfifoat(dirFd, file.c_str(), 0600) != 0 && errno != EEXIST) {
      return FailWith(OpenErrorCode(errno));
    }
    fd = openat(dirFd, file.c_str(), flags);
  }
  if (fd < 0) return FailWith(OpenErrorCode(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != geteuid()) {
    return FailWith(kErrorAccessDenied, fd);
  }
  *first = flock(fd, LOCK_EX | LOCK_NB) == 0;
  LockFile(fd, LOCK_SH);
  return fd;
}

int OpenFifoIn(const std::string& dir, const std::string& file, bool* first) {
  int dirFd = OpenEventsDirectory(dir);
  if (dirFd < 0) return -1;
  LockFile(dirFd, LOCK_EX);
  int fd = OpenFifo(dirFd, file, first);
  close(dirFd);
  return fd;
}

// Under the directory lock, as the first test: whether another holder has
// joined the FIFO since (its shared lock keeps this one from turning exclusive).
bool OthersHold(const std::string& dir, int fd) {
  int dirFd = OpenEventsDirectory(dir);
  if (dirFd < 0) return false;
  LockFile(dirFd, LOCK_EX);
  bool others = flock(fd, LOCK_EX | LOCK_NB) != 0;
  LockFile(fd, LOCK_SH);
  close(dirFd);
  return others;
}

// A directory made just now may be one removed under holders of the event, who
// put their FIFOs back once their guard has settled: wait that long for one to
// join before counting as the first holder.
bool HolderComesBack(const std::string& dir, int fd) {
  constexpr uint32_t kLookMs = 20;
  const uint64_t end = GetTickCount() + 2 * kGuardSettleMs + 100;
  do {
    if (OthersHold(dir, fd)) return true;
    Sleep(kLookMs);
  } while (GetTickCount() < end);
  return OthersHold(dir, fd);
}

bool SetFifo(int fd) {
  int pending = 0;
  if (ioctl(fd, FIONREAD, &pending) != 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (pending > 0) return true;
  const char one = 1;
  // A full FIFO (EAGAIN) is still a set event.
  return write(fd, &one, 1) == 1 || errno == EAGAIN;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The holder joins the FIFO now at the name (another holder may have made it
// first), keeping its descriptor's number, and carries a set state over.
void RestoreFifo(void* owner) {
  auto* event = static_cast<NamedEventObject*>(owner);
  int dirFd = EventsDirectoryDescriptor(event->file.directory);
  if (dirFd < 0) return;
  struct stat onDisk, held;
  if (fstatat(dirFd, event->file.name.c_str(), &onDisk, AT_SYMLINK_NOFOLLOW) == 0 &&
      fstat(event->fd, &held) == 0 && SameFile(onDisk, held)) {
    return;
  }
  bool first = false;
  int fd = OpenFifoIn(event->file.directory, event->file.name, &first);
  if (fd < 0) return;
  // A set that lands on the old FIFO before the switch is still seen here.
  int left = dup(event->fd);
  bool moved = dup3(fd, event->fd, O_CLOEXEC) >= 0;
  close(fd);
  if (left < 0) return;
  int pending = 0;
  if (moved && ioctl(left, FIONREAD, &pending) == 0 && pending > 0) SetFifo(event->fd);
  close(left);
}

}  // namespace

Event CreateNamedEvent(const char* name, bool initiallySet) {
  std::string dir;
  bool made = false;
  if (!EventsDirectory(&dir, &made)) return nullptr;
  const std::string file = ObjectFileName(name);
  bool first = false;
  int fd = OpenFifoIn(dir, file, &first);
  if (fd < 0) return nullptr;
  if (first && made) first = !HolderComesBack(dir, fd);
  auto* event = new (std::nothrow)
      NamedEventObject{{&kNamedEventOps}, fd, GuardedFile{dir, file, RestoreFifo, nullptr}};
  if (event == nullptr) {
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  event->file.owner = event;
  GuardFile(&event->file);
  // As on Windows, the initial state counts only for the holder that creates it.
  if (first && initiallySet) SetFifo(fd);
  SetLastError(first ? kErrorSuccess : kErrorAlreadyExists);
  return ToHandle<Event>(&event->base);
}

bool IsNamedEvent(Event handle) {
  return AsNamedEvent(handle) != nullptr;
}

bool SetNamedEvent(Event handle) {
  NamedEventObject* event = AsNamedEvent(handle);
  if (event == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return SetFifo(event->fd);
}

bool ResetNamedEvent(Event handle) {
  NamedEventObject* event = AsNamedEvent(handle);
  if (event == nullptr) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  DrainFifo(event->fd);
  return true;
}

}  // namespace posix

bool NamedObjectsPrivate() {
  std::string dir;
  return posix::EventsDirectory(&dir);
}

}  // namespace plat
