#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

#include "platform/internal/event_posix.h"
#include "platform/internal/handle_posix.h"

namespace plat {
namespace posix {
namespace {

// An unnamed auto-reset event: an eventfd whose counter is read empty by the
// waiter that takes it, so that two sets before a take count as one.
struct UnnamedEvent {
  HandleObject base;
  int fd;
  std::atomic<int> socketFd;
  std::atomic<short> socketEvents;  // what of the socket's readiness sets the event
};

void EventPollTarget(HandleObject* object, int* fd, short* events) {
  auto* event = reinterpret_cast<UnnamedEvent*>(object);
  int socketFd = event->socketFd.load();
  if (socketFd >= 0) {
    *fd = socketFd;
    *events = event->socketEvents.load();
  } else {
    *fd = event->fd;
    *events = POLLIN;
  }
}

bool DrainEventFd(int fd) {
  uint64_t count = 0;
  return read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

bool EventTake(HandleObject* object) {
  auto* event = reinterpret_cast<UnnamedEvent*>(object);
  if (event->socketFd.load() >= 0) return true;
  return DrainEventFd(event->fd);
}

void EventDestroy(HandleObject* object) {
  auto* event = reinterpret_cast<UnnamedEvent*>(object);
  close(event->fd);
  delete event;
}

const HandleOps kEventOps = {EventPollTarget, EventTake, EventDestroy};

UnnamedEvent* AsEvent(Event handle) {
  return ObjectOfKind<UnnamedEvent>(handle, &kEventOps);
}

Event CreateUnnamedEvent(bool initiallySet) {
  int fd = eventfd(initiallySet ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  auto* event = new (std::nothrow) UnnamedEvent{{&kEventOps}, fd, {-1}, {0}};
  if (event == nullptr) {
    close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  return ToHandle<Event>(&event->base);
}

}  // namespace

bool AttachSocket(Event handle, int socketFd, bool connecting) {
  UnnamedEvent* event = AsEvent(handle);
  if (event == nullptr) return false;
  // A connect in progress ends when the socket becomes writable (or fails).
  event->socketEvents.store(connecting ? POLLOUT : POLLIN | POLLRDHUP);
  event->socketFd.store(socketFd);
  return true;
}

void DetachSocket(Event handle) {
  if (UnnamedEvent* event = AsEvent(handle)) event->socketFd.store(-1);
}

}  // namespace posix

Event NewEvent(const char* name, bool initiallySet, const SecurityAttributes*) {
  // As on Windows, an empty name makes an unnamed event.
  if (name != nullptr && *name != '\0') return posix::CreateNamedEvent(name, initiallySet);
  return posix::CreateUnnamedEvent(initiallySet);
}

bool SetEvent(Event handle) {
  if (posix::UnnamedEvent* event = posix::AsEvent(handle)) {
    uint64_t one = 1;
    // A full counter (EAGAIN) is still a set event.
    return write(event->fd, &one, sizeof one) == sizeof one || errno == EAGAIN;
  }
  if (posix::IsNamedEvent(handle)) return posix::SetNamedEvent(handle);
  SetLastError(kErrorInvalidHandle);
  return false;
}

bool ResetEvent(Event handle) {
  if (posix::UnnamedEvent* event = posix::AsEvent(handle)) {
    posix::DrainEventFd(event->fd);
    return true;
  }
  if (posix::IsNamedEvent(handle)) return posix::ResetNamedEvent(handle);
  SetLastError(kErrorInvalidHandle);
  return false;
}

}  // namespace plat
