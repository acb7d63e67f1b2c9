#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/event.h"
#include "platform/internal/deadline.h"
#include "platform/internal/events_dir_guard_posix.h"
#include "platform/internal/handle_posix.h"

namespace plat {

uint32_t WaitForMultipleObjects(uint32_t count, const Waitable* handles, uint32_t timeoutMs) {
  if (count == 0 || handles == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return kWaitFailed;
  }
  std::vector<posix::HandleObject*> objects(count);
  // One more place for the events directory's guard, which any wait serves.
  std::vector<pollfd> fds(count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    objects[i] = posix::FromHandle(handles[i]);
    if (objects[i] == nullptr) {
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
  }
  const int64_t deadline = posix::DeadlineAfter(timeoutMs);
  for (;;) {
    for (uint32_t i = 0; i < count; ++i) {
      objects[i]->ops->pollTarget(objects[i], &fds[i].fd, &fds[i].events);
      fds[i].revents = 0;
    }
    fds[count] = {posix::GuardDescriptor(), POLLIN, 0};
    int ready = poll(fds.data(), count + 1, posix::PollTimeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      SetLastError(kErrorInvalidHandle);
      return kWaitFailed;
    }
    if (ready == 0) {
      if (posix::DeadlinePassed(deadline)) return kWaitTimeout;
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
    if (fds[count].revents & POLLIN) posix::ServeGuard();
    // Every ready handle was taken by someone else first: wait on.
  }
}

uint32_t MaxWaitHandles() {
  return 0xFFFFFFFFu;
}

uint32_t WaitForSingleObject(Waitable handle, uint32_t timeoutMs) {
  return WaitForMultipleObjects(1, &handle, timeoutMs);
}

}  // namespace plat
