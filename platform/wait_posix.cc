#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

#include "platform/event.h"
#include "platform/internal/handle_posix.h"

namespace plat {
namespace {

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

uint32_t WaitForMultipleObjects(uint32_t count, const Handle* handles, uint32_t timeoutMs) {
  if (count == 0 || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  std::vector<posix::HandleObject*> objects(count);
  std::vector<pollfd> fds(count);
  for (uint32_t i = 0; i < count; ++i) {
    objects[i] = posix::FromHandle(handles[i]);
    if (objects[i] == nullptr) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
  }
  const int64_t deadline = timeoutMs == kInfinite ? -1 : MonotonicMs() + timeoutMs;
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      objects[i]->ops->pollTarget(objects[i], &fds[i].fd, &fds[i].events);
      fds[i].revents = 0;
    }
    int wait = -1;
    if (deadline >= 0) {
      int64_t left = deadline - MonotonicMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    int ready = poll(fds.data(), count, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
    if (ready == 0) {
      if (deadline >= 0 && MonotonicMs() >= deadline) return kWaitTimeout;
      continue;
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (fds[i].revents & POLLNVAL) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
      }
      if ((fds[i].revents & (fds[i].events | POLLHUP | POLLERR)) &&
          objects[i]->ops->take(objects[i])) {
        return kWaitObject0 + i;
      }
    }
    // Every ready handle was taken by someone else first: wait on.
  }
}

uint32_t MaxWaitHandles() {
  return 0xFFFFFFFFu;
}

uint32_t WaitForSingleObject(Handle handle, uint32_t timeoutMs) {
  return WaitForMultipleObjects(1, &handle, timeoutMs);
}

}  // namespace plat
